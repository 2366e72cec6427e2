#pragma once

// Fixtures shared by the back-end tests: 32-bit float sample files (exact values) that the
// tests write themselves, sounds made from them, and a pitch measurement.

#include "engine/sampler/QBSamplerVoiceMPEBackend.h"
#include "engine/sampler/SamplerTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace backendtest
{

/** A mono 32-bit float WAV file whose frame i holds valueOf (i). */
inline juce::File writeFloatWav (const juce::File& file, double rate, int numFrames, const std::function<float (int)>& valueOf)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, 1, 32, {}, 0));
    EXPECT_NE (writer, nullptr);

    if (writer != nullptr)
    {
        juce::AudioBuffer<float> data (1, numFrames);

        for (int i = 0; i < numFrames; ++i)
            data.setSample (0, i, valueOf (i));

        writer->writeFromAudioSampleBuffer (data, 0, numFrames);
    }

    return file;
}

inline juce::File writeSineWav (const juce::File& file, double rate, int numFrames, double frequency, float level = 0.5f)
{
    return writeFloatWav (file, rate, numFrames, [=] (int i)
    {
        return level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate);
    });
}

/** The frequency of a steady tone from its rising zero crossings (interpolated between frames),
    or 0 when there are fewer than two. */
inline double measureFrequency (const float* samples, int numFrames, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = 1; i < numFrames; ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            const auto at = (i - 1) + (double) -samples[i - 1] / (double) (samples[i] - samples[i - 1]);

            if (first < 0.0)
                first = at;

            last = at;
            ++crossings;
        }
    }

    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

/** Pulls `numFrames` frames from a source in calls of `callFrames`, into a stereo buffer. */
inline juce::AudioBuffer<float> pull (juce::AudioSource& source, int numFrames, int callFrames)
{
    juce::AudioBuffer<float> out (2, numFrames);
    out.clear();

    for (int done = 0; done < numFrames;)
    {
        const auto n = juce::jmin (callFrames, numFrames - done);
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, done, n));
        done += n;
    }

    return out;
}

/** Sounds made from files the test writes, through a real sound-file pool. */
struct BackendFixture
{
    QBSamplerSound& makeSound (const juce::File& file, int key = 60, int tempo = 0)
    {
        sound = sounds.makeSound ({ file }, key, tempo);
        EXPECT_NE (sound, nullptr);
        return *sound;
    }

    juce::File scratchFile (const juce::String& name) const    { return sounds.scratch / name; }

    samplertest::SoundFixture sounds;
    QBSamplerSound::Ptr sound;
};

} // namespace backendtest
