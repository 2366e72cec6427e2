// QBResampler against the framework's ResamplingAudioSource, whose response it keeps: the same
// stereo noise pulled through both, 32 frames at a time as a voice pulls it, at ratios that
// take every path (the low-pass on the output, resting, on the input) and with the ratio moving
// every piece, as a glide moves it.

#include "engine/sampler/QBResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{

constexpr int pieceFrames = 32;

/** Seeded noise, different on each channel, the same whoever pulls it and in what sizes. Counts
    how often it is called. */
struct NoiseSource : juce::AudioSource
{
    void prepareToPlay (int, double) override   {}
    void releaseResources() override            {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        ++numCalls;

        // The frame counter runs on from call to call and each value depends only on frame and
        // channel, so one read of 128 frames yields the same noise as four of 32.
        for (int i = 0; i < info.numSamples; ++i, ++frame)
        {
            for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            {
                // Unsigned arithmetic wraps by definition, which makes the scramble repeatable.
                // The remainder 0..20000 is then scaled to -1..1, with 10000 giving 0.
                auto x = (juce::uint32) (frame * 2 + c) * 2654435761u;
                x ^= x >> 15;
                info.buffer->setSample (c, info.startSample + i, (float) (x % 20001) / 10000.0f - 1.0f);
            }
        }
    }

    // Also the total number of frames read, which the tests compare between the two resamplers.
    // Setting it to 0 replays the noise from its start.
    juce::int64 frame = 0;
    int numCalls = 0;
};

using RatioOfPiece = std::function<double (int piece)>;

/** The output of `numPieces` pieces, each at its ratio, into a buffer of `numChannels`. */
template <typename Resample>
juce::AudioBuffer<float> render (int numChannels, int numPieces, const RatioOfPiece& ratioOf, Resample&& resample)
{
    juce::AudioBuffer<float> out (numChannels, numPieces * pieceFrames);
    out.clear();

    // The ratio is asked for once per piece and handed over with that piece's stretch of the
    // output, so it can change only at piece boundaries.
    for (int piece = 0; piece < numPieces; ++piece)
        resample (ratioOf (piece), juce::AudioSourceChannelInfo (&out, piece * pieceFrames, pieceFrames));

    return out;
}

struct Case
{
    const char* what;
    RatioOfPiece ratioOf;
    int numChannels = 2;
    // The least number of frames to fetch from the input at once; 1 asks for no reading ahead.
    int minInputFrames = 1;
};

} // namespace

TEST (QBResampler, GivesTheFrameworksOutputAtEveryRatio)
{
    constexpr int numPieces = 600;
    constexpr double maxRatio = 64.0;

    const auto constant = [] (double ratio) { return [ratio] (int) { return ratio; }; };

    // The glide starts at 0.8 and passes 1 between pieces 266 and 267, so the low-pass has to move
    // from the output to the input in mid-stream. The bend holds 1 for 50 pieces, then jumps among
    // ratios from 1 to 1.06 for the next 50.
    const Case cases[] {
        { "an octave down (low-pass on the output)",    constant (0.5) },
        { "four semitones down",                        constant (std::exp2 (-4.0 / 12.0)) },
        { "unity (the filter rests)",                   constant (1.0) },
        { "within the unity band",                      constant (1.00005) },
        { "three semitones up (low-pass on the input)", constant (std::exp2 (3.0 / 12.0)) },
        { "an octave up",                               constant (2.0) },
        { "a fraction far up",                          constant (7.3) },
        { "the largest ratio",                          constant (maxRatio) },
        { "a glide through unity, every piece",         [] (int piece) { return 0.8 + 0.45 * piece / numPieces; } },
        { "a bend that rests at unity between moves",   [] (int piece) { return piece % 100 < 50 ? 1.0 : 1.0 + 0.01 * (piece % 7); } },
        { "into one channel",                           constant (1.5), 1 },
        { "the input read ahead 128 frames at a time",  [] (int piece) { return 0.9 + 0.3 * (piece % 40) / 40.0; }, 2, 128 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        NoiseSource frameworkInput;
        juce::ResamplingAudioSource framework (&frameworkInput, false, 2);
        // Set before prepareToPlay, so that both resamplers are prepared for the same largest
        // ratio whatever the case goes on to use.
        framework.setResamplingRatio (maxRatio);
        framework.prepareToPlay (pieceFrames, 48000.0);

        const auto expected = render (c.numChannels, numPieces, c.ratioOf, [&] (double ratio, const auto& info)
        {
            framework.setResamplingRatio (ratio);
            framework.getNextAudioBlock (info);
        });

        // A separate source that starts at frame 0 and so repeats the framework's input exactly,
        // while keeping its own counts.
        NoiseSource ownInput;
        QBResampler own (ownInput);
        own.prepare (pieceFrames, maxRatio, c.minInputFrames);

        const auto actual = render (c.numChannels, numPieces, c.ratioOf, [&] (double ratio, const auto& info)
        {
            own.setResamplingRatio (ratio);
            own.process (info);
        });

        float largest = 0.0f, difference = 0.0f;

        for (int ch = 0; ch < c.numChannels; ++ch)
        {
            for (int i = 0; i < expected.getNumSamples(); ++i)
            {
                largest = std::max (largest, std::abs (expected.getSample (ch, i)));
                difference = std::max (difference, std::abs (actual.getSample (ch, i) - expected.getSample (ch, i)));
            }
        }

        // Guards the comparison itself, since two silent outputs would agree perfectly.
        EXPECT_GT (largest, 0.1f) << "it sounds";
        EXPECT_LE (difference, 1.0e-5f);
        EXPECT_LE (ownInput.frame, frameworkInput.frame + c.minInputFrames) << "read ahead no further than asked";

        // At ratios from 0.9 to about 1.19 a piece of 32 output frames uses some 29 to 38 input
        // frames. One read of 128 therefore lasts for more than three pieces, while the framework
        // reads for each piece.
        if (c.minInputFrames > 1)
            EXPECT_LT (ownInput.numCalls * 3, frameworkInput.numCalls) << "fewer, longer reads";
    }
}

TEST (QBResampler, ResetStartsANoteAfreshAndTheInputPositionCountsWhatTheOutputPassed)
{
    NoiseSource input;
    QBResampler resampler (input);
    resampler.prepare (pieceFrames, 64.0, 128);
    resampler.setResamplingRatio (1.5);

    juce::AudioBuffer<float> first (2, 320), second (2, 320);
    // A single call for 320 frames, ten times the length given to prepare, has to work as well.
    resampler.process (juce::AudioSourceChannelInfo (&first, 0, 320));

    // 320 frames at 1.5 pass 480 input frames; 128 at a time, the input is read past them.
    EXPECT_EQ (resampler.getInputPosition(), 480);
    EXPECT_EQ (resampler.getFramesPulled(), 512);

    // The input is rewound separately, as the resampler's reset cannot do that for its source. The
    // ratio is not set again and has to survive the reset.
    input.frame = 0;
    resampler.reset();
    EXPECT_EQ (resampler.getInputPosition(), 0);
    EXPECT_EQ (resampler.getFramesPulled(), 0);

    resampler.process (juce::AudioSourceChannelInfo (&second, 0, 320));

    // Compared exactly, without a tolerance: any filter memory, fractional position or buffered
    // input left from the first run would alter the opening frames.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 320; ++i)
            ASSERT_EQ (second.getSample (ch, i), first.getSample (ch, i)) << "channel " << ch << ", frame " << i;
}
