#pragma once

// Readers that read a sample file the way voices do (forward in blocks of varying size, loops
// jumping back, reverse), and check every frame against the file as the disk holds it.

#include "engine/sampler/streaming/QBSoundFileCursor.h"
#include "engine/sampler/streaming/StreamingTestSupport.h"

namespace streamingtest
{

/** A sample file of 16-bit noise and its frames as a plain reader reads them from disk. */
struct NoiseFile
{
    juce::File file;
    juce::AudioBuffer<float> frames;
};

inline NoiseFile writeNoiseFile (const juce::File& file, int numFrames, int numChannels, double sampleRate, int seed)
{
    juce::AudioBuffer<float> data (numChannels, numFrames);
    juce::Random random (seed);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numFrames; ++i)
            data.setSample (ch, i, (float) (random.nextInt (65536) - 32768) / 32768.0f);

    file.deleteFile();

    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (file.createOutputStream().release(), sampleRate,
                                                    (unsigned int) numChannels, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (data, 0, numFrames);
    }

    NoiseFile noise { file, juce::AudioBuffer<float> (numChannels, numFrames) };
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    EXPECT_NE (reader, nullptr);
    reader->read (&noise.frames, 0, numFrames, 0, true, true);
    return noise;
}

/** How one voice moves through its sample. Positions count in the playing direction: from the
    start when forward, from the end in reverse. Without a loop (loopEnd 0) the voice starts
    again at 0 once it has played past the end. */
struct VoicePlan
{
    bool forward = true;
    juce::int64 loopStart = 0;
    juce::int64 loopEnd = 0;
    bool throughCursor = false;     // reads as a voice's read head does, through a cursor
};

class SimulatedVoice
{
public:
    SimulatedVoice (QBSoundFileHandle& handleToUse, const juce::AudioBuffer<float>& diskFrames, VoicePlan planToUse)
        : handle (handleToUse), disk (diskFrames), plan (planToUse)
    {
    }

    /** The preload regions of this voice's sound: the whole sample and its loop, in file frames. */
    void setPreloadRegions()
    {
        const auto length = disk.getNumSamples();
        const auto loopFirst = plan.forward ? plan.loopStart : length - plan.loopEnd;
        const auto loopLast = plan.forward ? plan.loopEnd - 1 : length - 1 - plan.loopStart;
        handle.setPreloadRegions (0, length - 1, (int) loopFirst, (int) std::max (loopFirst, loopLast));
    }

    /** Reads the next n frames into `destination` and moves on. Returns whether every frame is
        what the file holds there. */
    bool readNext (juce::AudioBuffer<float>& destination, int numFrames)
    {
        if (cursor != nullptr)
            cursor->read (handle, destination, numFrames, (juce::uint64) position, plan.forward);
        else
            handle.read (destination, numFrames, (juce::uint64) position, plan.forward);

        const auto matches = holdsDiskFrames (destination, numFrames);
        advance (numFrames);
        return matches;
    }

    juce::int64 getPosition() const noexcept    { return position; }
    QBSoundFileHandle& getHandle() noexcept     { return handle; }

private:
    bool holdsDiskFrames (const juce::AudioBuffer<float>& destination, int numFrames) const
    {
        const auto length = (juce::int64) disk.getNumSamples();
        const auto start = plan.forward ? position : length - numFrames - position;
        const auto inside = start >= 0 && start + numFrames <= length;

        for (int ch = 0; ch < destination.getNumChannels(); ++ch)
        {
            const auto* source = disk.getReadPointer (std::min (ch, disk.getNumChannels() - 1));
            const auto* got = destination.getReadPointer (ch);

            for (int j = 0; j < numFrames; ++j)
            {
                const auto expected = ! inside ? 0.0f
                                    : plan.forward ? source[start + j]
                                                   : source[start + numFrames - 1 - j];

                if (got[j] != expected)
                    return false;
            }
        }

        return true;
    }

    void advance (int numFrames)
    {
        position += numFrames;

        if (plan.loopEnd > plan.loopStart && position >= plan.loopEnd)
            position = plan.loopStart + (position - plan.loopEnd);
        else if (position >= disk.getNumSamples())
            position = 0;
    }

    QBSoundFileHandle& handle;
    const juce::AudioBuffer<float>& disk;
    const VoicePlan plan;
    std::unique_ptr<QBSoundFileCursor> cursor = plan.throughCursor ? std::make_unique<QBSoundFileCursor>() : nullptr;
    juce::int64 position = 0;
};

} // namespace streamingtest
