#pragma once

#include <juce_core/juce_core.h>

/**
    The tempo of a sample in beats per minute, from a number between 60 and 240 in its file
    name, or else from how well its length fits whole beats. Keeps no state; any thread.
*/
namespace QBTempoDetection
{
    inline constexpr int lowestTempo = 60;
    inline constexpr int highestTempo = 240;

    /** What a sample gets when neither its name nor its length tells a tempo (no frames, no
        sample rate): the playhead's default tempo. */
    inline constexpr int fallbackTempo = 120;

    /** The numbers 60 to 240 written in the name, ascending, without duplicates. */
    juce::Array<int> findTempoNumbers (const juce::String& name);
}

/** The tempo of the sample file (only its name without the extension is read) whose reader
    reports `lengthInFrames` frames at `sampleRate`. Always positive. */
int detectSampleTempo (const juce::File& file, juce::int64 lengthInFrames, double sampleRate);
