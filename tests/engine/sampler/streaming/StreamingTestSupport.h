#pragma once

// Fixtures shared by the streaming tests: small sample files the tests write themselves, with
// a known value in every frame, and a sound-file pool with its two caches.

#include "core/QBSettings.h"
#include "core/qbr/ZipTestSupport.h"
#include "engine/sampler/streaming/QBPreloadCache.h"
#include "engine/sampler/streaming/QBReadCache.h"
#include "engine/sampler/streaming/QBSoundFilePool.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace streamingtest
{

using ziptest::ScratchFolder;

enum class Format { wav, aiff, flac, ogg };

inline const char* extensionOf (Format format)
{
    switch (format)
    {
        case Format::wav:   return ".wav";
        case Format::aiff:  return ".aiff";
        case Format::flac:  return ".flac";
        case Format::ogg:   return ".ogg";
    }

    return "";
}

inline void PrintTo (Format format, std::ostream* os)     { *os << extensionOf (format); }

inline std::unique_ptr<juce::AudioFormat> makeFormat (Format format)
{
    switch (format)
    {
        case Format::wav:   return std::make_unique<juce::WavAudioFormat>();
        case Format::aiff:  return std::make_unique<juce::AiffAudioFormat>();
        case Format::flac:  return std::make_unique<juce::FlacAudioFormat>();
        case Format::ogg:   return std::make_unique<juce::OggVorbisAudioFormat>();
    }

    return {};
}

/** The value of every frame of a test sample: it names the frame, differs per channel and is
    exact in 16-bit PCM, so a read can be checked frame by frame. */
inline float frameValue (juce::int64 frame, int channel)
{
    const auto step = (float) (frame % 10000 + 1) / 32768.0f;
    return channel == 0 ? step : -step;
}

inline juce::AudioBuffer<float> makeSampleData (int numFrames, int numChannels)
{
    juce::AudioBuffer<float> data (numChannels, numFrames);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numFrames; ++i)
            data.setSample (ch, i, frameValue (i, ch));

    return data;
}

/** The bytes of a 16-bit sample file of `numFrames` frames with the values above. */
inline juce::MemoryBlock sampleFileBytes (Format format, int numFrames, int numChannels, double sampleRate = 44100.0)
{
    juce::MemoryBlock bytes;
    const auto audioFormat = makeFormat (format);
    const auto quality = format == Format::ogg ? audioFormat->getQualityOptions().size() - 1 : 0;

    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            audioFormat->createWriterFor (new juce::MemoryOutputStream (bytes, false), sampleRate,
                                          (unsigned int) numChannels, 16, {}, quality));
        EXPECT_NE (writer, nullptr);

        if (writer == nullptr)
            return {};

        const auto data = makeSampleData (numFrames, numChannels);
        writer->writeFromAudioSampleBuffer (data, 0, numFrames);
    }

    return bytes;
}

inline juce::File writeSampleFile (const juce::File& file, Format format, int numFrames, int numChannels)
{
    const auto bytes = sampleFileBytes (format, numFrames, numChannels);
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}

/** A pool with its caches and the framework's basic formats, as the manager builds it, except
    that the preload thread only runs when asked for: otherwise nothing is preloaded unless the
    test serves the queue itself (preloadCache.runOnce), so what a test sees queued stays
    queued however slowly it runs. */
struct PoolFixture
{
    explicit PoolFixture (bool runPreloadThread = false)
        : preloadCache ([] { return juce::Time::getMillisecondCounter(); }, runPreloadThread)
    {
        formats.registerBasicFormats();
    }

    ~PoolFixture()
    {
        pool.clear();
    }

    juce::AudioFormatManager formats;
    QBPreloadCache preloadCache;
    QBReadCache readCache { preloadCache };
    QBSoundFilePool pool { formats, preloadCache, readCache };
};

/** A test that opens sample files through its own pool and gives the handles back at its end. */
struct PoolTest : public ::testing::Test
{
    QBSoundFileHandle& open (const juce::File& file)
    {
        handles.push_back (fixture.pool.getOrCreate (QBSampleLocation::fromFile (file), 0));
        EXPECT_NE (handles.back(), nullptr);
        return *handles.back();
    }

    void TearDown() override
    {
        for (auto& handle : handles)
            if (handle != nullptr)
                fixture.pool.release (std::move (handle));
    }

    ScratchFolder scratch;
    PoolFixture fixture;
    std::vector<std::unique_ptr<QBSoundFileHandle>> handles;
};

/** Sets one value of the process-wide settings record for a test and puts the old one back. */
struct ScopedSetting
{
    ScopedSetting (std::atomic<int>& fieldToSet, int value) : field (fieldToSet), previous (fieldToSet.exchange (value)) {}
    ~ScopedSetting()    { field = previous; }

    std::atomic<int>& field;
    const int previous;
};

/** Polls until the condition holds, for at most `timeoutMs`; returns whether it held. Only for
    waiting on the caches' threads, never for measuring them. */
template <typename Condition>
bool waitUntil (Condition condition, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::yield();
    }

    return true;
}

/** Expects destination frames [0, n) to hold the given file frames, channel by channel. */
template <typename FrameOf>
void expectFrames (const juce::AudioBuffer<float>& destination, int numFrames, int fileChannels, FrameOf fileFrameOf)
{
    for (int ch = 0; ch < destination.getNumChannels(); ++ch)
        for (int j = 0; j < numFrames; ++j)
            ASSERT_EQ (destination.getSample (ch, j), frameValue (fileFrameOf (j), std::min (ch, fileChannels - 1)))
                << "channel " << ch << ", frame " << j;
}

} // namespace streamingtest
