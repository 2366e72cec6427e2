/*
 * Runs each block through the compressor in place and blends the result with the dry signal. Peaks
 * are taken on both sides of that step and published only at the block's end. New settings and
 * reset requests wait as flags that the next block picks up before it touches a sample, so
 * settings are read from one place, `takeNewSettings`, here and in preparation.
 */
#include "engine/effects/QBCompressor.h"

namespace
{
    // The floor of the conversion to decibels: a gain of 0 gives -100 dB instead of minus
    // infinity.
    constexpr float minimumDb = -100.0f;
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
    // The result is dropped because the settings are read here in any case.
    takeParameterChange();
    takeNewSettings();
    compressor.prepare (spec);
    preparedChannels = (int) spec.numChannels;
    prepareDryWetMixer (sampleRate, maximumExpectedSamplesPerBlock);
}

void QBCompressor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The compressor's settings take effect at once; a jump only concerns the dry/wet mixer.
    takeJumpRequest();

    if (takeParameterChange())
        takeNewSettings();

    // The exchange clears the flag as it reads it, so a request made after this point waits for
    // the next block.
    if (resetPending.exchange (false))
        compressor.reset();

    std::array<float, numMeteredChannels> peaksIn {}, peaksOut {};
    // Must come before the processing, which overwrites the buffer.
    measurePeaks (buffer, peaksIn);

    processWetAndDry (buffer, preparedChannels, [this, &peaksOut] (juce::dsp::AudioBlock<float> piece)
    {
        compressor.process (juce::dsp::ProcessContextReplacing<float> (piece));

        // The level after compression, before the blend with the dry signal.
        for (size_t c = 0; c < juce::jmin ((size_t) numMeteredChannels, piece.getNumChannels()); ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (piece.getChannelPointer (c), (int) piece.getNumSamples());
            // Keeps the maximum across pieces; a range of -0.8 to 0.5 counts as 0.8.
            peaksOut[c] = juce::jmax (peaksOut[c], -range.getStart(), range.getEnd());
        }
    });

    // Channels the block lacks are stored as 0, so no old level lingers.
    for (size_t c = 0; c < (size_t) numMeteredChannels; ++c)
    {
        inputLevels[c].store (peaksIn[c], std::memory_order_relaxed);
        outputLevels[c].store (peaksOut[c], std::memory_order_relaxed);
    }
}

void QBCompressor::reset()
{
    resetPending.store (true);
}

float QBCompressor::getThresholdDb() const noexcept
{
    const auto gain = getParameterValues().getNumber (QBEffectParameterId::threshold, defaultThresholdGain);
    return juce::Decibels::gainToDecibels ((float) gain, minimumDb);
}

void QBCompressor::takeNewSettings()
{
    using Id = QBEffectParameterId;
    const auto& values = getParameterValues();

    compressor.setThreshold (getThresholdDb());
    // With a threshold of -13 dB and a ratio of 2, a steady -3 dB comes out near -8 dB.
    compressor.setRatio ((float) values.getNumber (Id::ratio, defaultRatio));
    compressor.setAttack ((float) values.getNumber (Id::attack, defaultAttackMs));
    compressor.setRelease ((float) values.getNumber (Id::release, defaultReleaseMs));
    setWetProportion ((float) values.getNumber (Id::dryWet, defaultDryWet));
}

void QBCompressor::measurePeaks (const juce::AudioBuffer<float>& buffer, std::array<float, numMeteredChannels>& peaks)
{
    // A buffer marked clear reads 0 (the framework skips its samples).
    for (int channel = 0; channel < juce::jmin (numMeteredChannels, buffer.getNumChannels()); ++channel)
        peaks[(size_t) channel] = buffer.getMagnitude (channel, 0, buffer.getNumSamples());
}
