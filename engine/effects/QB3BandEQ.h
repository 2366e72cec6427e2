#pragma once

#include "engine/effects/QBProcessorBase.h"

/**
    The three-band equaliser of an effect slot ("EQ"). For now it passes the audio through unchanged
    and has no parameter of its own to apply.

    Threads: those of every effect (`QBProcessorBase`).
*/
class QB3BandEQ : public QBProcessorBase
{
public:
    QB3BandEQ();
    ~QB3BandEQ() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QB3BandEQ)
};
