/*
 * Turns changed parameter values into glide targets, moves both glides on by a block's length and
 * runs the whole block at the values reached. The cut-off limit and the channel count both come
 * from processSpec, so prepareToPlay fills that before it takes any settings.
 */
#include "engine/effects/QBFilter.h"

QBFilter::QBFilter()
    : QBProcessorBase (effectFilter)
{
}

QBFilter::~QBFilter() = default;

void QBFilter::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    processSpec = { sampleRate,
             (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock),
             (juce::uint32) juce::jmax (1, getTotalNumOutputChannels()) };

    // A prepared filter starts at its settings.
    const auto glide = glideLengthInSamples (sampleRate);
    cutoff.reset (glide);
    resonance.reset (glide);
    // The answer does not matter here, as the settings are taken either way.
    takeParameterChange();
    takeNewSettings();
    standAtTargets();

    filter.prepare (processSpec);
}

void QBFilter::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A ringing filter decays through subnormal numbers, which are slow and no use: flush them
    // here too, not only where the instrument's block does.
    const juce::ScopedNoDenormals noDenormals;
    const auto jump = takeJumpRequest();

    if (takeParameterChange())
        takeNewSettings();

    // Waits until the new targets are in, so that a jump lands on them and not on the old ones.
    if (jump)
        standAtTargets();

    const auto numSamples = buffer.getNumSamples();
    // skip returns the value at the end of the block, so the filter is set to where the glide
    // arrives, not to where it started.
    filter.setCutoffFrequency (cutoff.skip (numSamples));
    filter.setResonance (resonance.skip (numSamples));

    // The filter keeps state for the prepared channels only; further channels in the buffer pass
    // through unfiltered.
    const auto numChannels = juce::jmin ((size_t) buffer.getNumChannels(), (size_t) processSpec.numChannels);
    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, numChannels);
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void QBFilter::reset()
{
    // Clears the filter's memory alone; the glides stay where they are.
    filter.reset();
}

QBFilter::FilterType QBFilter::toFilterType (int type) noexcept
{
    switch (type)
    {
        case 1:     return FilterType::bandpass;
        case 2:     return FilterType::highpass;
        default:    return FilterType::lowpass;
    }
}

float QBFilter::limitCutoff (float frequency) const noexcept
{
    // At 22050 Hz the upper limit is 10804.5 Hz, so the default of 15001 is pulled down to it. The
    // lower limit also keeps the cut-off's ratio glide away from zero, which it could not cross.
    return juce::jlimit (lowestCutoff, (float) (processSpec.sampleRate * 0.49), frequency);
}

void QBFilter::takeNewSettings() noexcept
{
    using Id = QBEffectParameterId;
    const auto& values = getParameterValues();
    filter.setType (toFilterType (values.getWholeNumber (Id::type, defaultType)));

    // A glide restarts from where it stands only when its target changes.
    cutoff.setTargetValue (limitCutoff ((float) values.getNumber (Id::frequency, defaultCutoff)));
    resonance.setTargetValue (juce::jmax (lowestResonance, (float) values.getNumber (Id::resonance, defaultResonance)));
}

void QBFilter::standAtTargets() noexcept
{
    cutoff.setCurrentAndTargetValue (cutoff.getTargetValue());
    resonance.setCurrentAndTargetValue (resonance.getTargetValue());
}
