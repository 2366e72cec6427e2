#pragma once

#include "engine/effects/QBProcessorBase.h"

/**
    The reverb of an effect slot ("REVERB"). For now it passes the audio through unchanged
    and has no parameter of its own to apply.

    Threads: those of every effect (`QBProcessorBase`).
*/
class QBReverb : public QBProcessorBase
{
public:
    QBReverb();
    ~QBReverb() override;

private:
    JUCE_DECLARE_NON_COPYABLE (QBReverb)
};
