#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <mutex>

/**
    Lets several threads share one format reader by running its reads one at a time. Owns the
    source reader. Called by the audio thread (direct reads) and the preload thread; `lock`
    guards the source and is taken before the lock of the stream slot the source reads through.
*/
class ReentrantReader : public juce::AudioFormatReader
{
public:
    explicit ReentrantReader (std::unique_ptr<juce::AudioFormatReader> source);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    juce::AudioFormatReader& getSource() noexcept     { return *source; }

private:
    std::unique_ptr<juce::AudioFormatReader> source;
    std::mutex lock;

    JUCE_DECLARE_NON_COPYABLE (ReentrantReader)
};
