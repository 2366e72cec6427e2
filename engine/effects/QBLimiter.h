#pragma once

#include "engine/effects/QBProcessorBase.h"

#include <atomic>

/**
    The limiter of an effect slot ("LIMITER"): the framework's limiter, whose make-up gain
    brings the limited signal back up to full scale. With "COMPENSATE_GAIN" off the output is
    scaled back down by the threshold (as a gain), so that the limiter only holds peaks at the
    threshold. It has no dry/wet blend: "DRY_WET" is not read.

    Threads: those of every effect (`QBProcessorBase`). The settings live in the effect's
    parameter values, written from any thread; the audio thread hands them to the limiter at the
    start of the next block after they changed and alone touches the limiter and the threshold
    ramp, without a lock. `prepareToPlay` runs while no block does.
*/
class QBLimiter : public QBProcessorBase
{
public:
    // What the limiter runs on when its element lacks a value.
    static constexpr double defaultThresholdGain = 1.0;   // 0 dB
    static constexpr double defaultReleaseMs = 100.0;
    static constexpr bool defaultCompensateGain = true;

    QBLimiter();
    ~QBLimiter() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using QBProcessorBase::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** Clears the running state at the start of the next block (a reset may come from any
        thread while blocks run). */
    void reset() override;

    // Its values: "THRESHOLD" (a gain, 0 dB when missing), "RELEASE" (ms) and "COMPENSATE_GAIN".

    /** The threshold and the gain compensation the limiter works with from its next block. */
    float getThresholdDb() const noexcept;
    bool compensatesGain() const noexcept;

private:
    void takeNewSettings();
    void settleMakeUpGain();

    static constexpr double thresholdRampSeconds = 0.0;   // the threshold gain changes at once

    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    juce::dsp::Limiter<float> limiter;
    juce::SmoothedValue<float> thresholdGain { 0.0f };
    double sampleRate = 44100.0;
    bool compensateGain = true;   // as the audio thread applies it
    float appliedThresholdDb = 0.0f;   // as the audio thread applies it
    float settledThresholdDb = 0.0f;   // the threshold the make-up gain last stood at

    std::atomic<bool> resetPending { false };

    JUCE_DECLARE_NON_COPYABLE (QBLimiter)
};
