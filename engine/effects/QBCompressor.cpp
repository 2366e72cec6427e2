#include "engine/effects/QBCompressor.h"

#include "core/QBIdentifiers.h"

namespace
{
    constexpr float minimumDb = -100.0f;
    constexpr double defaultThresholdGain = 0.2238721;   // -13 dB
    constexpr double defaultRatio = 2.0;
    constexpr double defaultAttackMs = 2.0;
    constexpr double defaultReleaseMs = 300.0;
    constexpr double defaultDryWet = 1.0;
}

QBCompressor::QBCompressor()
    : QBProcessorBase (effectCompressor)
{
    dryWetMixer.setWetMixProportion (1.0f);
}

QBCompressor::~QBCompressor() = default;

void QBCompressor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumExpectedSamplesPerBlock,
                                        (juce::uint32) juce::jmax (1, getTotalNumOutputChannels()) };
    const juce::ScopedLock sl (lock);
    compressor.prepare (spec);
    dryWetMixer.prepare (spec);
}

void QBCompressor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);

    measurePeaks (buffer, inputLevels);

    juce::dsp::AudioBlock<float> block (buffer);
    dryWetMixer.pushDrySamples (block);
    compressor.process (juce::dsp::ProcessContextReplacing<float> (block));

    measurePeaks (buffer, outputLevels);
    dryWetMixer.mixWetSamples (block);
}

void QBCompressor::reset()
{
    const juce::ScopedLock sl (lock);
    compressor.reset();
}

void QBCompressor::updateParameters (const juce::XmlElement& slot)
{
    if (! holdsThisEffect (slot))
        return;

    const juce::ScopedLock sl (lock);

    thresholdDb = juce::Decibels::gainToDecibels ((float) readNumber (slot, QBIds::Compressor::threshold, defaultThresholdGain), minimumDb);
    compressor.setThreshold (thresholdDb);
    compressor.setRatio ((float) readNumber (slot, QBIds::Compressor::ratio, defaultRatio));
    compressor.setAttack ((float) readNumber (slot, QBIds::Compressor::attack, defaultAttackMs));
    compressor.setRelease ((float) readNumber (slot, QBIds::Compressor::release, defaultReleaseMs));
    dryWetMixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, (float) readNumber (slot, QBIds::dryWet, defaultDryWet)));
}

void QBCompressor::measurePeaks (const juce::AudioBuffer<float>& buffer, std::array<std::atomic<float>, numMeteredChannels>& levels) const
{
    // A buffer marked clear reads 0 (the framework skips the samples).
    for (int channel = 0; channel < numMeteredChannels; ++channel)
    {
        const auto peak = channel < buffer.getNumChannels() ? buffer.getMagnitude (channel, 0, buffer.getNumSamples()) : 0.0f;
        levels[(size_t) channel].store (peak, std::memory_order_relaxed);
    }
}
