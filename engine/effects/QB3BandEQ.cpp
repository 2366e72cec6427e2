#include "engine/effects/QB3BandEQ.h"

QB3BandEQ::QB3BandEQ()
    : QBProcessorBase (effectEQ)
{
}

QB3BandEQ::~QB3BandEQ() = default;
