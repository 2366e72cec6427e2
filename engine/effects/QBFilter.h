#pragma once

#include "engine/effects/QBProcessorBase.h"

/**
    The filter of an effect slot ("FILTER"): a resonant low-pass, band-pass or high-pass (JUCE's
    topology-preserving state-variable filter, "TYPE" 0, 1, 2; any other type is low-pass) whose
    cut-off ("FREQUENCY", Hz) and resonance ("RESONANCE") glide to new values over half a
    millisecond, the cut-off in equal ratios and the resonance in equal steps. Both move only at
    block edges: a block runs at one setting, and a block at least as long as the glide reaches
    the new one at once. The slot's "DRY_WET" is not read: the filter has no dry path.

    The cut-off stays between 20 Hz and 0.49 times the sample rate, where the filter is stable
    (15001 Hz lies above the Nyquist frequency at 22.05 kHz), and the resonance above 0.01 (none
    or a negative one would divide by zero or grow without bound).

    Threads: the settings live in the effect's parameter values (`QBProcessorBase`), written from
    any thread. The audio thread takes them at the start of the next block after they changed
    and alone touches the glides and the filter. `prepareToPlay` and `reset` run while no block
    does.
*/
class QBFilter : public QBProcessorBase
{
public:
    static constexpr float defaultCutoff = 15001.0f;
    static constexpr float defaultResonance = 1.0f;
    static constexpr int defaultType = 0;   // low-pass
    static constexpr float lowestCutoff = 20.0f;
    static constexpr float lowestResonance = 0.01f;

    QBFilter();
    ~QBFilter() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using QBProcessorBase::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

private:
    using FilterType = juce::dsp::StateVariableTPTFilterType;

    static FilterType toFilterType (int type) noexcept;
    float limitCutoff (float frequency) const noexcept;
    void takeNewSettings() noexcept;
    void standAtTargets() noexcept;

    juce::dsp::ProcessSpec processSpec { 44100.0, 512, 2 };
    juce::dsp::StateVariableTPTFilter<float> filter;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> cutoff { defaultCutoff };
    juce::SmoothedValue<float> resonance { defaultResonance };

    JUCE_DECLARE_NON_COPYABLE (QBFilter)
};
