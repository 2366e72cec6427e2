/*
 * Serialises the reads of one format reader with a mutex; its format properties are copied once at
 * construction and need no lock afterwards.
 */
#include "engine/sampler/streaming/ReentrantReader.h"

ReentrantReader::ReentrantReader (std::unique_ptr<juce::AudioFormatReader> sourceToUse)
    : juce::AudioFormatReader (nullptr, {}),
      source (std::move (sourceToUse))
{
    jassert (source != nullptr);

    // The base class gets no stream and parses nothing, so callers would see an empty format
    // without these copies.
    sampleRate = source->sampleRate;
    bitsPerSample = source->bitsPerSample;
    lengthInSamples = source->lengthInSamples;
    numChannels = source->numChannels;
    usesFloatingPointData = source->usesFloatingPointData;
    metadataValues = source->metadataValues;
}

bool ReentrantReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                   juce::int64 startSampleInFile, int numSamples)
{
    const std::lock_guard<std::mutex> guard (lock);
    return source->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
}
