#include "engine/sampler/QBTempoDetection.h"

#include <gtest/gtest.h>

namespace
{

/** Frames of `beats` beats at `tempo` and `rate`. */
juce::int64 framesOf (double beats, double tempo, double rate)
{
    return juce::roundToInt (beats * 60.0 / tempo * rate);
}

struct TempoCase
{
    const char* fileName;
    juce::int64 lengthInFrames;
    double sampleRate;
    int expected;
};

} // namespace

TEST (QBTempoDetection, NameNumbersAndLengthGiveTheTempo)
{
    constexpr double rate = 44100.0;

    const TempoCase cases[] {
        // One number in range settles it, whatever the length.
        { "Loop 120.wav", 12345, rate, 120 },
        { "Drums 128 bpm 4 bars.wav", framesOf (4, 90, rate), rate, 128 },
        { "Loop 120.wav", 0, rate, 120 },
        // A run too long for 32 bits is skipped, leaving one number.
        { "Take 99999999999 95.wav", framesOf (4, 120, rate), rate, 95 },
        // No number: the estimate 60 gives candidates 60, 120, 240; 120 is closest to their mean.
        { "Pad.wav", framesOf (4, 120, rate), rate, 120 },
        { "Pad.wav", framesOf (4, 120, 48000.0), 48000.0, 120 },
        // Numbers out of range count as none.
        { "Kit 50 300.wav", framesOf (4, 120, rate), rate, 120 },
        // Several numbers: the first that lies on a candidate (70 or 140) wins.
        { "Kit 90 140.wav", framesOf (4, 140, rate), rate, 140 },
        { "Kit 70 140.wav", framesOf (4, 140, rate), rate, 70 },
        // None lies on one: 70 and 140 are equally close to their mean, the lower wins.
        { "Kit 90 100.wav", framesOf (4, 140, rate), rate, 70 },
        // The extension is not part of the name.
        { "Pad.120", framesOf (4, 140, rate), rate, 70 },
        // Nothing to estimate from: the default tempo.
        { "Silence.wav", 0, rate, 120 },
        { "Kit 90 140.wav", 0, rate, 120 },
        { "Silence.wav", 44100, 0.0, 120 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (detectSampleTempo (juce::File ("/samples").getChildFile (c.fileName), c.lengthInFrames, c.sampleRate), c.expected)
            << c.fileName << ", " << c.lengthInFrames << " frames at " << c.sampleRate;
}

TEST (QBTempoDetection, NameNumbersAreSortedWithoutDuplicates)
{
    EXPECT_EQ (QBTempoDetection::findTempoNumbers ("240 60 120 60 241 59"), (juce::Array<int> { 60, 120, 240 }));
    EXPECT_EQ (QBTempoDetection::findTempoNumbers ("no digits"), juce::Array<int>());
    EXPECT_EQ (QBTempoDetection::findTempoNumbers ("a0090b"), juce::Array<int> { 90 });
}
