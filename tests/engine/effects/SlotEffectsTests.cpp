// Properties that the filter, the equaliser, the distortion, the lo-fi effect, the chorus and the
// phaser share: an element
// of another type leaves them alone, a new one sounds like its defaults, every rate, block length
// and setting gives finite, normal samples without allocating, and a chain runs them with their
// stored values.

#include "engine/effects/QB3BandEQ.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/effects/QBChorus.h"
#include "engine/effects/QBDistortion.h"
#include "engine/effects/QBFilter.h"
#include "engine/effects/QBLoFi.h"
#include "engine/effects/QBPhaser.h"

#include "EffectSignals.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace effectsignals;
using Attributes = std::vector<std::pair<const char*, juce::String>>;

struct EffectKind
{
    const char* name;
    int type;
    std::function<std::unique_ptr<QBProcessorBase>()> make;
    std::vector<Attributes> settings;   // the defaults (empty), then the ends of the ranges
};

/** Noise-free settings only for the lo-fi effect: its noise is new in every run. */
const std::vector<EffectKind>& effectKinds()
{
    static const std::vector<EffectKind> kinds {
        { "FILTER", effectFilter, [] { return std::make_unique<QBFilter>(); },
          { {},
            { { "FREQUENCY", "50" }, { "RESONANCE", "15" }, { "TYPE", "1" } },
            { { "FREQUENCY", "15001" }, { "RESONANCE", "15" }, { "TYPE", "0" } },
            { { "FREQUENCY", "50" }, { "RESONANCE", "1" }, { "TYPE", "2" } } } },
        { "EQ", effectEQ, [] { return std::make_unique<QB3BandEQ>(); },
          { {},
            { { "HIGH_GAIN", "1.9952623" }, { "MID_GAIN", "1.9952623" }, { "LOW_GAIN", "1.9952623" },
              { "FREQUENCY_1", "20000" }, { "FREQUENCY_2", "6000" }, { "FREQUENCY_3", "600" } },
            { { "HIGH_GAIN", "0.0630957" }, { "MID_GAIN", "0.0630957" }, { "LOW_GAIN", "0.0630957" },
              { "FREQUENCY_1", "6000" }, { "FREQUENCY_2", "600" }, { "FREQUENCY_3", "20" } },
            { { "HIGH_GAIN", "100" }, { "MID_GAIN", "100" }, { "LOW_GAIN", "100" } } } },
        { "DISTORTION", effectDistortion, [] { return std::make_unique<QBDistortion>(); },
          { {},
            { { "DRIVE", "0" }, { "DRY_WET", "1" } },
            { { "DRIVE", "1" }, { "DRY_WET", "1" } } } },
        { "LOFI", effectLoFi, [] { return std::make_unique<QBLoFi>(); },
          { {},
            { { "NOISE", "1" }, { "BIT", "1" }, { "RATE", "4" }, { "DRY_WET", "1" } },
            { { "NOISE", "0" }, { "BIT", "33" }, { "RATE", "1" }, { "DRY_WET", "0" } } } },
        { "CHORUS", effectChorus, [] { return std::make_unique<QBChorus>(); },
          { {},
            { { "RATE", "99" }, { "DEPTH", "1" }, { "DRY_WET", "1" } },
            { { "RATE", "0.1" }, { "DEPTH", "0" }, { "DRY_WET", "0" } } } },
        { "PHASER", effectPhaser, [] { return std::make_unique<QBPhaser>(); },
          { {},
            { { "RATE", "99" }, { "DEPTH", "1" }, { "FREQUENCY", "99" }, { "FEEDBACK", "1" }, { "MIX", "1" }, { "DRY_WET", "1" } },
            { { "RATE", "0.1" }, { "DEPTH", "0" }, { "FREQUENCY", "1" }, { "FEEDBACK", "-1" }, { "MIX", "0" }, { "DRY_WET", "0" } } } },
    };

    return kinds;
}

juce::XmlElement slotOf (int type, const Attributes& attributes)
{
    auto slot = makeSlot (type);

    for (const auto& [id, value] : attributes)
        slot.setAttribute (id, value);

    return slot;
}

/** A sine with noise on it, the shape of what a layer plays. */
juce::AudioBuffer<float> playedSignal (double sampleRate, int numSamples, juce::int64 seed)
{
    auto signal = makeSine (187.0, sampleRate, numSamples, 0.6f);
    const auto noise = makeNoise (numSamples, seed, 0.3f);

    for (int c = 0; c < 2; ++c)
        signal.addFrom (c, 0, noise, c, 0, numSamples);

    return signal;
}

TEST (SlotEffectsTest, AnElementOfAnotherTypeLeavesEachEffectUnchanged)
{
    // Every parameter id any effect reads, at values far from every default.
    const Attributes everything {
        { "FREQUENCY", "60" },  { "RESONANCE", "12" }, { "TYPE", "2" },      { "DRY_WET", "0.3" },
        { "HIGH_GAIN", "9" },   { "MID_GAIN", "0.1" }, { "LOW_GAIN", "5" },  { "FREQUENCY_1", "7000" },
        { "FREQUENCY_2", "900" }, { "FREQUENCY_3", "90" }, { "DRIVE", "1" }, { "NOISE", "1" },
        { "BIT", "2" },         { "RATE", "4" },
    };

    for (const auto& kind : effectKinds())
    {
        SCOPED_TRACE (kind.name);
        auto touched = kind.make(), untouched = kind.make();

        for (auto* effect : { touched.get(), untouched.get() })
        {
            prepare (*effect, 48000.0, 256);
            effect->updateParameters (slotOf (kind.type, kind.settings[1]));
        }

        for (int other = 0; other <= numEffectTypes; ++other)
            if (other != kind.type)
                touched->updateParameters (slotOf (other, everything));

        auto noTypeAtAll = slotOf (kind.type, everything);
        noTypeAtAll.removeAttribute ("type");
        touched->updateParameters (noTypeAtAll);

        // The lo-fi's noise differs in every run: compare it without.
        if (kind.type == effectLoFi)
            for (auto* effect : { touched.get(), untouched.get() })
                effect->updateParameters (slotOf (kind.type, kind.settings[2]));

        auto a = playedSignal (48000.0, 4096, 31), b = a;
        processInBlocks (*touched, a, 256);
        processInBlocks (*untouched, b, 256);
        EXPECT_TRUE (bitIdentical (a, b));
    }
}

TEST (SlotEffectsTest, ANewEffectSoundsAsAnEmptyElementOfItsTypeSetsIt)
{
    for (const auto& kind : effectKinds())
    {
        SCOPED_TRACE (kind.name);
        auto fresh = kind.make(), emptied = kind.make();

        // The emptied one had other values before the empty element brought the defaults back;
        // both go in before preparing, which takes a new wet proportion at once.
        emptied->updateParameters (slotOf (kind.type, kind.settings.back()));
        emptied->updateParameters (makeSlot (kind.type));
        prepare (*fresh, 44100.0, 128);
        prepare (*emptied, 44100.0, 128);

        auto a = playedSignal (44100.0, 2048, 32), b = a;
        processInBlocks (*fresh, a, 128);
        processInBlocks (*emptied, b, 128);
        EXPECT_TRUE (bitIdentical (a, b));
    }
}

/**
    Every effect at every rate the instrument meets, in blocks of 1 to 4096 samples whose length
    keeps changing, at its defaults and at the ends of its ranges, with its element applied again
    between blocks as modulation does and now and then taken at once as a load takes it: no
    sample is infinite, not a number or subnormal, also
    while the effects ring out into silence, and no block after the first allocates. The test
    itself switches no denormal protection on.
*/
TEST (SlotEffectsTest, EveryRateBlockLengthAndSettingGivesFiniteNormalSamplesWithoutAllocating)
{
    const int blockSizes[] { 1, 4096, 2, 3, 7, 31, 32, 64, 127, 128, 480, 512, 1000, 1024, 4095 };
    int totalLength = 0;

    for (const auto size : blockSizes)
        totalLength += size;

    for (const auto& kind : effectKinds())
    {
        for (size_t setting = 0; setting < kind.settings.size(); ++setting)
        {
            for (const auto rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
            {
                SCOPED_TRACE (std::string (kind.name) + ", setting " + std::to_string (setting) + ", rate " + std::to_string (rate));
                auto effect = kind.make();
                const auto slot = slotOf (kind.type, kind.settings[setting]);
                effect->updateParameters (slot);
                prepare (*effect, rate, 4096);
                effect->updateParameters (slot);

                auto signal = playedSignal (rate, 2 * totalLength, 33);

                // The second half is silence: what the effect leaves ringing must decay cleanly.
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::clear (signal.getWritePointer (c, totalLength), totalLength);

                juce::MidiBuffer midi;
                std::size_t allocations = 0;
                int start = 0;

                for (int pass = 0; pass < 2; ++pass)
                {
                    for (size_t b = 0; b < std::size (blockSizes); ++b)
                    {
                        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, blockSizes[b]);
                        start += blockSizes[b];

                        if (pass == 0 && b == 0)
                        {
                            effect->processBlock (block, midi);
                            continue;
                        }

                        const ScopedAllocationCounter counter;

                        if (b % 3 == 0)
                            effect->updateParameters (slot);

                        // As a load asks: the block stands at the values at once.
                        if (b % 5 == 0)
                            effect->jumpToNewValues();

                        effect->processBlock (block, midi);
                        allocations += counter.count();
                    }
                }

                EXPECT_EQ (allocations, 0u);

                int unfit = 0;

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < signal.getNumSamples(); ++i)
                    {
                        const auto kindOfNumber = std::fpclassify (signal.getSample (c, i));
                        unfit += (kindOfNumber == FP_NAN || kindOfNumber == FP_INFINITE || kindOfNumber == FP_SUBNORMAL) ? 1 : 0;
                    }

                EXPECT_EQ (unfit, 0);
            }
        }
    }
}

TEST (SlotEffectsTest, ResetSilencesWhatTheFilterAndTheEqualiserLeaveRinging)
{
    const std::pair<const EffectKind*, Attributes> cases[] {
        { &effectKinds()[0], { { "FREQUENCY", "200" }, { "RESONANCE", "10" } } },
        { &effectKinds()[1], { { "LOW_GAIN", "8" }, { "FREQUENCY_3", "50" } } },
    };

    for (const auto& [kind, ringing] : cases)
    {
        SCOPED_TRACE (kind->name);
        auto effect = kind->make();
        prepare (*effect, 48000.0, 256);
        effect->updateParameters (slotOf (kind->type, ringing));

        auto loud = makeNoise (2048, 35);
        processInBlocks (*effect, loud, 256);
        effect->reset();

        juce::AudioBuffer<float> silence (2, 256);
        silence.clear();
        processInBlocks (*effect, silence, 256);
        EXPECT_EQ (silence.getMagnitude (0, 256), 0.0f);
    }
}

TEST (SlotEffectsTest, AMonoEffectProcessesItsOneChannelAsAStereoOneDoesItsFirst)
{
    for (const auto& kind : effectKinds())
    {
        SCOPED_TRACE (kind.name);
        auto mono = kind.make(), stereo = kind.make();
        const auto slot = slotOf (kind.type, kind.settings[1]);

        for (auto* effect : { mono.get(), stereo.get() })
            effect->updateParameters (slot);

        prepare (*mono, 48000.0, 256, 1);
        prepare (*stereo, 48000.0, 256, 2);

        for (auto* effect : { mono.get(), stereo.get() })
            effect->updateParameters (kind.type == effectLoFi ? slotOf (kind.type, kind.settings[2]) : slot);

        auto stereoSignal = playedSignal (48000.0, 4096, 34);
        juce::AudioBuffer<float> monoSignal (1, 4096);
        monoSignal.copyFrom (0, 0, stereoSignal, 0, 0, 4096);

        processInBlocks (*mono, monoSignal, 256);
        processInBlocks (*stereo, stereoSignal, 256);

        // The distortion's dither generator serves the channels in turn, so it differs in its
        // last bits.
        EXPECT_LT (largestDifference (monoSignal, stereoSignal, 0, 4096), 1.0e-6f);
    }
}

/**
    A chain holding all four, each with stored values: its gain at 1 kHz is the product of what
    each gives there, and after preparing again at another rate every effect has its values
    back.
*/
TEST (SlotEffectsTest, AChainRunsTheFourWithTheirStoredValuesAcrossPreparations)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    QBAudioProcessorGraph chain (nullptr, 0);

    juce::XmlElement effects ("Effects");
    const auto addSlot = [&] (int slot, int type, const Attributes& attributes)
    {
        auto* element = new juce::XmlElement (slotOf (type, attributes));
        element->setAttribute ("SlotNum", slot);
        effects.addChildElement (element);
    };

    // High-pass at 1 kHz with resonance 1: 0 dB at its cut-off; lo-fi switched off; the middle
    // band at 1 kHz doubles; drive 0.2 is the clean 0.87.
    addSlot (0, effectFilter, { { "TYPE", "2" }, { "FREQUENCY", "1000" } });
    addSlot (1, effectLoFi, { { "BIT", "33" }, { "DRY_WET", "1" } });
    addSlot (2, effectEQ, { { "MID_GAIN", "2" }, { "FREQUENCY_2", "1000" } });
    addSlot (3, effectDistortion, { { "DRIVE", "0.2" }, { "DRY_WET", "1" } });

    for (const auto rate : { 48000.0, 96000.0, 44100.0 })
    {
        SCOPED_TRACE ("rate " + std::to_string (rate));
        chain.prepare (rate, 256, 2);

        if (rate == 48000.0)
            chain.loadSlots (&effects);

        const auto settle = (int) rate, measure = (int) (rate * 0.25);
        const auto input = makeSine (1000.0, rate, settle + measure, 0.4f);
        auto output = input;

        for (int start = 0; start < output.getNumSamples(); start += 256)
        {
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, std::min (256, output.getNumSamples() - start));
            chain.processBlock (block);
        }

        const auto gain = rms (output, 1, settle, settle + measure) / rms (input, 1, settle, settle + measure);
        EXPECT_NEAR (gain, 2.0 * 0.87, 0.01);
    }
}

} // namespace
