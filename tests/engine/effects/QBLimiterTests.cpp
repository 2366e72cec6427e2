/*
 * Checks how the limiter turns its stored threshold into decibels, and what level comes out with
 * and without gain compensation. The level tests go through limit(), which builds and prepares a
 * new limiter, applies one set of attributes and renders the input in blocks of 256, so no state
 * passes from one run to the next. They then compare peaks with full scale, or two runs sample by
 * sample.
 */
#include "engine/effects/QBLimiter.h"

#include "EffectSignals.h"
#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace effectsignals;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

juce::AudioBuffer<float> limit (std::initializer_list<std::pair<const char*, juce::String>> attributes, const juce::AudioBuffer<float>& input)
{
    QBLimiter limiter;
    prepare (limiter, sampleRate, blockSize);
    limiter.updateParameters (makeSlot (effectLimiter, attributes));
    return processed (limiter, input, blockSize);
}

TEST (QBLimiterTest, TheStoredThresholdGainBecomesDecibels)
{
    struct Case { const char* threshold; float decibels; };
    // Decibels are 20 log10 of the gain: 0.5 gives 20 x -0.30103 = -6.0206. A gain of 0 has no
    // finite logarithm and is expected at -100; a missing attribute counts as 1.0.
    const Case cases[] { { "1.0", 0.0f }, { "0.5", -6.0206f }, { "0", -100.0f }, { nullptr, 0.0f } };

    for (const auto& c : cases)
    {
        QBLimiter limiter;
        limiter.updateParameters (c.threshold != nullptr ? makeSlot (effectLimiter, { { "THRESHOLD", c.threshold } })
                                                         : makeSlot (effectLimiter));
        EXPECT_NEAR (limiter.getThresholdDb(), c.decibels, 1.0e-3f) << (c.threshold != nullptr ? c.threshold : "missing");
    }
}

TEST (QBLimiterTest, CompensatedOutputNeverLeavesFullScale)
{
    for (const auto* threshold : { "1.0", "0.5", "0.05" })
    {
        const auto output = limit ({ { "THRESHOLD", threshold } }, makeSine (200.0, sampleRate, (int) sampleRate / 2, 4.0f, 2));

        for (int c = 0; c < 2; ++c)
        {
            EXPECT_LE (output.getMagnitude (c, 0, output.getNumSamples()), 1.0f) << threshold;
            // One period at 200 Hz is 48000 / 200 = 240 samples, so the last 256 hold a whole
            // cycle with its peak.
            EXPECT_GT (output.getMagnitude (c, output.getNumSamples() - blockSize, blockSize), 0.9f) << threshold << ": made up to full scale";
        }
    }
}

TEST (QBLimiterTest, WithoutCompensationTheLimitedSignalIsScaledByTheThreshold)
{
    const auto input = makeSine (200.0, sampleRate, (int) sampleRate / 2, 2.0f, 2);
    const auto compensated = limit ({ { "THRESHOLD", "0.5" } }, input);

    for (const auto* off : { "0", "false", "no" })
    {
        const auto scaled = limit ({ { "THRESHOLD", "0.5" }, { "COMPENSATE_GAIN", off } }, input);

        // Compensation makes the threshold of 0.5 up to 1.0, a factor of 2, so without it every
        // sample is half as large.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (scaled.getSample (c, i), 0.5f * compensated.getSample (c, i), 1.0e-6f) << off << ", sample " << i;
    }
}

TEST (QBLimiterTest, DryWetIsNotRead)
{
    const auto input = makeSine (200.0, sampleRate, blockSize * 8, 2.0f, 2);
    const auto plain = limit ({}, input);

    for (const auto* dryWet : { "0", "0.5" })
    {
        const auto withDryWet = limit ({ { "DRY_WET", dryWet } }, input);

        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (withDryWet.getSample (0, i), plain.getSample (0, i)) << dryWet;
    }
}

} // namespace
