#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/**
    One decoded noise recording for the noise generator (`QBNoiseSampler`): at most two channels
    of the recording at its own sample rate, with four silent samples after its end, and the
    volume and tuning (semitones) its voice plays it with. It applies to every note and channel.
    A stream that does not decode gives a sound of length 0, which plays nothing.

    Threads: decoded on a pool thread; the voice reads it on the audio thread. The volume and the
    tuning are atomics, written by the noise generator's updater on any thread.
*/
class QBNoiseSound : public juce::SynthesiserSound
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QBNoiseSound>;

    /** The longest recording taken (frames); a stream claiming more is refused. */
    static constexpr juce::int64 maximumLength = 1 << 24;

    /** Decodes a FLAC stream held in memory (not copied, only read here). */
    QBNoiseSound (const void* flacData, size_t numBytes);
    ~QBNoiseSound() override;

    bool appliesToNote (int) override           { return true; }
    bool appliesToChannel (int) override        { return true; }

    /** The samples: `getLength()` frames of 1 or 2 channels, then four silent ones. */
    const juce::AudioBuffer<float>& getSamples() const noexcept     { return samples; }
    int getLength() const noexcept              { return length; }
    double getSourceSampleRate() const noexcept { return sourceSampleRate; }

    float getVolume() const noexcept            { return volume.load (std::memory_order_relaxed); }
    void setVolume (float newVolume) noexcept   { volume.store (newVolume, std::memory_order_relaxed); }
    int getTune() const noexcept                { return tune.load (std::memory_order_relaxed); }
    void setTune (int semitones) noexcept       { tune.store (semitones, std::memory_order_relaxed); }

private:
    static constexpr int paddingFrames = 4;

    juce::AudioBuffer<float> samples;
    int length = 0;
    double sourceSampleRate = 0.0;
    std::atomic<float> volume { 1.0f };
    std::atomic<int> tune { 0 };

    JUCE_DECLARE_NON_COPYABLE (QBNoiseSound)
};
