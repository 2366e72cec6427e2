#include "engine/effects/QBDelay.h"

QBDelay::QBDelay (QBManager* owner)
    : QBProcessorBase (effectDelay),
      manager (owner)
{
}

QBDelay::~QBDelay() = default;
