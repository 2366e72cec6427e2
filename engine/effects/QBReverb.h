#pragma once

#include "engine/effects/QBProcessorBase.h"
#include "engine/effects/QBReverbEngine.h"

#include <array>
#include <memory>

/**
    The reverb of an effect slot ("REVERB"): runs a `QBReverbEngine` in place on the chain's
    buffer. The engine mixes the reverberation with the dry signal itself, steered by parameter 0
    ("DRY_WET"), so the base's dry/wet mixer is not used. Parameters 1 to 4 are the four values
    of the selected preset ("PRESET_SELECTED" 0 to 3, shown as "A", "B", "C", "Z"), passed on
    unchanged.

    Each `prepareToPlay` makes a new engine for the rate (preset "A", mix 0.1, until the chain
    applies the slot's values again) and the scratch channels a mono chain's block needs; until
    the first one there is no engine and updates are ignored.

    Threads: those of every effect (`QBProcessorBase`). Its settings live in the effect's
    parameter values: the updater applies an element's at once, and the audio thread takes
    changed ones at the start of its next block. `lock` guards the engine, its parameters and the
    scratch channels: the updater, `processBlock` and `reset` hold it, and `prepareToPlay` holds
    it only to swap in what it made beforehand.
*/
class QBReverb : public QBProcessorBase
{
public:
    static constexpr int numPresets = 4;
    static constexpr float defaultDryWet = 0.1f;
    static constexpr int defaultPreset = 0;

    QBReverb();
    ~QBReverb() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using QBProcessorBase::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    /** Writes the four values of preset 0 to 3 into parameters 1 to 4; other values change
        nothing. Call with `lock` held. */
    void selectPreset (int preset);

    // Its values: "PRESET_SELECTED" and "DRY_WET" (0.1 when missing, passed on as it is).

    using Parameters = std::array<float, QBReverbEngine::numParameters>;

    /** The five values last given to the engine. */
    Parameters getEngineParameters() const;
    bool hasEngine() const;

private:
    void parameterValuesUpdated() override;
    void takeSettings();
    void processChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples);

    std::unique_ptr<QBReverbEngine> engine;
    Parameters parameters {};
    juce::AudioBuffer<float> scratch;   // stands in for the channels a mono buffer lacks

    JUCE_DECLARE_NON_COPYABLE (QBReverb)
};
