#pragma once

#include "engine/effects/QBProcessorBase.h"

class QBManager;

/**
    The noise generator of an effect slot ("NOISE"). For now it passes the audio through unchanged
    and has no parameter of its own to apply. It keeps its chain's `QBManager` and layer index.

    Threads: those of every effect (`QBProcessorBase`).
*/
class QBNoiseSampler : public QBProcessorBase
{
public:
    /** `layerIndex` is the chain's layer, 0 to 3, or 255 for the master chain. */
    QBNoiseSampler (QBManager* manager, juce::uint8 layerIndex);
    ~QBNoiseSampler() override;

private:
    QBManager* manager;   // gives the layers whose notes it follows
    const juce::uint8 layerIndex;

    JUCE_DECLARE_NON_COPYABLE (QBNoiseSampler)
};
