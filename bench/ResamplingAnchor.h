#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace bench
{

/**
    The library's own cost for what a resampling voice does: JUCE's ResamplingAudioSource over
    stereo noise held in memory, one per voice, each at its voice's ratio, mixed into one stereo
    block. The benchmarks report the voices' cost as a ratio to this one, timed in the same run,
    because this machine's load moves absolute figures from run to run. Benchmark thread only.
*/
class ResamplingAnchor
{
public:
    explicit ResamplingAnchor (int blockSize);

    /** A voice that reads `source` (not copied, so it must outlive the anchor) from its start,
        looping over it, at `ratio` source frames per output frame. */
    void addVoice (juce::AudioBuffer<float>& source, double ratio);

    /** Renders one block of every voice into the mix. */
    void process();

    int getNumVoices() const noexcept       { return (int) voices.size(); }
    int getBlockSize() const noexcept       { return mix.getNumSamples(); }

private:
    struct Voice
    {
        std::unique_ptr<juce::MemoryAudioSource> source;
        std::unique_ptr<juce::ResamplingAudioSource> resampler;
    };

    std::vector<Voice> voices;
    juce::AudioBuffer<float> voiceBuffer, mix;
};

/** The first `seconds` of a stereo sample file, in memory. */
juce::AudioBuffer<float> loadStereo (const juce::File& file, double seconds);


} // namespace bench
