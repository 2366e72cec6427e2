#include "engine/effects/QBLoFi.h"

#include "EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{

using namespace effectsignals;

constexpr double rate = 48000.0;

/** A lo-fi effect prepared at `rate` for blocks of up to `blockSize`, holding `slot`'s values. */
void prepareWith (QBLoFi& lofi, const juce::XmlElement& slot, int blockSize = 512)
{
    lofi.updateParameters (slot);   // preparing takes the wet proportion at once
    prepare (lofi, rate, blockSize);
}

juce::XmlElement lofiSlot (std::initializer_list<std::pair<const char*, juce::String>> attributes)
{
    return makeSlot (effectLoFi, attributes);
}

TEST (LoFiTest, NoiseBelowMinus100DecibelsAddsNothingAndFullNoiseHasUnitVarianceInBothChannels)
{
    struct Case { const char* noise; double variance; };

    // "NOISE" n is 120 n - 120 dB: 0.1 is -108 dB, 0.5 is -60 dB.
    for (const auto& c : { Case { "0", 0.0 }, Case { "0.1", 0.0 }, Case { "0.16", 0.0 },
                           Case { "0.5", 1.0e-6 }, Case { "1", 1.0 }, Case { "7", 1.0 } })
    {
        SCOPED_TRACE (std::string ("NOISE ") + c.noise);
        QBLoFi lofi;
        prepareWith (lofi, lofiSlot ({ { "NOISE", c.noise }, { "BIT", "33" }, { "DRY_WET", "1" } }));

        juce::AudioBuffer<float> silence (2, 48000);
        silence.clear();
        processInBlocks (lofi, silence, 512);

        EXPECT_TRUE (std::memcmp (silence.getReadPointer (0), silence.getReadPointer (1), sizeof (float) * 48000) == 0);

        const auto measured = std::pow (rms (silence, 0, 0, 48000), 2.0);

        if (c.variance == 0.0)
            EXPECT_EQ (measured, 0.0);
        else
            EXPECT_NEAR (measured, c.variance, 0.03 * c.variance);
    }
}

TEST (LoFiTest, TheNoiseIsNewInEveryBlock)
{
    QBLoFi lofi;
    prepareWith (lofi, lofiSlot ({ { "NOISE", "1" }, { "BIT", "33" }, { "DRY_WET", "1" } }), 256);

    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    processInBlocks (lofi, silence, 256);

    EXPECT_NE (std::memcmp (silence.getReadPointer (0), silence.getReadPointer (0, 256), sizeof (float) * 256), 0);
}

/** "BIT" cuts toward zero to multiples of 1 / "BIT"; "RATE" holds the first sample of each
    group of that many, counted from every block's start; "BIT" 33 switches both off. */
TEST (LoFiTest, BitCutsTowardZeroAndRateHoldsGroupsFromTheBlockStart)
{
    struct Case { const char* bit; const char* rateText; int step; int hold; };

    const Case cases[] {
        { "33", "4", 0, 1 },   { "32", "1", 32, 1 },   { "1", "1", 1, 1 },    { "4", "3", 4, 3 },
        { "32", "4", 32, 4 },  { "16", "3.9", 16, 3 }, { "0", "1", 1, 1 },    { "-7", "2", 1, 2 },
        { "8", "0", 8, 1 },    { "8", "-3", 8, 1 },
    };

    constexpr int blockSize = 37;   // groups that do not divide the block show the restart

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("BIT ") + c.bit + ", RATE " + c.rateText);
        QBLoFi lofi;
        prepareWith (lofi, lofiSlot ({ { "BIT", c.bit }, { "RATE", c.rateText }, { "DRY_WET", "1" } }), blockSize);

        const auto input = makeSine (331.0, rate, 20 * blockSize, 1.5f);
        auto output = input;
        processInBlocks (lofi, output, blockSize);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const auto groupStart = i - (i % blockSize) % c.hold;
                auto expected = input.getSample (ch, groupStart);

                if (c.step > 0)
                    expected -= std::fmod (expected, 1.0f / (float) c.step);

                ASSERT_EQ (output.getSample (ch, i), expected) << "channel " << ch << ", sample " << i;
            }
    }
}

TEST (LoFiTest, TheWetProportionIsAHalfUnlessTheElementGivesOne)
{
    struct Case { const char* dryWet; float wet; };

    for (const auto& c : { Case { nullptr, 0.5f }, Case { "inf", 0.5f }, Case { "0", 0.0f }, Case { "0.25", 0.25f },
                           Case { "1", 1.0f }, Case { "2", 1.0f }, Case { "-1", 0.0f } })
    {
        SCOPED_TRACE (std::string ("DRY_WET ") + (c.dryWet != nullptr ? c.dryWet : "missing"));
        auto slot = lofiSlot ({ { "BIT", "1" }, { "RATE", "1" } });

        if (c.dryWet != nullptr)
            slot.setAttribute ("DRY_WET", c.dryWet);

        QBLoFi lofi;
        prepareWith (lofi, slot);

        // A constant of 0.75 cuts to 0 at "BIT" 1: what is left is the dry part.
        juce::AudioBuffer<float> constant (2, 1024);

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (constant.getWritePointer (ch), 0.75f, 1024);

        processInBlocks (lofi, constant, 512);
        EXPECT_NEAR (constant.getSample (1, 1023), 0.75f * (1.0f - c.wet), 1.0e-6f);
    }
}

TEST (LoFiTest, ANewWetProportionGlidesInsteadOfJumping)
{
    QBLoFi lofi;
    prepareWith (lofi, lofiSlot ({ { "BIT", "1" }, { "DRY_WET", "0" } }));
    lofi.updateParameters (lofiSlot ({ { "BIT", "1" }, { "DRY_WET", "1" } }));

    juce::AudioBuffer<float> constant (2, 512);

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (constant.getWritePointer (ch), 0.75f, 512);

    processInBlocks (lofi, constant, 512);

    // The mixer's own 50 ms glide: after 512 samples at 48 kHz the dry part is still mostly there.
    EXPECT_GT (constant.getSample (0, 0), 0.74f);
    EXPECT_GT (constant.getSample (0, 511), 0.5f);
    EXPECT_LT (constant.getSample (0, 511), 0.75f);
}

} // namespace
