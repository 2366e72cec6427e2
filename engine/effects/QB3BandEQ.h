#pragma once

#include "engine/effects/QBProcessorBase.h"

#include <array>

/**
    The three-band equaliser of an effect slot ("EQ"): three peak filters in series, high, mid
    and low, each with a linear gain ("HIGH_GAIN", "MID_GAIN", "LOW_GAIN"; 1 is 0 dB) and a
    centre frequency ("FREQUENCY_1", "_2", "_3", Hz). Their Q of 0.01 makes every bell many
    octaves wide, so each band acts much like a broad shelf around its centre. Gains and
    frequencies glide in equal steps over half a millisecond, moving only at block edges; the
    coefficients are made from them once per block. The slot's "DRY_WET" is not read.

    Gains stay within -24 dB and +24 dB; frequencies between 20 Hz and 20 kHz, and below 0.49
    times the sample rate, above which a bell is no longer stable (20 kHz lies beyond the Nyquist
    frequency at 22.05 and 32 kHz).

    Threads: the targets live in the effect's parameter values (`QBProcessorBase`), written from
    any thread. The audio thread takes them at the start of the next block after they changed
    and alone touches the glides and the filters' states; it copies each block's coefficients into the
    filters under the processor's callback lock, which the framework graph holds around the
    block. `prepareToPlay` (which allocates the filters) and `reset` run while no block does.
*/
class QB3BandEQ : public QBProcessorBase
{
public:
    enum Band { highBand, midBand, lowBand, numBands };

    static constexpr float q = 0.01f;
    static constexpr float maximumGain = 15.848932f;   // 10^1.2, +24 dB
    static constexpr float lowestFrequency = 20.0f;
    static constexpr float highestFrequency = 20000.0f;
    static constexpr float defaultGain = 1.0f;
    static constexpr std::array<float, numBands> defaultFrequencies { 20000.0f, 2000.0f, 200.0f };

    QB3BandEQ();
    ~QB3BandEQ() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using QBProcessorBase::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

private:
    using BandFilter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>,
                                                      juce::dsp::IIR::Coefficients<float>>;

    struct BandState
    {
        QBEffectParameterId gainId, frequencyId;
        BandFilter filter;
        juce::SmoothedValue<float> gain, frequency;
    };

    void takeNewTargets() noexcept;
    void standAtTargets() noexcept;
    void makeCoefficients (BandState& band, float gain, float frequency) const;

    juce::dsp::ProcessSpec processSpec { 44100.0, 512, 2 };
    std::array<BandState, numBands> bands;

    JUCE_DECLARE_NON_COPYABLE (QB3BandEQ)
};
