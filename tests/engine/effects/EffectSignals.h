#pragma once

#include "engine/effects/QBProcessorBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

/**
    Signals, slot elements and measurements for testing one effect on its own: the effect is
    prepared like a chain prepares it, given "S" elements through its updater and fed generated
    sines and noise in blocks.
*/
namespace effectsignals
{

/** A slot element "S" of `type` in slot 0 with the given attributes. */
inline juce::XmlElement makeSlot (int type, std::initializer_list<std::pair<const char*, juce::String>> attributes = {})
{
    juce::XmlElement slot ("S");
    slot.setAttribute ("SlotNum", 0);
    slot.setAttribute ("type", type);

    for (const auto& [id, value] : attributes)
        slot.setAttribute (id, value);

    return slot;
}

/** Gives the effect `numChannels` in and out, the rate and block size, and prepares it. */
inline void prepare (juce::AudioProcessor& effect, double sampleRate, int maximumBlockSize, int numChannels = 2)
{
    const auto layout = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    effect.setChannelLayoutOfBus (true, 0, layout);
    effect.setChannelLayoutOfBus (false, 0, layout);
    effect.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    effect.prepareToPlay (sampleRate, maximumBlockSize);
}

/** Runs `signal` through `effect` in place, in blocks of `blockSize` (the last may be shorter). */
inline void processInBlocks (juce::AudioProcessor& effect, juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start,
                                        std::min (blockSize, signal.getNumSamples() - start));
        effect.processBlock (block, midi);
    }
}

/** What `effect` makes of `signal`, run through it in blocks of `blockSize`; `signal` stays. */
inline juce::AudioBuffer<float> processed (juce::AudioProcessor& effect, const juce::AudioBuffer<float>& signal, int blockSize)
{
    // A copy made this way holds zeros, not whatever the heap held, for a signal marked clear.
    juce::AudioBuffer<float> result;
    result.makeCopyOf (signal);
    processInBlocks (effect, result, blockSize);
    return result;
}

/** Silence with a 1 at `position` on every channel. */
inline juce::AudioBuffer<float> makeImpulse (int numChannels, int numSamples, int position = 0)
{
    juce::AudioBuffer<float> impulse (numChannels, numSamples);
    impulse.clear();

    for (int c = 0; c < numChannels; ++c)
        impulse.setSample (c, position, 1.0f);

    return impulse;
}

/** A sine of `frequency` Hz, the same on every channel. */
inline juce::AudioBuffer<float> makeSine (double frequency, double sampleRate, int numSamples,
                                          float amplitude = 0.5f, int numChannels = 2)
{
    juce::AudioBuffer<float> sine (numChannels, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);

        for (int c = 0; c < numChannels; ++c)
            sine.setSample (c, i, value);
    }

    return sine;
}

/** Uniform white noise within +-amplitude, different on every channel, repeatable by seed. */
inline juce::AudioBuffer<float> makeNoise (int numSamples, juce::int64 seed, float amplitude = 0.5f, int numChannels = 2)
{
    juce::AudioBuffer<float> noise (numChannels, numSamples);
    juce::Random random (seed);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (c, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));

    return noise;
}

/** The root mean square of one channel over samples [start, end). */
inline double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    double sum = 0.0;

    for (int i = start; i < end; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

    return end > start ? std::sqrt (sum / (end - start)) : 0.0;
}

/** The largest difference between two buffers of one shape, over samples [start, end). */
inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int end)
{
    float largest = 0.0f;

    for (int c = 0; c < std::min (a.getNumChannels(), b.getNumChannels()); ++c)
        for (int i = start; i < end; ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return largest;
}

inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

/**
    The gain that `effect`, prepared at `sampleRate`, gives a sine of `frequency`: the output's
    root mean square over the input's, measured over the last quarter of a second, after the
    first half second has let the effect settle.
*/
inline double gainAt (juce::AudioProcessor& effect, double frequency, double sampleRate, int blockSize = 256)
{
    const auto settle = (int) (sampleRate * 0.5), measure = (int) (sampleRate * 0.25);
    const auto input = makeSine (frequency, sampleRate, settle + measure);
    auto output = input;
    processInBlocks (effect, output, blockSize);
    return rms (output, 0, settle, settle + measure) / rms (input, 0, settle, settle + measure);
}

inline double toDecibels (double gain)
{
    return 20.0 * std::log10 (gain);
}

} // namespace effectsignals
