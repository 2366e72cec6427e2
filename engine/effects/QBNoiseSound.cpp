/*
 * Decodes a FLAC stream once, in the constructor, into the float buffer that the voice loops. The
 * length and source rate are set last, so every early return leaves a length of 0, at which the
 * voice renders nothing.
 */
#include "engine/effects/QBNoiseSound.h"

#include <juce_audio_formats/juce_audio_formats.h>

QBNoiseSound::QBNoiseSound (const void* flacData, size_t numBytes)
{
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (new juce::MemoryInputStream (flacData, numBytes, false), true));

    // Checked before the cast to int and the allocation, so the frame count with its padding fits
    // an int.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > maximumLength
        || reader->numChannels == 0 || ! (reader->sampleRate > 0.0))
        return;

    const auto frames = (int) reader->lengthInSamples;
    const auto channels = juce::jmin (2, (int) reader->numChannels);
    samples.setSize (channels, frames + paddingFrames);

    // Reading past the end gives the silent padding.
    if (! reader->read (&samples, 0, frames + paddingFrames, 0, true, channels > 1))
    {
        samples.setSize (0, 0);
        return;
    }

    length = frames;
    sourceSampleRate = reader->sampleRate;
}

QBNoiseSound::~QBNoiseSound() = default;
