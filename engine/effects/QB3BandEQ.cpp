#include "engine/effects/QB3BandEQ.h"

QB3BandEQ::QB3BandEQ()
    : QBProcessorBase (effectEQ)
{
    using Id = QBEffectParameterId;

    const std::array<std::pair<Id, Id>, numBands> ids {{
        { Id::highGain, Id::frequency1 },
        { Id::midGain,  Id::frequency2 },
        { Id::lowGain,  Id::frequency3 },
    }};

    for (size_t i = 0; i < numBands; ++i)
    {
        auto& band = bands[i];
        band.gainId = ids[i].first;
        band.frequencyId = ids[i].second;
        band.gain.setCurrentAndTargetValue (defaultGain);
        band.frequency.setCurrentAndTargetValue (defaultFrequencies[i]);
        makeCoefficients (band, defaultGain, defaultFrequencies[i]);
    }
}

QB3BandEQ::~QB3BandEQ() = default;

void QB3BandEQ::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    processSpec = { sampleRate,
             (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock),
             (juce::uint32) juce::jmax (1, getTotalNumOutputChannels()) };

    const auto glide = glideLengthInSamples (sampleRate);
    takeParameterChange();
    takeNewTargets();

    for (auto& band : bands)
    {
        band.filter.prepare (processSpec);

        band.gain.reset (glide);
        band.frequency.reset (glide);
    }

    // Every glide stands at the newest target.
    standAtTargets();

    for (auto& band : bands)
        makeCoefficients (band, band.gain.getCurrentValue(), band.frequency.getCurrentValue());
}

void QB3BandEQ::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A ringing filter decays through subnormal numbers, which are slow and no use: flush them
    // here too, not only where the instrument's block does.
    const juce::ScopedNoDenormals noDenormals;
    const auto jump = takeJumpRequest();

    if (takeParameterChange())
        takeNewTargets();

    if (jump)
        standAtTargets();

    const auto numSamples = buffer.getNumSamples();

    for (auto& band : bands)
    {
        const auto gain = band.gain.skip (numSamples);
        const auto frequency = band.frequency.skip (numSamples);
        const juce::ScopedLock sl (getCallbackLock());
        makeCoefficients (band, gain, frequency);
    }

    const auto numChannels = juce::jmin ((size_t) buffer.getNumChannels(), (size_t) processSpec.numChannels);
    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, numChannels);
    const juce::dsp::ProcessContextReplacing<float> context (block);

    for (auto& band : bands)
        band.filter.process (context);
}

void QB3BandEQ::reset()
{
    for (auto& band : bands)
        band.filter.reset();
}

void QB3BandEQ::takeNewTargets() noexcept
{
    const auto& values = getParameterValues();

    for (size_t i = 0; i < numBands; ++i)
    {
        auto& band = bands[i];
        band.gain.setTargetValue ((float) values.getNumber (band.gainId, defaultGain));
        band.frequency.setTargetValue ((float) values.getNumber (band.frequencyId, defaultFrequencies[i]));
    }
}

void QB3BandEQ::standAtTargets() noexcept
{
    for (auto& band : bands)
        for (auto* ramp : { &band.gain, &band.frequency })
            ramp->setCurrentAndTargetValue (ramp->getTargetValue());
}

void QB3BandEQ::makeCoefficients (BandState& band, float gain, float frequency) const
{
    const auto highest = juce::jmax (lowestFrequency, juce::jmin (highestFrequency, (float) (processSpec.sampleRate * 0.49)));

    const auto limitedGain = juce::jlimit (1.0f / maximumGain, maximumGain, gain);

    // Assigning an array of coefficients reuses the shared object's storage: no allocation.
    auto& coefficients = *band.filter.state;
    coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
        processSpec.sampleRate, juce::jlimit (lowestFrequency, highest, frequency), q, limitedGain);

    // At 0 dB the bell's numerator is its denominator; rounding would leave a trace of the bell
    // in the signal, so the stored b0, b1, b2 (a0 is divided out) take their exact values.
    if (limitedGain == 1.0f)
    {
        auto* c = coefficients.getRawCoefficients();
        c[0] = 1.0f;
        c[1] = c[3];
        c[2] = c[4];
    }
}
