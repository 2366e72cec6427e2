#include "engine/effects/QBLimiter.h"

QBLimiter::QBLimiter()
    : QBProcessorBase (effectLimiter)
{
}

QBLimiter::~QBLimiter() = default;
