#pragma once

#include "engine/effects/QBProcessorBase.h"

#include <vector>

/**
    The lo-fi effect of an effect slot ("LOFI"). In this order it adds Gaussian noise ("NOISE"
    0 to 1 maps onto -120 to 0 dB; below -100 dB none is added), the same noise in both
    channels; it cuts every sample toward zero to a multiple of 1 / "BIT"; and it holds the first
    sample of every group of "RATE" samples, the groups counted from the start of the block.
    "BIT" 33 switches the cutting and the holding off; "BIT" and "RATE" are read from their
    leading digits, and a "BIT" of 0 or below is held at 1. The inherited mixer blends the
    result with the dry signal ("DRY_WET", 0.5 when missing). Channels 0 and 1 are processed.

    The noise comes from a generator of its own, seeded from the clock once and drawn on ever
    after, so that every block gets new noise.

    Threads: the settings live in the effect's parameter values (`QBProcessorBase`), written from
    any thread. The audio thread reads them at the start of every block and alone touches the
    mixer, the generator and the noise array. `prepareToPlay` (which
    allocates the mixer and the noise array for the largest block) runs while no block does.
*/
class QBLoFi : public QBProcessorBase
{
public:
    static constexpr float defaultNoise = 0.0f;
    static constexpr int defaultBits = 32;
    static constexpr int bitsOff = 33;
    static constexpr int defaultHoldLength = 3;
    static constexpr float defaultWet = 0.5f;

    QBLoFi();
    ~QBLoFi() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using QBProcessorBase::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** The noise's gain for a "NOISE" value: -120 to 0 dB, and none below -100 dB. */
    static float noiseGainFor (float noiseLevel) noexcept;

private:
    void addNoise (juce::dsp::AudioBlock<float> block, float gain);
    static void cutAndHold (juce::dsp::AudioBlock<float> block, int bits, int holdLength) noexcept;

    std::vector<float> noise;
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE (QBLoFi)
};
