#include "engine/effects/QBPhaser.h"

QBPhaser::QBPhaser()
    : QBProcessorBase (effectPhaser)
{
}

QBPhaser::~QBPhaser() = default;
