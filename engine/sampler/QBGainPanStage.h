#pragma once

#include <juce_dsp/juce_dsp.h>

/**
    Smoothed output gain followed by two panners: one for the modulation engines' pan offset and
    one for the owner's pan setting. Each layer owns one and so does the master.

    Threads: `prepare` runs where the owner is prepared (never during a block); the owner sets
    `gain`, `pan` and `modulationPan` and calls `applySmoothedGainAndPan` on the audio thread.
    No lock: only the audio thread touches the stage between preparations.
*/
class QBGainPanStage
{
public:
    static constexpr double panRampSeconds = 0.05;

    QBGainPanStage();

    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    /** Gain ramp from the last block's gain to `gain`, then the modulation panner, then the pan
        panner. A buffer without exactly two channels is left to the gain. */
    static void applySmoothedGainAndPan (QBGainPanStage& stage, juce::AudioBuffer<float>& buffer);

    float gain = 1.0f;
    float lastGain = 1.0f;
    float pan = 0.0f;
    float modulationPan = 0.0f;

private:
    static void preparePanner (juce::dsp::Panner<float>& panner, const juce::dsp::ProcessSpec& spec);
    static void applyPanner (juce::dsp::Panner<float>& panner, float panValue, juce::AudioBuffer<float>& buffer);

    juce::dsp::ProcessSpec spec { 44100.0, 0, 2 };
    juce::dsp::Panner<float> panPanner;
    juce::dsp::Panner<float> modulationPanner;
};
