/*
 * Runs the compressor as a host would: settings arrive as a slot element through updateParameters,
 * audio passes through in blocks, and the outcome is read from the output samples and from the
 * threshold and level getters. Tests that play audio prepare the compressor before setting
 * parameters or processing. Every test builds its own compressors, so no gain reduction or setting
 * carries over from one to the next. Steady-state checks look only at the end of a long signal,
 * once the gain has settled.
 */
#include "engine/effects/QBCompressor.h"

#include "EffectSignals.h"
#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace effectsignals;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The buffer must hold at least one block, or the start index would be negative. At 441 Hz a
// period is about 109 samples, so 256 samples contain more than two and the peak cannot be missed.
float peakOfLastBlock (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getMagnitude (channel, buffer.getNumSamples() - blockSize, blockSize);
}

TEST (QBCompressorTest, TheStoredThresholdGainBecomesDecibelsNeverBelowMinus100)
{
    struct Case { const char* threshold; float decibels; };

    // Decibels are 20 * log10 (gain), so 0.5 gives -6.02. 1e-9 would be -180 and is held at -100,
    // as are zero and negative gains, which have no logarithm. There is no such limit at 0 dB: 2
    // gives +6.02. A null threshold stands for a slot without the attribute.
    const Case cases[] {
        { "1.0", 0.0f }, { "0", -100.0f }, { "-0.5", -100.0f }, { "0.5", -6.0206f },
        { "1e-9", -100.0f }, { "2", 6.0206f }, { nullptr, -13.0f },
    };

    for (const auto& c : cases)
    {
        // A new compressor for each case, so that the missing attribute shows the default and not
        // the threshold of the case before.
        QBCompressor compressor;
        compressor.updateParameters (c.threshold != nullptr ? makeSlot (effectCompressor, { { "THRESHOLD", c.threshold } })
                                                            : makeSlot (effectCompressor));
        EXPECT_NEAR (compressor.getThresholdDb(), c.decibels, 1.0e-3f) << (c.threshold != nullptr ? c.threshold : "missing");
    }
}

TEST (QBCompressorTest, ASlotOfAnotherTypeChangesNothing)
{
    QBCompressor compressor;
    const auto before = compressor.getThresholdDb();
    compressor.updateParameters (makeSlot (effectLimiter, { { "THRESHOLD", "0.5" } }));
    EXPECT_EQ (compressor.getThresholdDb(), before);
    EXPECT_NEAR (before, -13.0f, 1.0e-3f) << "a new compressor runs on its defaults";
}

TEST (QBCompressorTest, SteadyLevelFollowsThresholdAndRatio)
{
    // A sine of peak 1 (0 dB) settles at threshold + (0 dB - threshold) / ratio.
    struct Case { const char* threshold; const char* ratio; float inputPeak; float expectedDb; };

    // With threshold 0.1 (-20 dB), ratio 4 leaves a quarter of the 20 dB overshoot: -20 + 5 = -15.
    // Ratio 20 leaves 1 dB: -19.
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
        prepare (compressor, sampleRate, blockSize);
        compressor.updateParameters (makeSlot (effectCompressor, { { "THRESHOLD", c.threshold }, { "RATIO", c.ratio } }));

        // 190 blocks are 48640 samples, just over a second, which gives the gain time to settle
        // before the last block is measured.
        const auto output = processed (compressor, makeSine (441.0, sampleRate, blockSize * 190, c.inputPeak, 2), blockSize);

        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_NEAR (juce::Decibels::gainToDecibels (peakOfLastBlock (output, channel)), c.expectedDb, 0.6f);
            // The sample nearest a crest can miss it by half a sample of phase, about 0.0004 of
            // the peak at 441 Hz, which the tolerance covers.
            EXPECT_NEAR (compressor.getInputLevel (channel), c.inputPeak, 1.0e-3f);
            EXPECT_NEAR (compressor.getOutputLevel (channel), peakOfLastBlock (output, channel), 1.0e-6f) << "the level before the mix, all wet";
        }
    }
}

TEST (QBCompressorTest, BelowTheThresholdInputAndOutputLevelsMatch)
{
    QBCompressor compressor;
    prepare (compressor, sampleRate, blockSize);
    compressor.updateParameters (makeSlot (effectCompressor));   // -13 dB

    // A peak of 0.1 is -20 dB, 7 dB under the default threshold.
    const auto quiet = makeSine (300.0, sampleRate, blockSize * 8, 0.1f, 2);
    processed (compressor, quiet, blockSize);

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_GT (compressor.getInputLevel (channel), 0.09f);
        // Compared exactly: below the threshold the gain has to be one, not merely close to it.
        EXPECT_EQ (compressor.getInputLevel (channel), compressor.getOutputLevel (channel));
    }
}

TEST (QBCompressorTest, AClearedBufferReadsZero)
{
    QBCompressor compressor;
    prepare (compressor, sampleRate, blockSize);
    // A loud block first, so that the zeros below must come from the silent block and not from
    // levels that were never set.
    processed (compressor, makeSine (300.0, sampleRate, blockSize, 0.5f, 2), blockSize);

    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    // JUCE marks a cleared buffer with a flag and can skip work on it; the levels must still be
    // brought up to date in that case.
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
        // Both get the same input and the same threshold and ratio, so their gains match sample
        // for sample and only the mix differs. The first has no DRY_WET and serves as the fully
        // wet reference.
        QBCompressor wet, blended;

        for (auto* compressor : { &wet, &blended })
            prepare (*compressor, sampleRate, blockSize);

        wet.updateParameters (makeSlot (effectCompressor, { { "THRESHOLD", "0.1" }, { "RATIO", "10" } }));
        blended.updateParameters (makeSlot (effectCompressor, { { "THRESHOLD", "0.1" }, { "RATIO", "10" }, { "DRY_WET", dryWet } }));

        const auto input = makeSine (441.0, sampleRate, (int) sampleRate / 2, 1.0f, 2);
        const auto compressed = processed (wet, input, blockSize);
        const auto mixed = processed (blended, input, blockSize);
        // The same limit the compressor is expected to apply: "-1" counts as 0, fully dry.
        const auto proportion = juce::jlimit (0.0f, 1.0f, juce::String (dryWet).getFloatValue());

        // Past the mixer's 50 ms glide from its initial full wet.
        for (int i = mixed.getNumSamples() - blockSize; i < mixed.getNumSamples(); ++i)
            EXPECT_NEAR (mixed.getSample (0, i), proportion * compressed.getSample (0, i) + (1.0f - proportion) * input.getSample (0, i), 1.0e-5f);
    }
}

TEST (QBCompressorTest, ResetForgetsTheGainReduction)
{
    QBCompressor compressor;
    prepare (compressor, sampleRate, blockSize);
    // With a release of 1000 ms, the 5 ms quiet block that follows is far too short for the gain
    // to recover.
    compressor.updateParameters (makeSlot (effectCompressor, { { "THRESHOLD", "0.1" }, { "RATIO", "20" }, { "RELEASE", "1000" } }));
    processed (compressor, makeSine (441.0, sampleRate, blockSize * 20, 1.0f, 2), blockSize);

    // A quiet block right after a loud passage is still held down by the slow release...
    const auto quiet = makeSine (441.0, sampleRate, blockSize, 0.05f, 2);
    const auto held = processed (compressor, quiet, blockSize);
    // The quiet sine peaks at 0.05 (-26 dB), under the -20 dB threshold, so any reduction is left
    // over from the loud passage. Staying under 0.04 means at least 1.9 dB of it remains.
    EXPECT_LT (held.getMagnitude (0, 0, blockSize), 0.04f);

    // ...but not after a reset.
    compressor.reset();
    const auto free = processed (compressor, quiet, blockSize);
    EXPECT_NEAR (free.getMagnitude (0, 0, blockSize), quiet.getMagnitude (0, 0, blockSize), 1.0e-6f);
}

} // namespace
