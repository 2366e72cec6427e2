#include "engine/effects/QBDistortion.h"

QBDistortion::QBDistortion()
    : QBProcessorBase (effectDistortion)
{
}

QBDistortion::~QBDistortion() = default;
