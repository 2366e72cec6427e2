#include "engine/effects/QBReverb.h"

QBReverb::QBReverb()
    : QBProcessorBase (effectReverb)
{
}

QBReverb::~QBReverb() = default;
