/*
 * Hands the slot's values to the framework's limiter and, with compensation off, scales the output
 * back down by the threshold. A reset only raises a flag that the next block acts on, so blocks
 * never meet a limiter being cleared by another thread. settledThresholdDb remembers where the
 * make-up gain was last set at once, which tells a jump whether there is anything to settle.
 */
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

    // Settings first: preparing the limiter sets its make-up gain at their threshold at once.
    takeParameterChange();
    takeNewSettings();
    limiter.prepare (spec);
    settledThresholdDb = appliedThresholdDb;
    sampleRate = spec.sampleRate;

    if (sampleRate > 0.0)
        thresholdGain.reset ((int) std::floor (sampleRate * thresholdRampSeconds));
}

void QBLimiter::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto jump = takeJumpRequest();

    if (takeParameterChange())
        takeNewSettings();

    // The exchange reads and clears in one step, so a request arriving afterwards is kept for the
    // next block. It follows the settings so that the make-up gain restarts at the new threshold.
    if (resetPending.exchange (false))
    {
        limiter.reset();
        settledThresholdDb = appliedThresholdDb;
    }

    // After a reset just above, both thresholds are equal and this does nothing.
    if (jump)
        settleMakeUpGain();

    juce::dsp::AudioBlock<float> block (buffer);
    limiter.process (juce::dsp::ProcessContextReplacing<float> (block));

    // With a threshold gain of 0.5, peaks brought up to full scale come back down to 0.5.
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
    // A gain of 0.5 gives about -6 dB; zero or less gives -100 dB rather than minus infinity.
    return juce::Decibels::gainToDecibels ((float) gain, minimumDb);
}

bool QBLimiter::compensatesGain() const noexcept
{
    return getParameterValues().getSwitch (QBEffectParameterId::compensateGain, defaultCompensateGain);
}

void QBLimiter::takeNewSettings()
{
    const auto thresholdDb = getThresholdDb();
    appliedThresholdDb = thresholdDb;
    limiter.setThreshold (thresholdDb);
    limiter.setRelease ((float) getParameterValues().getNumber (QBEffectParameterId::release, defaultReleaseMs));
    compensateGain = compensatesGain();
    // Converted back with the same floor, so a threshold at -100 dB becomes a gain of exactly 0.
    thresholdGain.setTargetValue (juce::Decibels::decibelsToGain (thresholdDb, minimumDb));
}

void QBLimiter::settleMakeUpGain()
{
    // The framework's limiter glides its make-up gain over a millisecond, and only its reset
    // sets it at once: from the default threshold that glide starts up to 10 dB too loud.
    if (appliedThresholdDb != settledThresholdDb)
    {
        // This also clears the limiter's envelopes, hence the test for a threshold that has moved.
        limiter.reset();
        settledThresholdDb = appliedThresholdDb;
    }
}
