#include "engine/effects/QBLimiter.h"

#include "core/QBIdentifiers.h"

namespace
{
    constexpr float minimumDb = -100.0f;
    constexpr double defaultThresholdGain = 1.0;   // 0 dB
    constexpr double defaultReleaseMs = 100.0;
}

QBLimiter::QBLimiter()
    : QBProcessorBase (effectLimiter)
{
}

QBLimiter::~QBLimiter() = default;

void QBLimiter::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (lock);

    spec = { newSampleRate, (juce::uint32) maximumExpectedSamplesPerBlock, (juce::uint32) juce::jmax (1, getTotalNumOutputChannels()) };
    limiter.prepare (spec);
    settledThresholdDb = thresholdDb;
    sampleRate = spec.sampleRate;

    if (sampleRate > 0.0)
        thresholdGain.reset ((int) std::floor (sampleRate * thresholdRampSeconds));
}

void QBLimiter::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);

    // The framework's limiter glides its make-up gain over a millisecond, and only its reset
    // sets it at once: from the default threshold that glide starts up to 10 dB too loud.
    if (takeJumpRequest() && thresholdDb != settledThresholdDb)
    {
        limiter.reset();
        settledThresholdDb = thresholdDb;
    }

    juce::dsp::AudioBlock<float> block (buffer);
    limiter.process (juce::dsp::ProcessContextReplacing<float> (block));

    if (! compensateGain)
        thresholdGain.applyGain (buffer, buffer.getNumSamples());
}

void QBLimiter::reset()
{
    const juce::ScopedLock sl (lock);
    limiter.reset();
}

void QBLimiter::updateParameters (const juce::XmlElement& slot)
{
    if (! holdsThisEffect (slot))
        return;

    const juce::ScopedLock sl (lock);

    thresholdDb = juce::Decibels::gainToDecibels ((float) readNumber (slot, QBIds::Limiter::threshold, defaultThresholdGain), minimumDb);
    limiter.setThreshold (thresholdDb);
    limiter.setRelease ((float) readNumber (slot, QBIds::Limiter::release, defaultReleaseMs));
    compensateGain = readSwitch (slot, QBIds::Limiter::compensateGain, true);
    thresholdGain.setTargetValue (juce::Decibels::decibelsToGain (thresholdDb, minimumDb));
}
