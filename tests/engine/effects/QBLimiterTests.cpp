#include "engine/effects/QBLimiter.h"

#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

juce::AudioBuffer<float> limit (std::initializer_list<std::pair<const char*, juce::String>> attributes, const juce::AudioBuffer<float>& input)
{
    QBLimiter limiter;
    prepareAsInChain (limiter, sampleRate, blockSize);
    limiter.updateParameters (slotElement (effectLimiter, attributes));
    return processInBlocks (limiter, input, blockSize);
}

TEST (QBLimiterTest, TheStoredThresholdGainBecomesDecibels)
{
    struct Case { const char* threshold; float decibels; };
    const Case cases[] { { "1.0", 0.0f }, { "0.5", -6.0206f }, { "0", -100.0f }, { nullptr, 0.0f } };

    for (const auto& c : cases)
    {
        QBLimiter limiter;
        limiter.updateParameters (c.threshold != nullptr ? slotElement (effectLimiter, { { "THRESHOLD", c.threshold } })
                                                         : slotElement (effectLimiter));
        EXPECT_NEAR (limiter.getThresholdDb(), c.decibels, 1.0e-3f) << (c.threshold != nullptr ? c.threshold : "missing");
    }
}

TEST (QBLimiterTest, CompensatedOutputNeverLeavesFullScale)
{
    for (const auto* threshold : { "1.0", "0.5", "0.05" })
    {
        const auto output = limit ({ { "THRESHOLD", threshold } }, sine (2, (int) sampleRate / 2, sampleRate, 200.0, 4.0f));

        for (int c = 0; c < 2; ++c)
        {
            EXPECT_LE (output.getMagnitude (c, 0, output.getNumSamples()), 1.0f) << threshold;
            EXPECT_GT (output.getMagnitude (c, output.getNumSamples() - blockSize, blockSize), 0.9f) << threshold << ": made up to full scale";
        }
    }
}

TEST (QBLimiterTest, WithoutCompensationTheLimitedSignalIsScaledByTheThreshold)
{
    const auto input = sine (2, (int) sampleRate / 2, sampleRate, 200.0, 2.0f);
    const auto compensated = limit ({ { "THRESHOLD", "0.5" } }, input);

    for (const auto* off : { "0", "false", "no" })
    {
        const auto scaled = limit ({ { "THRESHOLD", "0.5" }, { "COMPENSATE_GAIN", off } }, input);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (scaled.getSample (c, i), 0.5f * compensated.getSample (c, i), 1.0e-6f) << off << ", sample " << i;
    }
}

TEST (QBLimiterTest, DryWetIsNotRead)
{
    const auto input = sine (2, blockSize * 8, sampleRate, 200.0, 2.0f);
    const auto plain = limit ({}, input);

    for (const auto* dryWet : { "0", "0.5" })
    {
        const auto withDryWet = limit ({ { "DRY_WET", dryWet } }, input);

        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (withDryWet.getSample (0, i), plain.getSample (0, i)) << dryWet;
    }
}

} // namespace
