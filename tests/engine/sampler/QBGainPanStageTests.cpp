/*
 * Sends buffers of constant ones through the gain and pan stage, so that each output sample is
 * itself the factor applied there. The tests prepare a stage, write its targets straight into its
 * fields and let applySmoothedGainAndPan move towards them. Gain ramps over one block but pan over
 * a fixed 50 ms, so tests of a settled pan make the block longer than that.
 */
#include "engine/sampler/QBGainPanStage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

juce::AudioBuffer<float> ones (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, numSamples);

    return buffer;
}

TEST (QBGainPanStageTest, AGainChangeRampsLinearlyOverTheBlock)
{
    QBGainPanStage stage;
    stage.prepare (48000.0, 512, 2);

    auto buffer = ones (2, 512);
    stage.gain = 0.0f;
    QBGainPanStage::applySmoothedGainAndPan (stage, buffer);

    // A fresh stage starts at gain 1, so sample k holds 1 - k / 512: sample 256 would be 0.5, and
    // the target 0 itself is first heard in the next block.
    for (int k = 0; k < 512; k += 37)
        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR (buffer.getSample (c, k), 1.0f - (float) k / 512.0f, 1e-5f) << "sample " << k;

    EXPECT_EQ (stage.lastGain, 0.0f);

    auto next = ones (2, 512);
    QBGainPanStage::applySmoothedGainAndPan (stage, next);
    EXPECT_EQ (next.getMagnitude (0, 512), 0.0f) << "the next block starts where the ramp ended";
}

TEST (QBGainPanStageTest, PannersFollowTheSineThreeDecibelRule)
{
    for (const auto pan : { -1.0f, -0.5f, 0.0f, 0.3f, 1.0f })
    {
        SCOPED_TRACE (pan);

        for (const auto which : { "pan", "modulation pan" })
        {
            SCOPED_TRACE (which);
            QBGainPanStage stage;
            stage.prepare (48000.0, 4096, 2);
            (std::string (which) == "pan" ? stage.pan : stage.modulationPan) = pan;

            // At 48000 Hz the pan ramp takes 2400 samples, so this block finishes it and the next
            // one shows settled factors alone.
            auto settle = ones (2, 4096);
            QBGainPanStage::applySmoothedGainAndPan (stage, settle);
            auto buffer = ones (2, 64);
            QBGainPanStage::applySmoothedGainAndPan (stage, buffer);

            // Maps pan from -1..1 to p in 0..1. At the centre p is 0.5 and both sides get sqrt (2)
            // * sin (pi / 4) = 1, so a centred pan changes nothing.
            const auto p = (pan + 1.0) / 2.0;
            const auto halfPi = juce::MathConstants<double>::halfPi;
            EXPECT_NEAR (buffer.getSample (0, 63), std::sqrt (2.0) * std::sin (halfPi * (1.0 - p)), 1e-5);
            EXPECT_NEAR (buffer.getSample (1, 63), std::sqrt (2.0) * std::sin (halfPi * p), 1e-5);
        }
    }
}

TEST (QBGainPanStageTest, ThePanAndItsModulationAddUpWithinTheRange)
{
    QBGainPanStage stage;
    stage.prepare (48000.0, 4096, 2);
    stage.pan = 1.0f;
    stage.modulationPan = 5.0f;   // clamped to 1 before it reaches its panner

    auto settle = ones (2, 4096);
    QBGainPanStage::applySmoothedGainAndPan (stage, settle);

    EXPECT_NEAR (settle.getSample (0, 4095), 0.0f, 1e-6f);
    EXPECT_NEAR (settle.getSample (1, 4095), 2.0f, 1e-5f) << "sqrt (2) twice";
}

TEST (QBGainPanStageTest, AOneChannelBufferIsLeftToTheGain)
{
    QBGainPanStage stage;
    stage.prepare (48000.0, 4096, 1);
    stage.pan = 1.0f;
    stage.modulationPan = -1.0f;
    stage.gain = 0.5f;
    // Matching lastGain to gain leaves nothing to ramp, so every sample must be exactly 0.5.
    stage.lastGain = 0.5f;

    auto buffer = ones (1, 4096);
    QBGainPanStage::applySmoothedGainAndPan (stage, buffer);

    EXPECT_EQ (buffer.findMinMax (0, 0, 4096), juce::Range<float> (0.5f, 0.5f));
}

TEST (QBGainPanStageTest, PanRampsTakeFloorOfRateTimesFiftyMilliseconds)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 22050.0 })
    {
        SCOPED_TRACE (rate);
        // 22050 Hz gives 1102.5, hence 1102 samples. The last of them, at index rampLength - 1,
        // already holds the target.
        const auto rampLength = (int) std::floor (rate * 0.05);

        QBGainPanStage stage;
        stage.prepare (rate, rampLength * 2, 2);
        stage.pan = 1.0f;

        auto buffer = ones (2, rampLength * 2);
        QBGainPanStage::applySmoothedGainAndPan (stage, buffer);

        EXPECT_GT (buffer.getSample (0, rampLength - 2), 0.0f);
        EXPECT_EQ (buffer.getSample (0, rampLength - 1), 0.0f);
        EXPECT_NEAR (buffer.getSample (1, rampLength - 1), std::sqrt (2.0f), 1e-5f);
    }
}

} // namespace
