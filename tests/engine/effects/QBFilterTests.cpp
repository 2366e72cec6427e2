#include "engine/effects/QBFilter.h"

#include "EffectSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using namespace effectsignals;

/**
    The magnitude a state-variable filter of `shape` (0 low-pass, 1 band-pass, 2 high-pass)
    gives at `frequency`: the analogue prototype's, at the frequency the bilinear transform maps
    it to. At the cut-off every shape gives the resonance.
*/
double expectedMagnitude (int shape, double frequency, double cutoff, double resonance, double sampleRate)
{
    const auto pi = juce::MathConstants<double>::pi;
    const auto omega = std::tan (pi * frequency / sampleRate) / std::tan (pi * cutoff / sampleRate);
    const auto denominator = std::hypot (1.0 - omega * omega, omega / resonance);

    switch (shape)
    {
        case 1:     return omega / denominator;
        case 2:     return omega * omega / denominator;
        default:    return 1.0 / denominator;
    }
}

TEST (FilterTest, TypeSelectsTheShapeAndResonanceTheLevelAtTheCutoff)
{
    struct Case { const char* type; const char* resonance; int shape; };

    const Case cases[] {
        { "0", "1", 0 },   { "1", "1", 1 },   { "2", "1", 2 },
        { "3", "1", 0 },   { "-1", "1", 0 },  { "7", "1", 0 },   { "1.9", "1", 1 },
        { "0", "4", 0 },   { "2", "15", 2 },  { "1", "2.5", 1 },
    };

    constexpr double rate = 48000.0, cutoff = 1000.0;

    for (const auto& c : cases)
    {
        for (const auto frequency : { cutoff / 2.0, cutoff, cutoff * 2.0 })
        {
            SCOPED_TRACE (std::string ("TYPE ") + c.type + ", RESONANCE " + c.resonance + ", " + std::to_string (frequency) + " Hz");
            QBFilter filter;
            prepare (filter, rate, 256);
            filter.updateParameters (makeSlot (effectFilter, { { "TYPE", c.type }, { "FREQUENCY", "1000" }, { "RESONANCE", c.resonance } }));

            const auto expected = expectedMagnitude (c.shape, frequency, cutoff, juce::String (c.resonance).getDoubleValue(), rate);
            EXPECT_NEAR (gainAt (filter, frequency, rate), expected, 0.01 * expected);
        }
    }
}

TEST (FilterTest, AnElementWithoutValuesGivesLowPassAt15001HzAndResonance1)
{
    constexpr double rate = 48000.0;
    const auto noise = makeNoise ((int) rate, 3);

    QBFilter explicitDefaults, emptied, fresh;

    for (auto* filter : { &explicitDefaults, &emptied, &fresh })
        prepare (*filter, rate, 128);

    explicitDefaults.updateParameters (makeSlot (effectFilter, { { "TYPE", "0" }, { "FREQUENCY", "15001" }, { "RESONANCE", "1" } }));

    // Another setting first: the empty element must bring every value back, not just keep it.
    emptied.updateParameters (makeSlot (effectFilter, { { "TYPE", "2" }, { "FREQUENCY", "300" }, { "RESONANCE", "9" } }));
    auto elsewhere = makeNoise (4800, 4);
    processInBlocks (emptied, elsewhere, 128);
    emptied.updateParameters (makeSlot (effectFilter));

    auto a = noise, b = noise, c = noise;
    processInBlocks (explicitDefaults, a, 128);
    processInBlocks (emptied, b, 128);
    processInBlocks (fresh, c, 128);

    // Once the earlier setting's state has died away the three sound the same.
    EXPECT_LT (largestDifference (a, b, 4800, a.getNumSamples()), 1.0e-6f);
    EXPECT_TRUE (bitIdentical (a, c));
    EXPECT_NEAR (gainAt (explicitDefaults, 15001.0 / 2.0, rate), expectedMagnitude (0, 15001.0 / 2.0, 15001.0, 1.0, rate), 0.01);
}

TEST (FilterTest, DryWetChangesNothing)
{
    const auto noise = makeNoise (4096, 5);
    juce::AudioBuffer<float> reference;

    for (const auto* dryWet : { "", "0", "0.5", "1" })
    {
        SCOPED_TRACE (std::string ("DRY_WET \"") + dryWet + "\"");
        QBFilter filter;
        prepare (filter, 44100.0, 512);

        auto slot = makeSlot (effectFilter, { { "FREQUENCY", "800" }, { "RESONANCE", "3" } });

        if (*dryWet != 0)
            slot.setAttribute ("DRY_WET", dryWet);

        filter.updateParameters (slot);
        auto output = noise;
        processInBlocks (filter, output, 512);

        if (reference.getNumSamples() == 0)
            reference = output;
        else
            EXPECT_TRUE (bitIdentical (output, reference));
    }
}

/**
    The cut-off glides in equal ratios and the resonance in equal steps, both over floor(0.0005 x
    sample rate) samples and only at block edges. A model filter (the same framework filter)
    takes, for each block, the values the glides reach at its end, computed here from the
    start, target and elapsed samples; the effect must sound like it. Blocks at least as long as
    the glide jump at once.
*/
TEST (FilterTest, CutoffAndResonanceGlideAtBlockEdgesOverHalfAMillisecond)
{
    struct Case { double rate; int blockSize; float cutoff; float resonance; };

    const Case cases[] {
        { 44100.0, 1, 1000.0f, 1.0f },     { 44100.0, 4, 1000.0f, 1.0f },   { 44100.0, 7, 1000.0f, 6.0f },
        { 44100.0, 22, 1000.0f, 1.0f },    { 44100.0, 32, 1000.0f, 1.0f },  { 48000.0, 5, 200.0f, 12.0f },
        { 96000.0, 16, 4000.0f, 1.0f },    { 22050.0, 3, 1000.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rate " + std::to_string (c.rate) + ", block " + std::to_string (c.blockSize));
        const auto glide = (int) std::floor (c.rate * 0.0005);
        const auto startCutoff = std::min (15001.0, c.rate * 0.49);

        QBFilter filter;
        prepare (filter, c.rate, 4096);
        filter.updateParameters (makeSlot (effectFilter));

        juce::dsp::StateVariableTPTFilter<float> model;
        model.prepare ({ c.rate, 4096, 2 });
        model.setCutoffFrequency ((float) startCutoff);
        model.setResonance (1.0f);

        auto signal = makeNoise (2048, 6);
        auto expected = signal;
        const auto warmUp = 10 * c.blockSize;
        juce::MidiBuffer midi;

        for (int start = 0, block = 0; start < signal.getNumSamples(); start += c.blockSize, ++block)
        {
            const auto numSamples = std::min (c.blockSize, signal.getNumSamples() - start);

            if (start == warmUp)
                filter.updateParameters (makeSlot (effectFilter, { { "FREQUENCY", juce::String (c.cutoff) },
                                                                   { "RESONANCE", juce::String (c.resonance) } }));

            if (start >= warmUp)
            {
                const auto elapsed = std::min (start - warmUp + numSamples, glide);
                const auto progress = glide > 0 ? (double) elapsed / glide : 1.0;
                model.setCutoffFrequency ((float) (startCutoff * std::pow (c.cutoff / startCutoff, progress)));
                model.setResonance ((float) (1.0 + (c.resonance - 1.0) * progress));
            }

            juce::AudioBuffer<float> part (signal.getArrayOfWritePointers(), 2, start, numSamples);
            filter.processBlock (part, midi);

            juce::dsp::AudioBlock<float> modelBlock (expected.getArrayOfWritePointers(), 2, (size_t) start, (size_t) numSamples);
            model.process (juce::dsp::ProcessContextReplacing<float> (modelBlock));
        }

        EXPECT_LT (largestDifference (signal, expected, 0, signal.getNumSamples()), 2.0e-4f);
    }
}

/**
    Values the filter cannot run at are held where it stays stable: the cut-off between 20 Hz
    and 0.49 x the sample rate (15001 Hz lies above the Nyquist frequency at 22.05 kHz), the
    resonance at 0.01 or more; a value that reads as infinite or not a number takes the
    fallback. Each is compared with the value it is held at.
*/
TEST (FilterTest, UnplayableValuesAreHeldWhereTheFilterIsStable)
{
    struct Case { double rate; const char* id; const char* given; juce::String heldAt; };

    const Case cases[] {
        { 22050.0, "FREQUENCY", "15001", juce::String (22050.0 * 0.49) },
        { 32000.0, "FREQUENCY", "20000", juce::String (32000.0 * 0.49) },
        { 48000.0, "FREQUENCY", "0", "20" },
        { 48000.0, "FREQUENCY", "-300", "20" },
        { 48000.0, "FREQUENCY", "abc", "20" },
        { 48000.0, "FREQUENCY", "inf", "15001" },
        { 48000.0, "FREQUENCY", "nan", "15001" },
        { 48000.0, "RESONANCE", "0", "0.01" },
        { 48000.0, "RESONANCE", "-2", "0.01" },
        { 48000.0, "RESONANCE", "nan", "1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " " + c.given + " at " + std::to_string (c.rate));
        const auto noise = makeNoise (8192, 7);

        QBFilter given, held;
        prepare (given, c.rate, 512);
        prepare (held, c.rate, 512);
        given.updateParameters (makeSlot (effectFilter, { { "FREQUENCY", "1000" }, { c.id, c.given } }));
        held.updateParameters (makeSlot (effectFilter, { { "FREQUENCY", "1000" }, { c.id, c.heldAt } }));

        auto a = noise, b = noise;
        processInBlocks (given, a, 512);
        processInBlocks (held, b, 512);

        EXPECT_LT (largestDifference (a, b, 0, a.getNumSamples()), 1.0e-5f);
        EXPECT_LT (a.getMagnitude (0, a.getNumSamples()), 100.0f);
    }
}

} // namespace
