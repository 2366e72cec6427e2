/*
 * Runs generated noise and sines through an equaliser of three bell filters and compares the
 * result with known gains, with a second equaliser or with a model filter. Settings arrive as text
 * attributes of a slot element, gains as factors and centres in Hz, and an attribute left out
 * gives its band the default. In most tests the equaliser is prepared first and then updated, so
 * its values glide from the defaults; the glide test updates first, to start from settled values.
 */
#include "engine/effects/QB3BandEQ.h"

#include "EffectSignals.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace effectsignals;

// As a factor this is 10^(24 / 20); its reciprocal, 0.0630957, is -24 dB, the lower limit.
constexpr auto maximumGain = 15.848932;   // +24 dB

TEST (ThreeBandEQTest, UnityGainsLeaveTheSignalUnchanged)
{
    // At 22050 Hz a centre of 20000 Hz lies above half the rate, so this rate also covers a band
    // whose centre has to be held down.
    for (const auto rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        // Centres in the order high, middle, low, so index 2 is the low band.
        for (const auto& frequencies : { std::array<const char*, 3> { "20000", "2000", "200" },
                                         std::array<const char*, 3> { "6000", "600", "20" } })
        {
            SCOPED_TRACE ("rate " + std::to_string (rate) + ", low band at " + frequencies[2]);
            QB3BandEQ eq;
            prepare (eq, rate, 256);
            eq.updateParameters (makeSlot (effectEQ, { { "HIGH_GAIN", "1" }, { "MID_GAIN", "1.0" }, { "LOW_GAIN", "1" },
                                                       { "FREQUENCY_1", frequencies[0] }, { "FREQUENCY_2", frequencies[1] },
                                                       { "FREQUENCY_3", frequencies[2] } }));

            // Noise covers the whole spectrum, so a band that was not flat would show wherever its
            // centre lay. The tolerance leaves room for float rounding in the filters.
            const auto input = makeNoise (8192, 11);
            auto output = input;
            processInBlocks (eq, output, 256);
            EXPECT_LT (largestDifference (input, output, 0, input.getNumSamples()), 1.0e-6f);
        }
    }
}

/** At a band's centre its bell gives exactly its gain, held within -24 dB and +24 dB. */
TEST (ThreeBandEQTest, EachBandAppliesItsGainAtItsCentreWithinPlusMinus24Decibels)
{
    struct Case { const char* gainId; const char* frequencyId; double centre; const char* gain; double expected; };

    // Gains are factors, not decibels: 100 is held at 15.85, while 0 and -3 both end at 0.063. The
    // text nan gives 1, not a limit. Each case sets one band, so the other two must add nothing at
    // its centre.
    const Case cases[] {
        { "HIGH_GAIN", "FREQUENCY_1", 10000.0, "2",   2.0 },
        { "HIGH_GAIN", "FREQUENCY_1", 10000.0, "100", maximumGain },
        { "MID_GAIN",  "FREQUENCY_2", 2000.0,  "0",   1.0 / maximumGain },
        { "MID_GAIN",  "FREQUENCY_2", 2000.0,  "0.25", 0.25 },
        { "MID_GAIN",  "FREQUENCY_2", 2000.0,  "-3",  1.0 / maximumGain },
        { "LOW_GAIN",  "FREQUENCY_3", 200.0,   "100", maximumGain },
        { "LOW_GAIN",  "FREQUENCY_3", 200.0,   "0.0630957", 0.0630957 },
        { "LOW_GAIN",  "FREQUENCY_3", 200.0,   "nan", 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.gainId) + " " + c.gain);
        QB3BandEQ eq;
        prepare (eq, 48000.0, 256);
        eq.updateParameters (makeSlot (effectEQ, { { c.gainId, c.gain }, { c.frequencyId, juce::String (c.centre) } }));
        // Half a percent of the expected gain is as strict for a cut as for a boost: 0.079 either
        // way at 15.85, 0.0003 at 0.063.
        EXPECT_NEAR (gainAt (eq, c.centre, 48000.0), c.expected, 0.005 * c.expected);
    }
}

/**
    Frequencies are held between 20 Hz and 20 kHz, and below 0.49 x the sample rate, where a
    bell stays stable; an element without a frequency gives the band its default. Each case
    must sound exactly like the value it is held at.
*/
TEST (ThreeBandEQTest, FrequenciesAreHeldWithinTheirLimitsAndMissingOnesTakeTheDefaults)
{
    struct Case { double rate; const char* gainId; const char* frequencyId; const char* given; juce::String heldAt; };

    // The rate's limit counts once 0.49 x rate falls below 20 kHz: 44100 gives 21609, so 20000
    // stays, but 32000 gives 15680 and 22050 gives 10804.5. An infinite value gets the default of
    // 200, not the upper limit.
    const Case cases[] {
        { 48000.0, "LOW_GAIN",  "FREQUENCY_3", "5",     "20" },
        { 48000.0, "HIGH_GAIN", "FREQUENCY_1", "30000", "20000" },
        { 48000.0, "MID_GAIN",  "FREQUENCY_2", "-100",  "20" },
        { 44100.0, "HIGH_GAIN", "FREQUENCY_1", "20000", "20000" },
        { 32000.0, "HIGH_GAIN", "FREQUENCY_1", "20000", juce::String (32000.0 * 0.49) },
        { 22050.0, "HIGH_GAIN", "FREQUENCY_1", "20000", juce::String (22050.0 * 0.49) },
        { 22050.0, "MID_GAIN",  "FREQUENCY_2", "15000", juce::String (22050.0 * 0.49) },
        { 48000.0, "HIGH_GAIN", "FREQUENCY_1", nullptr, "20000" },
        { 48000.0, "MID_GAIN",  "FREQUENCY_2", nullptr, "2000" },
        { 48000.0, "LOW_GAIN",  "FREQUENCY_3", nullptr, "200" },
        { 48000.0, "LOW_GAIN",  "FREQUENCY_3", "inf",   "200" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.frequencyId) + " " + (c.given != nullptr ? c.given : "missing") + " at " + std::to_string (c.rate));
        const auto noise = makeNoise (8192, 12);

        // Both are prepared and updated in the same order, so they glide alike from the same start
        // and can be compared bit for bit.
        QB3BandEQ given, held;
        prepare (given, c.rate, 256);
        prepare (held, c.rate, 256);

        // A gain of 6 makes the centre audible; at 1 the bell would be flat wherever it stood and
        // any two centres would match.
        auto givenSlot = makeSlot (effectEQ, { { c.gainId, "6" } });

        if (c.given != nullptr)
            givenSlot.setAttribute (c.frequencyId, c.given);

        given.updateParameters (givenSlot);
        held.updateParameters (makeSlot (effectEQ, { { c.gainId, "6" }, { c.frequencyId, c.heldAt } }));

        auto a = noise, b = noise;
        processInBlocks (given, a, 256);
        processInBlocks (held, b, 256);
        EXPECT_TRUE (bitIdentical (a, b));
        // Two filters that ran away in the same way could still match, so the level is bounded
        // too, well above noise of 0.5 raised by 6.
        EXPECT_LT (a.getMagnitude (0, a.getNumSamples()), 20.0f);
    }
}

/** Q 0.01 makes a bell many octaves wide: a high band of 2 centred at 20 kHz still lifts 1 kHz. */
TEST (ThreeBandEQTest, AHighBandAt20KilohertzLiftsTheMiddleOfTheSpectrum)
{
    // At its centre a gain of 2 is 6.02 dB; these are the decibels that remain far below it.
    struct Case { double frequency; double decibels; };

    for (const auto& c : { Case { 1000.0, 3.15 }, Case { 5000.0, 5.81 }, Case { 100.0, 0.07 } })
    {
        SCOPED_TRACE (std::to_string (c.frequency) + " Hz");
        QB3BandEQ eq;
        prepare (eq, 44100.0, 256);
        eq.updateParameters (makeSlot (effectEQ, { { "HIGH_GAIN", "2.0" }, { "FREQUENCY_1", "20000" } }));
        EXPECT_NEAR (toDecibels (gainAt (eq, c.frequency, 44100.0)), c.decibels, 0.05);
    }
}

/**
    Gains and frequencies glide in equal steps over floor(0.0005 x sample rate) samples, taken at
    block edges. A model (the framework's peak filter, fed for each block the values the glides
    reach at its end) must sound like the equaliser; blocks at least as long as the glide jump.
*/
TEST (ThreeBandEQTest, GainsAndFrequenciesGlideAtBlockEdgesOverHalfAMillisecond)
{
    // The glide lasts 22 samples at 44100 and 24 at 48000. Blocks of 1, 6 and 5 split it into
    // steps; a block of 64 covers it whole.
    struct Case { double rate; int blockSize; };

    for (const auto& c : { Case { 44100.0, 1 }, Case { 44100.0, 6 }, Case { 48000.0, 5 }, Case { 48000.0, 64 } })
    {
        SCOPED_TRACE ("rate " + std::to_string (c.rate) + ", block " + std::to_string (c.blockSize));
        const auto glide = (int) std::floor (c.rate * 0.0005);

        // Set before preparing, which leaves every glide at its target.
        QB3BandEQ eq;
        eq.updateParameters (makeSlot (effectEQ, { { "MID_GAIN", "0.5" }, { "FREQUENCY_2", "1000" } }));
        prepare (eq, c.rate, 256);

        using Filter = juce::dsp::IIR::Filter<float>;
        // The duplicator runs one filter per channel on shared coefficients. Assigning through the
        // state pointer changes these in place and keeps the filters' memory between blocks.
        juce::dsp::ProcessorDuplicator<Filter, juce::dsp::IIR::Coefficients<float>> model;
        model.prepare ({ c.rate, 256, 2 });

        const auto setModel = [&] (double gain, double frequency)
        {
            *model.state = juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (c.rate, (float) frequency, 0.01f, (float) gain);
        };

        auto signal = makeNoise (4096, 13);
        auto expected = signal;
        // A whole number of blocks, so that one block starts exactly at the change.
        const auto change = 20 * c.blockSize;
        juce::MidiBuffer midi;

        for (int start = 0; start < signal.getNumSamples(); start += c.blockSize)
        {
            const auto numSamples = std::min (c.blockSize, signal.getNumSamples() - start);

            if (start == change)
                eq.updateParameters (makeSlot (effectEQ, { { "MID_GAIN", "4" }, { "FREQUENCY_2", "3000" } }));

            // The update comes before the block, so the block already uses the values at its own
            // end. With blocks of 6 at 44100, the first after the change is 6/22 along: gain 1.45
            // at 1545 Hz. The fourth would reach 24/22 and is held at 1.
            const auto progress = start < change ? 0.0 : std::min (1.0, (double) (start - change + numSamples) / glide);
            setModel (0.5 + 3.5 * progress, 1000.0 + 2000.0 * progress);

            juce::AudioBuffer<float> part (signal.getArrayOfWritePointers(), 2, start, numSamples);
            eq.processBlock (part, midi);

            juce::dsp::AudioBlock<float> modelBlock (expected.getArrayOfWritePointers(), 2, (size_t) start, (size_t) numSamples);
            model.process (juce::dsp::ProcessContextReplacing<float> (modelBlock));
        }

        EXPECT_LT (largestDifference (signal, expected, 0, signal.getNumSamples()), 1.0e-4f);
    }
}

} // namespace
