#include "engine/effects/QBCompressor.h"

#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

float peakOfLastBlock (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getMagnitude (channel, buffer.getNumSamples() - blockSize, blockSize);
}

TEST (QBCompressorTest, TheStoredThresholdGainBecomesDecibelsNeverBelowMinus100)
{
    struct Case { const char* threshold; float decibels; };

    const Case cases[] {
        { "1.0", 0.0f }, { "0", -100.0f }, { "-0.5", -100.0f }, { "0.5", -6.0206f },
        { "1e-9", -100.0f }, { "2", 6.0206f }, { nullptr, -13.0f },
    };

    for (const auto& c : cases)
    {
        QBCompressor compressor;
        compressor.updateParameters (c.threshold != nullptr ? slotElement (effectCompressor, { { "THRESHOLD", c.threshold } })
                                                            : slotElement (effectCompressor));
        EXPECT_NEAR (compressor.getThresholdDb(), c.decibels, 1.0e-3f) << (c.threshold != nullptr ? c.threshold : "missing");
    }
}

TEST (QBCompressorTest, ASlotOfAnotherTypeChangesNothing)
{
    QBCompressor compressor;
    compressor.updateParameters (slotElement (effectLimiter, { { "THRESHOLD", "0.5" } }));
    EXPECT_EQ (compressor.getThresholdDb(), 0.0f);
}

TEST (QBCompressorTest, SteadyLevelFollowsThresholdAndRatio)
{
    // A sine of peak 1 (0 dB) settles at threshold + (0 dB - threshold) / ratio.
    struct Case { const char* threshold; const char* ratio; float inputPeak; float expectedDb; };

    const Case cases[] {
        { "0.1", "1", 1.0f, 0.0f },        // ratio 1: no reduction
        { "0.1", "4", 1.0f, -15.0f },      // -20 dB threshold
        { "0.1", "20", 1.0f, -19.0f },
        { "1.0", "4", 0.5f, -6.0206f },    // below a 0 dB threshold: untouched
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("threshold ") + c.threshold + ", ratio " + c.ratio);
        QBCompressor compressor;
        prepareAsInChain (compressor, sampleRate, blockSize);
        compressor.updateParameters (slotElement (effectCompressor, { { "THRESHOLD", c.threshold }, { "RATIO", c.ratio } }));

        const auto output = processInBlocks (compressor, sine (2, blockSize * 190, sampleRate, 441.0, c.inputPeak), blockSize);

        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_NEAR (juce::Decibels::gainToDecibels (peakOfLastBlock (output, channel)), c.expectedDb, 0.6f);
            EXPECT_NEAR (compressor.getInputLevel (channel), c.inputPeak, 1.0e-3f);
            EXPECT_NEAR (compressor.getOutputLevel (channel), peakOfLastBlock (output, channel), 1.0e-6f) << "the level before the mix, all wet";
        }
    }
}

TEST (QBCompressorTest, BelowTheThresholdInputAndOutputLevelsMatch)
{
    QBCompressor compressor;
    prepareAsInChain (compressor, sampleRate, blockSize);
    compressor.updateParameters (slotElement (effectCompressor));   // -13 dB

    const auto quiet = sine (2, blockSize * 8, sampleRate, 300.0, 0.1f);
    processInBlocks (compressor, quiet, blockSize);

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_GT (compressor.getInputLevel (channel), 0.09f);
        EXPECT_EQ (compressor.getInputLevel (channel), compressor.getOutputLevel (channel));
    }
}

TEST (QBCompressorTest, AClearedBufferReadsZero)
{
    QBCompressor compressor;
    prepareAsInChain (compressor, sampleRate, blockSize);
    processInBlocks (compressor, sine (2, blockSize, sampleRate, 300.0, 0.5f), blockSize);

    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    ASSERT_TRUE (silence.hasBeenCleared());
    juce::MidiBuffer midi;
    compressor.processBlock (silence, midi);

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ (compressor.getInputLevel (channel), 0.0f);
        EXPECT_EQ (compressor.getOutputLevel (channel), 0.0f);
    }
}

TEST (QBCompressorTest, DryWetBlendsTheCompressedSignalWithTheInput)
{
    // Fully dry gives back the input however hard it compresses; half gives the average.
    for (const auto* dryWet : { "0", "0.5", "-1" })
    {
        SCOPED_TRACE (std::string ("DRY_WET ") + dryWet);
        QBCompressor wet, blended;

        for (auto* compressor : { &wet, &blended })
            prepareAsInChain (*compressor, sampleRate, blockSize);

        wet.updateParameters (slotElement (effectCompressor, { { "THRESHOLD", "0.1" }, { "RATIO", "10" } }));
        blended.updateParameters (slotElement (effectCompressor, { { "THRESHOLD", "0.1" }, { "RATIO", "10" }, { "DRY_WET", dryWet } }));

        const auto input = sine (2, (int) sampleRate / 2, sampleRate, 441.0, 1.0f);
        const auto compressed = processInBlocks (wet, input, blockSize);
        const auto mixed = processInBlocks (blended, input, blockSize);
        const auto proportion = juce::jlimit (0.0f, 1.0f, juce::String (dryWet).getFloatValue());

        // Past the mixer's 50 ms glide from its initial full wet.
        for (int i = mixed.getNumSamples() - blockSize; i < mixed.getNumSamples(); ++i)
            EXPECT_NEAR (mixed.getSample (0, i), proportion * compressed.getSample (0, i) + (1.0f - proportion) * input.getSample (0, i), 1.0e-5f);
    }
}

TEST (QBCompressorTest, ResetForgetsTheGainReduction)
{
    QBCompressor compressor;
    prepareAsInChain (compressor, sampleRate, blockSize);
    compressor.updateParameters (slotElement (effectCompressor, { { "THRESHOLD", "0.1" }, { "RATIO", "20" }, { "RELEASE", "1000" } }));
    processInBlocks (compressor, sine (2, blockSize * 20, sampleRate, 441.0, 1.0f), blockSize);

    // A quiet block right after a loud passage is still held down by the slow release...
    const auto quiet = sine (2, blockSize, sampleRate, 441.0, 0.05f);
    const auto held = processInBlocks (compressor, quiet, blockSize);
    EXPECT_LT (held.getMagnitude (0, 0, blockSize), 0.04f);

    // ...but not after a reset.
    compressor.reset();
    const auto free = processInBlocks (compressor, quiet, blockSize);
    EXPECT_NEAR (free.getMagnitude (0, 0, blockSize), quiet.getMagnitude (0, 0, blockSize), 1.0e-6f);
}

} // namespace
