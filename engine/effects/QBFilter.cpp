#include "engine/effects/QBFilter.h"

#include "core/QBIdentifiers.h"

QBFilter::QBFilter()
    : QBProcessorBase (effectFilter),
      frequencyId (QBIds::Filter::frequency),
      resonanceId (QBIds::Filter::resonance),
      typeId (QBIds::Filter::type)
{
}

QBFilter::~QBFilter() = default;

void QBFilter::updateParameters (const juce::XmlElement& slot)
{
    if (! holdsThisEffect (slot))
        return;

    const juce::ScopedLock sl (lock);
    newType.store (readWholeNumber (slot, typeId, 0));
    newCutoff.store ((float) readNumber (slot, frequencyId, defaultCutoff));
    newResonance.store ((float) readNumber (slot, resonanceId, defaultResonance));
}

void QBFilter::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    processSpec = { sampleRate,
             (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock),
             (juce::uint32) juce::jmax (1, getTotalNumOutputChannels()) };

    // Preparing starts from the defaults; the chain then applies the slot's stored values.
    newCutoff.store (defaultCutoff);
    newResonance.store (defaultResonance);

    const auto glide = glideLengthInSamples (sampleRate);
    cutoff.reset (glide);
    cutoff.setCurrentAndTargetValue (limitCutoff (defaultCutoff));
    resonance.reset (glide);
    resonance.setCurrentAndTargetValue (defaultResonance);

    filter.prepare (processSpec);
}

void QBFilter::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A ringing filter decays through subnormal numbers, which are slow and no use: flush them
    // here too, not only where the instrument's block does.
    const juce::ScopedNoDenormals noDenormals;
    takeNewSettings();

    const auto numSamples = buffer.getNumSamples();
    filter.setCutoffFrequency (cutoff.skip (numSamples));
    filter.setResonance (resonance.skip (numSamples));

    const auto numChannels = juce::jmin ((size_t) buffer.getNumChannels(), (size_t) processSpec.numChannels);
    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, numChannels);
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void QBFilter::reset()
{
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
    return juce::jlimit (lowestCutoff, (float) (processSpec.sampleRate * 0.49), frequency);
}

void QBFilter::takeNewSettings() noexcept
{
    const auto jump = takeJumpRequest();
    filter.setType (toFilterType (newType.load()));

    // A glide restarts from where it stands only when its target changes.
    cutoff.setTargetValue (limitCutoff (newCutoff.load()));
    resonance.setTargetValue (juce::jmax (lowestResonance, newResonance.load()));

    if (jump)
    {
        cutoff.setCurrentAndTargetValue (cutoff.getTargetValue());
        resonance.setCurrentAndTargetValue (resonance.getTargetValue());
    }
}
