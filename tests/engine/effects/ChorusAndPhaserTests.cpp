// The chorus and the phaser against the framework's own processors set up by hand: what each
// setting becomes, the fixed settings of the chorus, and the two wet/dry stages of the phaser.

#include "engine/effects/QBChorus.h"
#include "engine/effects/QBPhaser.h"

#include "EffectSignals.h"

#include <gtest/gtest.h>

namespace
{

using namespace effectsignals;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// 32 whole blocks. The loop below takes full blocks only, so the length has to stay a multiple of
// the block size.
constexpr int numSamples = 8192;

/** A framework processor with its settings applied, run in the same blocks, with the same kind
    of wet/dry mixer after it. */
template <typename Processor>
juce::AudioBuffer<float> referenceOutput (Processor& processor, float wetProportion, const juce::AudioBuffer<float>& input)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };
    juce::dsp::DryWetMixer<float> mixer;
    mixer.prepare (spec);
    mixer.setWetMixProportion (wetProportion);
    // Snaps the mixer's gains to the proportion just set. Without it they would ramp from their
    // earlier values and the first blocks would differ from the effect's.
    mixer.reset();

    auto output = input;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        // The block refers to the output's own memory, so the results land there without copying
        // back.
        auto block = juce::dsp::AudioBlock<float> (output).getSubBlock ((size_t) start, (size_t) blockSize);
        // The dry signal has to be stored first, because the processor overwrites the block in
        // place.
        mixer.pushDrySamples (block);
        processor.process (juce::dsp::ProcessContextReplacing<float> (block));
        mixer.mixWetSamples (block);
    }

    return output;
}

juce::AudioBuffer<float> effectOutput (QBProcessorBase& effect, const juce::XmlElement& slot, const juce::AudioBuffer<float>& input)
{
    // Applied before preparing, as the chain's first preparation does: no glide to the values.
    effect.updateParameters (slot);
    prepare (effect, sampleRate, blockSize);
    auto output = input;
    processInBlocks (effect, output, blockSize);
    return output;
}

/** Sets up a framework phaser as the effect's preparation does. */
void setUpPhaser (juce::dsp::Phaser<float>& phaser, float rate, float depth, float frequency, float feedback, float mix)
{
    // Preparation comes before the setters, as the phaser places its centre frequency in a range
    // that depends on the sample rate. The closing reset drops any smoothing, so the first sample
    // already uses the set values.
    phaser.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    phaser.setRate (rate);
    phaser.setDepth (depth);
    phaser.setCentreFrequency (frequency);
    phaser.setFeedback (feedback);
    phaser.setMix (mix);
    phaser.reset();
}

/** Sets up a framework chorus as the effect's construction and preparation do. */
void setUpChorus (juce::dsp::Chorus<float>& chorus, float rate, float depth)
{
    // The chorus itself gives only the wet signal; its default mix of 0.5 would blend in dry sound
    // a second time, besides the mixer in referenceOutput.
    chorus.setMix (1.0f);
    chorus.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    // In milliseconds. This and the feedback are the fixed settings that no slot attribute
    // changes.
    chorus.setCentreDelay (1.0f);
    chorus.setFeedback (0.45f);
    chorus.setRate (rate);
    chorus.setDepth (depth);
    chorus.reset();
}

juce::AudioBuffer<float> input()
{
    // Built anew on each call, since processing works in place and both sides must start from the
    // same signal.
    return makeSine (330.0, sampleRate, numSamples, 0.5f);
}

//==============================================================================
TEST (ChorusTest, WithoutAttributesItRunsAtTwoHertzDepthTwoHundredthsAndThreeQuartersWet)
{
    QBChorus chorus;
    juce::dsp::Chorus<float> reference;
    // The expected defaults: rate 2 Hz and depth 0.02, with 0.75 going to the outer mixer.
    setUpChorus (reference, 2.0f, 0.02f);
    EXPECT_LT (largestDifference (effectOutput (chorus, makeSlot (effectChorus), input()),
                                  referenceOutput (reference, 0.75f, input()), 0, numSamples), 1.0e-6f);
}

TEST (ChorusTest, ItsValuesReachTheChorusAndEveryPrepareSetsTheFixedDelayAndFeedback)
{
    QBChorus chorus;

    // The first preparation, then the values, then another preparation at the same rate.
    prepare (chorus, sampleRate, blockSize);
    chorus.updateParameters (makeSlot (effectChorus, { { "RATE", "7.5" }, { "DEPTH", "0.6" }, { "DRY_WET", "0.4" } }));
    // Has to keep the three values just given. No audio ran before it, so the output must match
    // the reference from the first sample, without a glide from the defaults.
    prepare (chorus, sampleRate, blockSize);

    auto output = input();
    processInBlocks (chorus, output, blockSize);

    juce::dsp::Chorus<float> reference;
    setUpChorus (reference, 7.5f, 0.6f);
    EXPECT_LT (largestDifference (output, referenceOutput (reference, 0.4f, input()), 0, numSamples), 1.0e-6f);
}

//==============================================================================
struct PhaserCase
{
    const char* name;
    // An initializer_list does not own its elements, so a case is valid only in the scope that
    // writes it out in braces. The loop therefore takes the cases by reference.
    std::initializer_list<std::pair<const char*, juce::String>> attributes;
    // What the attributes should lead to: mix is the phaser's own blend, wet that of the second
    // stage after it.
    float rate, depth, frequency, feedback, mix, wet;
};

TEST (PhaserTest, EachValueReachesThePhaserAndTheWetProportionIsHeldWithinZeroAndOne)
{
    // A case lists only the attributes it changes, and the numbers show the defaults for the rest.
    // For DRY_WET, 3 is held at 1 and -2 at 0, while MIX keeps its default of 1.
    const PhaserCase cases[] {
        { "defaults", {}, 2.0f, 0.5f, 25.0f, 0.5f, 1.0f, 0.75f },
        { "phaser only", { { "MIX", "1" }, { "DRY_WET", "1" } }, 2.0f, 0.5f, 25.0f, 0.5f, 1.0f, 1.0f },
        { "all set", { { "RATE", "3.5" }, { "DEPTH", "0.8" }, { "FREQUENCY", "60" }, { "FEEDBACK", "-0.4" }, { "MIX", "0.3" }, { "DRY_WET", "0.6" } },
          3.5f, 0.8f, 60.0f, -0.4f, 0.3f, 0.6f },
        { "wet above one", { { "DRY_WET", "3" } }, 2.0f, 0.5f, 25.0f, 0.5f, 1.0f, 1.0f },
        { "wet below zero", { { "DRY_WET", "-2" } }, 2.0f, 0.5f, 25.0f, 0.5f, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new effect for each case, so neither values nor filter state carry over.
        QBPhaser phaser;
        juce::dsp::Phaser<float> reference;
        setUpPhaser (reference, c.rate, c.depth, c.frequency, c.feedback, c.mix);

        const auto output = effectOutput (phaser, makeSlot (effectPhaser, c.attributes), input());
        EXPECT_LT (largestDifference (output, referenceOutput (reference, c.wet, input()), 0, numSamples), 1.0e-6f);

        // At 0 the dry gain is exactly 1 and the wet gain 0, so the samples must come through
        // unchanged to the last bit and not just within the tolerance.
        if (c.wet == 0.0f)
            EXPECT_TRUE (bitIdentical (output, input())) << "all dry";
    }
}

TEST (PhaserTest, TheCentreFrequencyFollowsTheRateOfTheLastPreparation)
{
    QBPhaser phaser;
    phaser.updateParameters (makeSlot (effectPhaser, { { "FREQUENCY", "80" }, { "DRY_WET", "1" } }));
    // The value is given before any preparation and then passes through two different rates. The
    // reference knows only the second, so a setting left over from 96000 Hz would show as a
    // difference.
    prepare (phaser, 96000.0, blockSize);
    prepare (phaser, sampleRate, blockSize);

    juce::dsp::Phaser<float> reference;
    setUpPhaser (reference, 2.0f, 0.5f, 80.0f, 0.5f, 1.0f);

    auto output = input();
    // Runs the blocks directly, because effectOutput would prepare the effect once more.
    processInBlocks (phaser, output, blockSize);
    EXPECT_LT (largestDifference (output, referenceOutput (reference, 1.0f, input()), 0, numSamples), 1.0e-6f);
}

} // namespace
