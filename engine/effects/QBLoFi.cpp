#include "engine/effects/QBLoFi.h"

#include <cmath>

namespace
{
// The smallest normal float: a uniform draw at or below it would make the logarithm blow up.
constexpr float smallestDraw = 1.1754944e-38f;
} // namespace

QBLoFi::QBLoFi()
    : QBProcessorBase (effectLoFi),
      noise (512)   // the mixer's block until it is prepared
{
    setWetProportion (defaultWet);
}

QBLoFi::~QBLoFi() = default;

void QBLoFi::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    setWetProportion ((float) getParameterValues().getNumber (QBEffectParameterId::dryWet, defaultWet));
    noise.assign ((size_t) juce::jmax (1, maximumExpectedSamplesPerBlock), 0.0f);
    prepareDryWetMixer (sampleRate, maximumExpectedSamplesPerBlock);
}

void QBLoFi::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    using Id = QBEffectParameterId;

    // The settings below take effect at once; a jump only concerns the dry/wet mixer.
    takeJumpRequest();

    const auto& values = getParameterValues();
    const auto gain = noiseGainFor ((float) values.getNumber (Id::noise, defaultNoise));
    const auto blockBits = juce::jmax (1, values.getWholeNumber (Id::bit, defaultBits));
    const auto blockHoldLength = values.getWholeNumber (Id::rate, defaultHoldLength);
    setWetProportion ((float) values.getNumber (Id::dryWet, defaultWet));

    // Pieces are never longer than the prepared block, which the noise array holds.
    processWetAndDry (buffer, 2, [&] (juce::dsp::AudioBlock<float> piece)
    {
        if (gain > 0.0f)
            addNoise (piece, gain);

        if (blockBits != bitsOff)
            cutAndHold (piece, blockBits, blockHoldLength);
    });
}

float QBLoFi::noiseGainFor (float noiseLevel) noexcept
{
    const auto decibels = juce::jlimit (-120.0f, 0.0f, noiseLevel * 120.0f - 120.0f);
    const auto gain = decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
    return juce::jlimit (0.0f, 1.0f, gain);
}

void QBLoFi::addNoise (juce::dsp::AudioBlock<float> block, float gain)
{
    const auto numSamples = block.getNumSamples();

    // Box-Muller: each pair of uniform draws gives two independent values of unit variance.
    for (size_t i = 0; i < numSamples; i += 2)
    {
        auto u1 = random.nextFloat();

        while (! (u1 > smallestDraw))
            u1 = random.nextFloat();

        const auto u2 = random.nextFloat();
        const auto radius = std::sqrt (-2.0f * std::log (u1));
        const auto angle = juce::MathConstants<float>::twoPi * u2;

        noise[i] = radius * std::cos (angle) * gain;

        if (i + 1 < numSamples)
            noise[i + 1] = radius * std::sin (angle) * gain;
    }

    for (size_t c = 0; c < block.getNumChannels(); ++c)
        juce::FloatVectorOperations::add (block.getChannelPointer (c), noise.data(), (int) numSamples);
}

void QBLoFi::cutAndHold (juce::dsp::AudioBlock<float> block, int blockBits, int blockHoldLength) noexcept
{
    const auto step = 1.0f / (float) blockBits;
    const auto numSamples = (int) block.getNumSamples();

    for (size_t c = 0; c < block.getNumChannels(); ++c)
    {
        auto* data = block.getChannelPointer (c);

        for (int j = 0; j < numSamples; ++j)
        {
            data[j] -= std::fmod (data[j], step);

            if (blockHoldLength > 1 && j % blockHoldLength != 0)
                data[j] = data[j - j % blockHoldLength];
        }
    }
}
