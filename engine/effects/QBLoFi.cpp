#include "engine/effects/QBLoFi.h"

#include "core/QBIdentifiers.h"

#include <cmath>

namespace
{
// The smallest normal float: a uniform draw at or below it would make the logarithm blow up.
constexpr float smallestDraw = 1.1754944e-38f;
} // namespace

QBLoFi::QBLoFi()
    : QBProcessorBase (effectLoFi),
      noiseId (QBIds::LoFi::noise),
      bitId (QBIds::LoFi::bit),
      rateId (QBIds::LoFi::rate),
      dryWetId (QBIds::dryWet),
      noise ((size_t) maximumBlockSize)
{
    dryWetMixer.setWetMixProportion (defaultWet);
}

QBLoFi::~QBLoFi() = default;

void QBLoFi::updateParameters (const juce::XmlElement& slot)
{
    if (! holdsThisEffect (slot))
        return;

    const juce::ScopedLock sl (lock);
    noiseLevel.store ((float) readNumber (slot, noiseId, defaultNoise));
    bits.store (juce::jmax (1, readWholeNumber (slot, bitId, defaultBits)));
    holdLength.store (readWholeNumber (slot, rateId, defaultHoldLength));
    newWet.store (juce::jlimit (0.0f, 1.0f, (float) readNumber (slot, dryWetId, defaultWet)));
}

void QBLoFi::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    maximumBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    numPreparedChannels = juce::jmax (1, getTotalNumOutputChannels());
    noise.assign ((size_t) maximumBlockSize, 0.0f);

    appliedWet = newWet.load();
    dryWetMixer.setWetMixProportion (appliedWet);
    dryWetMixer.prepare ({ sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numPreparedChannels });
}

void QBLoFi::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    takeNewWetProportion();

    const auto gain = noiseGainFor (noiseLevel.load());
    const auto blockBits = bits.load();
    const auto blockHoldLength = holdLength.load();
    const auto numChannels = (size_t) juce::jmin (buffer.getNumChannels(), numPreparedChannels, 2);

    if (numChannels == 0)
        return;

    auto whole = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, numChannels);

    // The mixer and the noise array hold at most a prepared block at a time.
    for (size_t start = 0; start < whole.getNumSamples(); start += (size_t) maximumBlockSize)
    {
        auto block = whole.getSubBlock (start, juce::jmin ((size_t) maximumBlockSize, whole.getNumSamples() - start));
        dryWetMixer.pushDrySamples (block);

        if (gain > 0.0f)
            addNoise (block, gain);

        if (blockBits != bitsOff)
            cutAndHold (block, blockBits, blockHoldLength);

        dryWetMixer.mixWetSamples (block);
    }
}

float QBLoFi::noiseGainFor (float noiseLevel) noexcept
{
    const auto decibels = juce::jlimit (-120.0f, 0.0f, noiseLevel * 120.0f - 120.0f);
    const auto gain = decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
    return juce::jlimit (0.0f, 1.0f, gain);
}

void QBLoFi::takeNewWetProportion()
{
    const auto wet = newWet.load();

    if (wet != appliedWet)
    {
        appliedWet = wet;
        dryWetMixer.setWetMixProportion (wet);
    }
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
