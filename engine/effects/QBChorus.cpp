#include "engine/effects/QBChorus.h"

QBChorus::QBChorus()
    : QBProcessorBase (effectChorus)
{
}

QBChorus::~QBChorus() = default;
