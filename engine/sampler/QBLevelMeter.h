#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/**
    One channel's output level in dB for the editor's meters: a new peak shows at once, a lower
    one is reached by a linear fall over the fall time (at once when it is 0). Silence and
    anything below reads as the floor, -100 dB.

    Threads: `prepare` runs while no block runs, `update` on the audio thread (it neither
    allocates nor locks); the editor reads the level with `getLevel` from any thread, as a
    relaxed atomic that the block publishes after each update.
*/
class QBLevelMeter
{
public:
    static constexpr float silentLevelDb = -100.0f;

    /** Sets the fall time and returns the meter to the floor. */
    void prepare (double sampleRate, double fallSeconds);

    /** Takes a block's peak magnitude (linear) over `numSamples` samples. */
    void update (float peak, int numSamples) noexcept;

    float getLevel() const noexcept     { return published.load (std::memory_order_relaxed); }

    static float peakToDecibels (float peak) noexcept;

private:
    juce::SmoothedValue<float> level { silentLevelDb };
    std::atomic<float> published { silentLevelDb };
};
