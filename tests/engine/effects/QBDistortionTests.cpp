#include "engine/effects/QBDistortion.h"

#include "EffectSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace effectsignals;

constexpr double rate = 48000.0;
constexpr int blockSize = 64;

/** The shaping curve, without the dither: what the effect does to one sample at a drive. */
double shapeModel (double x, float drive)
{
    constexpr double h = 1.57079633;
    const auto density = (double) drive * 5.0 - 1.0;
    const auto squared = density * std::abs (density);
    auto blend = std::abs (density);

    while (blend > 1.0)
        blend -= 1.0;

    for (auto remaining = squared; remaining > 1.0; remaining -= 1.0)
        x = (x > 0.0 ? 1.0 : -1.0) * std::sin (std::min (std::abs (x) * h, h));

    auto curve = std::min (std::abs (x) * h, h);
    curve = squared > 0.0 ? std::sin (curve) : 1.0 - std::cos (curve);
    x = x > 0.0 ? x * (1.0 - blend) + curve * blend : x * (1.0 - blend) - curve * blend;

    const auto trim = (float) (1.0 - 0.65 * (double) drive);
    return trim < 1.0f ? x * trim : x;
}

/** The output trim at a drive, as the effect keeps it. */
double trimAt (float drive)
{
    return (float) (1.0 - 0.65 * (double) drive);
}

/** A distortion at rate, with the element's wet proportion in place and its drive glided to. */
void settle (QBDistortion& distortion, const juce::XmlElement& slot, int block = blockSize)
{
    distortion.updateParameters (slot);   // preparing takes the wet proportion at once
    prepare (distortion, rate, block);
    distortion.updateParameters (slot);   // and starts the drive from its default: glide there

    juce::AudioBuffer<float> warmUp (2, 64 * block);
    warmUp.clear();
    processInBlocks (distortion, warmUp, block);
}

/**
    The deviations of `output` from `trim x input`, each in units of 2^e, where e is the larger of
    the binary exponents (frexp's) of this expected sample and the one before: each sample carries
    its own dither minus the one before, each at its own sample's exponent.
*/
std::vector<double> deviationsInDitherUnits (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, double trim)
{
    std::vector<double> deviations;

    for (int c = 0; c < 2; ++c)
    {
        int previousExponent = -1000;

        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const auto expected = trim * input.getSample (c, i);
            int exponent = 0;
            std::frexp ((float) expected, &exponent);

            if (expected != 0.0)
                deviations.push_back ((output.getSample (c, i) - expected) / std::ldexp (1.0, std::max (exponent, previousExponent)));

            previousExponent = exponent;
        }
    }

    return deviations;
}

TEST (DistortionTest, TheDriveSetsTheShapingCurveAndTheOutputTrim)
{
    struct Case { const char* drive; double peak; };

    // Drive 1: density 4, fifteen folds, trim 0.35; drive 0.2: clean, trim 0.87.
    const Case cases[] {
        { "0", -1.0 },  { "0.1", -1.0 }, { "0.2", 0.87 * 0.9 }, { "0.3", -1.0 }, { "0.4", -1.0 },
        { "0.5", -1.0 }, { "0.7", -1.0 }, { "0.85", -1.0 },      { "1.0", 0.35 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("DRIVE ") + c.drive);
        const auto drive = juce::String (c.drive).getFloatValue();

        QBDistortion distortion;
        settle (distortion, makeSlot (effectDistortion, { { "DRIVE", c.drive }, { "DRY_WET", "1" } }));

        const auto input = makeSine (110.0, rate, 4800, 0.9f);
        auto output = input;
        processInBlocks (distortion, output, blockSize);

        double largestError = 0.0, peak = 0.0;

        for (int c2 = 0; c2 < 2; ++c2)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                largestError = std::max (largestError, std::abs (output.getSample (c2, i) - shapeModel (input.getSample (c2, i), drive)));
                peak = std::max (peak, (double) std::abs (output.getSample (c2, i)));
            }

        EXPECT_LT (largestError, 2.5e-7);

        if (c.peak > 0.0)
            EXPECT_NEAR (peak, c.peak, 1.0e-4);
    }
}

/**
    At drive 0.2 the shaper is clean: out = 0.87 x in, plus a dither that stays one 15-bit step
    below each sample's float precision (a generator of 31 bits would make it 65536 times
    louder) and is there: it spreads the deviations beyond what rounding alone would.
*/
TEST (DistortionTest, AtDrive0Point2TheOutputIsTheTrimmedInputPlusA15BitDither)
{
    QBDistortion distortion;
    settle (distortion, makeSlot (effectDistortion, { { "DRIVE", "0.2" }, { "DRY_WET", "1" } }));

    const auto input = makeNoise (48000, 21, 0.9f);
    auto output = input;
    processInBlocks (distortion, output, blockSize);

    const auto deviations = deviationsInDitherUnits (input, output, trimAt (0.2f));
    double largest = 0.0, sumOfSquares = 0.0;

    for (const auto d : deviations)
    {
        largest = std::max (largest, std::abs (d));
        sumOfSquares += d * d;
    }

    const auto spread = std::sqrt (sumOfSquares / (double) deviations.size());

    // The dither's step: 32767 / 2.5352238292040035e30 x 2^62, twice for the difference of two,
    // plus half a float step for rounding the sum.
    EXPECT_LT (largest, 2.0 * 5.96e-8 + 3.0e-8);
    EXPECT_GT (spread, 2.2e-8);
}

TEST (DistortionTest, DigitalSilenceComesOutNear1eMinus16NotAsZeros)
{
    QBDistortion distortion;
    settle (distortion, makeSlot (effectDistortion, { { "DRIVE", "0.2" }, { "DRY_WET", "1" } }));

    juce::AudioBuffer<float> silence (2, 9600);
    silence.clear();
    processInBlocks (distortion, silence, blockSize);

    std::vector<float> magnitudes;
    int zeros = 0;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < silence.getNumSamples(); ++i)
        {
            magnitudes.push_back (std::abs (silence.getSample (c, i)));
            zeros += silence.getSample (c, i) == 0.0f ? 1 : 0;
        }

    std::sort (magnitudes.begin(), magnitudes.end());
    const auto median = magnitudes[magnitudes.size() / 2];

    EXPECT_GT (median, 1.0e-17f);
    EXPECT_LT (median, 1.0e-14f);
    EXPECT_LT (magnitudes.back(), 1.0e-6f);   // below -120 dB
    EXPECT_LT (zeros, (int) magnitudes.size() / 100);
}

/** The drive takes one step per block: a change completes after floor(0.0005 x rate) blocks. */
TEST (DistortionTest, ADriveChangeCompletesAfterAsManyBlocksAsTheGlideHasSamples)
{
    struct Case { double rate; int blockSize; };

    for (const auto& c : { Case { 44100.0, 8 }, Case { 44100.0, 512 }, Case { 48000.0, 32 }, Case { 96000.0, 16 } })
    {
        SCOPED_TRACE ("rate " + std::to_string (c.rate) + ", block " + std::to_string (c.blockSize));
        const auto glide = (int) std::floor (c.rate * 0.0005);

        QBDistortion distortion;
        distortion.updateParameters (makeSlot (effectDistortion, { { "DRY_WET", "1" } }));
        prepare (distortion, c.rate, c.blockSize);
        distortion.updateParameters (makeSlot (effectDistortion, { { "DRIVE", "0.2" }, { "DRY_WET", "1" } }));

        const auto input = makeSine (220.0, c.rate, (glide + 4) * c.blockSize, 0.5f);
        auto output = input;
        int firstCleanBlock = -1;
        juce::MidiBuffer midi;

        for (int block = 0; block < glide + 4; ++block)
        {
            const auto start = block * c.blockSize;
            juce::AudioBuffer<float> part (output.getArrayOfWritePointers(), 2, start, c.blockSize);
            distortion.processBlock (part, midi);

            float largest = 0.0f;

            for (int i = start; i < start + c.blockSize; ++i)
                largest = std::max (largest, std::abs (output.getSample (0, i) - (float) trimAt (0.2f) * input.getSample (0, i)));

            if (largest < 1.0e-6f && firstCleanBlock < 0)
                firstCleanBlock = block;
        }

        EXPECT_EQ (firstCleanBlock, glide - 1);   // the glide's last step is the block's own
    }
}

TEST (DistortionTest, TheWetProportionIs0Point15UnlessTheElementGivesOne)
{
    struct Case { const char* dryWet; double gain; };

    const auto wetGain = trimAt (0.2f);
    const Case cases[] {
        { nullptr, 0.85 + 0.15 * wetGain }, { "nan", 0.85 + 0.15 * wetGain }, { "0", 1.0 },
        { "0.5", 0.5 + 0.5 * wetGain },     { "1", wetGain },                  { "3", wetGain },
        { "-2", 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("DRY_WET ") + (c.dryWet != nullptr ? c.dryWet : "missing"));
        auto slot = makeSlot (effectDistortion, { { "DRIVE", "0.2" } });

        if (c.dryWet != nullptr)
            slot.setAttribute ("DRY_WET", c.dryWet);

        QBDistortion distortion;
        settle (distortion, slot);
        EXPECT_NEAR (gainAt (distortion, 440.0, rate, blockSize), c.gain, 1.0e-5);
    }
}

/** A drive beyond 0 to 1 (damaged state) is held at the nearer end instead of folding for ever. */
TEST (DistortionTest, ADriveOutsideItsRangeActsAsTheNearerEnd)
{
    struct Case { const char* given; const char* heldAt; };

    for (const auto& c : { Case { "1000", "1" }, Case { "1e30", "1" }, Case { "-5", "0" }, Case { "inf", "0.7" } })
    {
        SCOPED_TRACE (std::string ("DRIVE ") + c.given);
        QBDistortion given, held;
        settle (given, makeSlot (effectDistortion, { { "DRIVE", c.given }, { "DRY_WET", "1" } }));
        settle (held, makeSlot (effectDistortion, { { "DRIVE", c.heldAt }, { "DRY_WET", "1" } }));

        auto a = makeNoise (4096, 22), b = a;
        processInBlocks (given, a, blockSize);
        processInBlocks (held, b, blockSize);
        EXPECT_TRUE (bitIdentical (a, b));
    }
}

} // namespace
