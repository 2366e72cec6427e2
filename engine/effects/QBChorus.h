#pragma once

#include "engine/effects/QBProcessorBase.h"

/**
    The chorus of an effect slot ("CHORUS"): the framework's chorus, fully wet, with a fixed
    centre delay of 1 ms and feedback of 0.45, blended with the dry signal by the inherited mixer.
    "RATE" (Hz, 2 when missing) and "DEPTH" (0.02) move its delay; "DRY_WET" (0.75) is held
    within 0 to 1.

    Threads: the settings live in the effect's parameter values (`QBProcessorBase`), written from
    any thread; the audio thread hands them to the chorus at the start of the next block after
    they changed and alone touches the chorus and the mixer. `prepareToPlay` (which allocates the
    chorus's delay line) and `reset` run while no block does.
*/
class QBChorus : public QBProcessorBase
{
public:
    static constexpr float defaultRate = 2.0f;
    static constexpr float defaultDepth = 0.02f;
    static constexpr float defaultWet = 0.75f;
    static constexpr float centreDelayMs = 1.0f;
    static constexpr float feedback = 0.45f;

    QBChorus();
    ~QBChorus() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using QBProcessorBase::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

private:
    void takeNewSettings();
    void settleDepth();

    juce::dsp::ProcessSpec processSpec { 44100.0, 512, 2 };
    juce::dsp::Chorus<float> chorus;
    float appliedRate = -1.0f, appliedDepth = -1.0f;
    float settledDepth = -1.0f;   // the depth the chorus last stood at without a glide

    JUCE_DECLARE_NON_COPYABLE (QBChorus)
};
