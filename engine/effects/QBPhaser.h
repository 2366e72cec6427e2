#pragma once

#include "engine/effects/QBProcessorBase.h"

/**
    The phaser of an effect slot ("PHASER"): the framework's phaser, whose own mix ("MIX", 1 when
    missing) comes before the inherited mixer's blend with the dry signal ("DRY_WET", 0.75, held
    within 0 to 1): two wet/dry stages in series. "RATE" (Hz, 2), "DEPTH" (0.5), "FREQUENCY"
    (centre, Hz, 25) and "FEEDBACK" (0.5) go to the phaser, which places the centre on its
    logarithmic scale for the prepared rate.

    Threads: the settings live in the effect's parameter values (`QBProcessorBase`), written from
    any thread; the audio thread hands them to the phaser at the start of the next block after
    they changed and alone touches the phaser and the mixer. `prepareToPlay` and `reset` run
    while no block does.
*/
class QBPhaser : public QBProcessorBase
{
public:
    static constexpr float defaultRate = 2.0f;
    static constexpr float defaultDepth = 0.5f;
    static constexpr float defaultFrequency = 25.0f;
    static constexpr float defaultFeedback = 0.5f;
    static constexpr float defaultMix = 1.0f;
    static constexpr float defaultWet = 0.75f;

    QBPhaser();
    ~QBPhaser() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using QBProcessorBase::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

private:
    /** The phaser's settings as one value, so that a block takes all of them from one update. */
    struct Settings
    {
        float rate = defaultRate, depth = defaultDepth, frequency = defaultFrequency,
              feedback = defaultFeedback, mix = defaultMix;

        bool operator== (const Settings&) const = default;
    };

    void takeNewSettings (bool force);
    void settleGlides();

    juce::dsp::ProcessSpec processSpec { 44100.0, 512, 2 };
    juce::dsp::Phaser<float> phaser;
    Settings appliedSettings;
    Settings settledSettings;   // what the phaser last stood at without a glide

    JUCE_DECLARE_NON_COPYABLE (QBPhaser)
};
