#pragma once

#include "engine/effects/QBProcessorBase.h"

/**
    The limiter of an effect slot ("LIMITER"). For now it passes the audio through unchanged
    and has no parameter of its own to apply.

    Threads: those of every effect (`QBProcessorBase`).
*/
class QBLimiter : public QBProcessorBase
{
public:
    QBLimiter();
    ~QBLimiter() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QBLimiter)
};
