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
    setWetProportion ((float) defaultDryWet);
}

QBCompressor::~QBCompressor() = default;

void QBCompressor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumExpectedSamplesPerBlock,
                                        (juce::uint32) juce::jmax (1, getTotalNumOutputChannels()) };
    const juce::ScopedLock sl (lock);
    compressor.prepare (spec);
    preparedChannels = (int) spec.numChannels;
    prepareDryWetMixer (sampleRate, maximumExpectedSamplesPerBlock);
}

void QBCompressor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);

    std::array<float, numMeteredChannels> peaksIn {}, peaksOut {};
    measurePeaks (buffer, peaksIn);

    processWetAndDry (buffer, preparedChannels, [this, &peaksOut] (juce::dsp::AudioBlock<float> piece)
    {
        compressor.process (juce::dsp::ProcessContextReplacing<float> (piece));

        // The level after compression, before the blend with the dry signal.
        for (size_t c = 0; c < juce::jmin ((size_t) numMeteredChannels, piece.getNumChannels()); ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (piece.getChannelPointer (c), (int) piece.getNumSamples());
            peaksOut[c] = juce::jmax (peaksOut[c], -range.getStart(), range.getEnd());
        }
    });

    for (size_t c = 0; c < (size_t) numMeteredChannels; ++c)
    {
        inputLevels[c].store (peaksIn[c], std::memory_order_relaxed);
        outputLevels[c].store (peaksOut[c], std::memory_order_relaxed);
    }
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
    setWetProportion ((float) readNumber (slot, QBIds::dryWet, defaultDryWet));
}

void QBCompressor::measurePeaks (const juce::AudioBuffer<float>& buffer, std::array<float, numMeteredChannels>& peaks)
{
    // A buffer marked clear reads 0 (the framework skips its samples).
    for (int channel = 0; channel < juce::jmin (numMeteredChannels, buffer.getNumChannels()); ++channel)
        peaks[(size_t) channel] = buffer.getMagnitude (channel, 0, buffer.getNumSamples());
}
