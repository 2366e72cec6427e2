#pragma once

// Fixtures shared by the sound and voice tests: sample files the tests write themselves and
// sounds made from them through a real sound-file pool.

#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/streaming/StreamingTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace samplertest
{

constexpr double fileRate = 44100.0;

/** A mono 16-bit WAV file whose frames all hold `level`, with the given metadata (loop points
    go into the file's sampler chunk). */
inline juce::File writeConstantWav (const juce::File& file, int numFrames, float level,
                                    const juce::StringPairArray& metadata = {})
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), fileRate, 1, 16, metadata, 0));
    EXPECT_NE (writer, nullptr);

    if (writer != nullptr)
    {
        juce::AudioBuffer<float> data (1, numFrames);
        juce::FloatVectorOperations::fill (data.getWritePointer (0), level, numFrames);
        writer->writeFromAudioSampleBuffer (data, 0, numFrames);
    }

    return file;
}

/** A pool, a scratch folder and sounds made through them; sounds go before the pool. */
struct SoundFixture
{
    /** A sound for `key` over the given files, each with the given tempo (0: detect). */
    QBSamplerSound::Ptr makeSound (const std::vector<juce::File>& files, int key = 60, int tempo = 0)
    {
        std::vector<QBSamplerSound::SampleLayerInput> inputs;

        for (const auto& file : files)
        {
            const auto location = QBSampleLocation::fromFile (file);
            inputs.push_back ({ location, pool.pool.getOrCreate (location, 0), tempo });
        }

        QBSamplerSound::Ptr sound = QBSamplerSound::create (pool.pool, std::move (inputs), key, 0);
        sounds.add (sound);
        return sound;
    }

    streamingtest::ScratchFolder scratch;
    streamingtest::PoolFixture pool;
    juce::ReferenceCountedArray<QBSamplerSound> sounds;
};

} // namespace samplertest
