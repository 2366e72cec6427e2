#pragma once

#include "engine/effects/QBProcessorBase.h"

/**
    The limiter of an effect slot ("LIMITER"): the framework's limiter, whose make-up gain
    brings the limited signal back up to full scale. With "COMPENSATE_GAIN" off the output is
    scaled back down by the threshold (as a gain), so that the limiter only holds peaks at the
    threshold. It has no dry/wet blend: "DRY_WET" is not read.

    Threads: those of every effect (`QBProcessorBase`). The updater and `processBlock` both hold
    `lock`, so a block never runs on half-applied settings; the updater only sets numbers.
*/
class QBLimiter : public QBProcessorBase
{
public:
    QBLimiter();
    ~QBLimiter() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using QBProcessorBase::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    /** Applies "THRESHOLD" (a gain, 0 dB when missing), "RELEASE" (ms) and "COMPENSATE_GAIN". */
    void updateParameters (const juce::XmlElement& slot) override;

    float getThresholdDb() const noexcept       { return thresholdDb; }
    bool compensatesGain() const noexcept       { return compensateGain; }

private:
    static constexpr double thresholdRampSeconds = 0.0;   // the threshold gain changes at once

    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    juce::dsp::Limiter<float> limiter;
    juce::SmoothedValue<float> thresholdGain { 0.0f };
    double sampleRate = 44100.0;
    float thresholdDb = -10.0f;
    float settledThresholdDb = -10.0f;   // the threshold the make-up gain last stood at
    bool compensateGain = true;

    JUCE_DECLARE_NON_COPYABLE (QBLimiter)
};
