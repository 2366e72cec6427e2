#include "engine/effects/QBLimiter.h"

namespace
{
    constexpr float minimumDb = -100.0f;
}

QBLimiter::QBLimiter()
    : QBProcessorBase (effectLimiter)
{
}

QBLimiter::~QBLimiter() = default;

void QBLimiter::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    spec = { newSampleRate, (juce::uint32) maximumExpectedSamplesPerBlock, (juce::uint32) juce::jmax (1, getTotalNumOutputChannels()) };
    limiter.prepare (spec);
    sampleRate = spec.sampleRate;

    if (sampleRate > 0.0)
        thresholdGain.reset ((int) std::floor (sampleRate * thresholdRampSeconds));

    takeParameterChange();
    takeNewSettings();
}

void QBLimiter::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (takeParameterChange())
        takeNewSettings();

    if (resetPending.exchange (false))
        limiter.reset();

    juce::dsp::AudioBlock<float> block (buffer);
    limiter.process (juce::dsp::ProcessContextReplacing<float> (block));

    if (! compensateGain)
        thresholdGain.applyGain (buffer, buffer.getNumSamples());
}

void QBLimiter::reset()
{
    resetPending.store (true);
}

float QBLimiter::getThresholdDb() const noexcept
{
    const auto gain = getParameterValues().getNumber (QBEffectParameterId::threshold, defaultThresholdGain);
    return juce::Decibels::gainToDecibels ((float) gain, minimumDb);
}

bool QBLimiter::compensatesGain() const noexcept
{
    return getParameterValues().getSwitch (QBEffectParameterId::compensateGain, defaultCompensateGain);
}

void QBLimiter::takeNewSettings()
{
    const auto thresholdDb = getThresholdDb();
    limiter.setThreshold (thresholdDb);
    limiter.setRelease ((float) getParameterValues().getNumber (QBEffectParameterId::release, defaultReleaseMs));
    compensateGain = compensatesGain();
    thresholdGain.setTargetValue (juce::Decibels::decibelsToGain (thresholdDb, minimumDb));
}
