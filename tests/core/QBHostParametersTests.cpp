/*
 * Exercises the plug-in's parameter list as a host sees it: order, names, steps, defaults, texts,
 * and reads and writes that reach the layers and effect slots. The fixture builds a processor in
 * plug-in mode, and tests address its parameters by host index or, for effect slots, by name.
 * Writes through a parameter are checked on the engine or slot XML behind it, and engine writes
 * are checked back through the parameter. Standalone cases build their own processor, because the
 * program kind must be set before the processor is created.
 */
#include "core/QBExposedParameter.h"
#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "support/HostParameterNames.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace
{

// Member order matters: the program kind and the JUCE initialiser must be in force when
// createProcessor runs, and reverse destruction removes the processor before either of them.
class HostParametersTest : public ::testing::Test
{
protected:
    // Layer parameters sit in runs of four, one per layer, so run start plus layer gives the
    // index: 36 + 3 = 39 is the octave of layer 3, and 40 + 1 = 41 is the attack of layer 1, named
    // LAYER 2.
    juce::AudioProcessorParameter& parameter (int index)    { return *processor->getParameters()[index]; }
    QBManager& manager()                                     { return processor->getManager(); }
    QBLayer& layer (int index)                               { return manager().getLayer (index); }

    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
};

//==============================================================================
TEST_F (HostParametersTest, APlugInListsTheParametersByNameInHostOrder)
{
    const auto& parameters = processor->getParameters();
    // Stops on a wrong count, since the loops below index the list directly.
    ASSERT_EQ (parameters.size(), HostParameterNames::count);

    for (const auto& [index, name] : HostParameterNames::landmarks)
        EXPECT_EQ (parameters[index]->getName (1000), juce::String (name)) << "index " << index;

    const auto expected = HostParameterNames::expected();
    ASSERT_EQ (expected.size(), HostParameterNames::count);

    // Stops at the first mismatch: one inserted parameter would shift every later name and bury
    // the place where the order broke.
    for (int i = 0; i < parameters.size(); ++i)
        ASSERT_EQ (parameters[i]->getName (1000), expected[i]) << "index " << i;
}

TEST_F (HostParametersTest, EveryParameterIsADiscreteMetaParameterWithItsWholeNameAndNoLabel)
{
    for (auto* p : processor->getParameters())
    {
        SCOPED_TRACE (p->getName (1000).toStdString());
        EXPECT_TRUE (p->isDiscrete());
        EXPECT_TRUE (p->isMetaParameter());
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isBoolean());
        EXPECT_TRUE (p->getLabel().isEmpty());
        // A short limit must not shorten the name.
        EXPECT_EQ (p->getName (8), p->getName (1000));
        EXPECT_GE (p->getDefaultValue(), 0.0f);
        EXPECT_LE (p->getDefaultValue(), 1.0f);
    }
}

TEST (HostParametersStandaloneTest, TheStandaloneProgramRegistersNone)
{
    // Set before the processor is created, as the kind decides whether parameters are registered.
    // The fixture is not used here because it forces plug-in mode.
    const QBProgramKind::ScopedOverride standalone { true };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto processor = createProcessor();
    EXPECT_TRUE (processor->getParameters().isEmpty());
}

//==============================================================================
struct StepsAndDefault
{
    int index;
    int numSteps;
    float defaultValue;
};

TEST_F (HostParametersTest, StepsAndDefaultsFollowTheParameterList)
{
    // Defaults of choice parameters lie in the middle of a band: with 3 steps the third choice is
    // 2.5 / 3 = 0.8333334, and with 5 steps the third is 2.5 / 5 = 0.5. Index 86 is spaced by
    // steps instead: 65 steps leave 64 intervals, so 0.015625 = 1 / 64 is the second step.
    const StepsAndDefault cases[] {
        { 0, 101, 0.75f }, { 4, 2, 0.0f }, { 8, 2, 0.0f }, { 12, 101, 0.5f }, { 16, 2, 0.0f },
        { 20, 3, 0.8333334f }, { 24, 101, 0.0f }, { 28, 25, 0.5f }, { 32, 101, 0.5f }, { 36, 5, 0.5f },
        { 40, 101, 0.0f }, { 44, 101, 0.2f }, { 48, 101, 1.0f }, { 52, 101, 0.0f },
        { 56, 101, 0.75f }, { 57, 101, 0.5f },
        { 58, 2, 0.0f }, { 62, 2, 0.0f }, { 66, 101, 1.0f }, { 70, 9, 6.5f / 9.0f }, { 74, 3, 0.5f / 3.0f },
        { 78, 6, 0.5f / 6.0f }, { 82, 2, 0.0f }, { 86, 65, 0.015625f },
        { 90, 101, 1.0f },          // REVERB DRY_WET
        { 90 + 32, 101, 0.2238721f },   // COMPRESSOR THRESHOLD, -13 dB as a gain
        { 90 + 24, 101, 0.0f },     // LOFI NOISE
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (parameter (c.index).getName (100).toStdString());
        EXPECT_EQ (parameter (c.index).getNumSteps(), c.numSteps);
        EXPECT_FLOAT_EQ (parameter (c.index).getDefaultValue(), c.defaultValue);
    }
}

TEST (HostParameterDefaultsTest, EffectSlotDefaultsArePlainValuesInRegistrationOrder)
{
    // These are values in the effect's own units, not normalised ones. FILTER FREQUENCY is 15001
    // here, while the slot parameter reports its default as 1.0 once it has passed through its
    // range.
    const std::pair<const char*, float> cases[] {
        { "REVERB DRY_WET", 1.0f }, { "DELAY TIME_LEFT", 500.0f }, { "DELAY RATE_LEFT", 7.0f }, { "DELAY RATE_RIGHT", 4.0f },
        { "FILTER FREQUENCY", 15001.0f }, { "DISTORTION DRIVE", 0.7f }, { "CHORUS DEPTH", 0.02f }, { "PHASER FREQUENCY", 25.0f },
        { "LOFI BIT", 32.0f }, { "LIMITER RELEASE", 100.0f }, { "COMPRESSOR THRESHOLD", 0.2238721f }, { "COMPRESSOR RELEASE", 300.0f },
        { "NOISE VOLUME", 0.5f }, { "NOISE SUSTAIN", 1.0f }, { "EQ HIGH_GAIN", 1.0f }, { "EQ FREQUENCY_1", 20000.0f },
        { "EQ FREQUENCY_2", 2000.0f }, { "EQ FREQUENCY_3", 200.0f }, { "EQ DRY_WET", 1.0f },
    };

    // Two parallel arrays: the position of an id in the order is also the position of its default,
    // so both must change together.
    const auto& order = QBIds::hostParameterOrder;
    const auto& defaults = QBManager::getEffectParameterDefaults();

    for (const auto& [id, value] : cases)
    {
        const auto position = std::find (order.begin(), order.end(), juce::String (id));
        // Without this stop, a missing id would index the defaults with the length of the order.
        ASSERT_NE (position, order.end()) << id;
        EXPECT_FLOAT_EQ (defaults[(size_t) (position - order.begin())], value) << id;
    }
}

TEST_F (HostParametersTest, TheMasterVolumeDefaultsToThreeQuartersWhileTheMasterStartsHigher)
{
    // The default offered to the host and the starting level are separate numbers, so a fresh
    // instance reads 0.85 while its default stays 0.75.
    EXPECT_FLOAT_EQ (parameter (56).getDefaultValue(), 0.75f);
    EXPECT_FLOAT_EQ (parameter (56).getValue(), QBMaster::defaultVolume);
    EXPECT_FLOAT_EQ (QBMaster::defaultVolume, 0.85f);
}

//==============================================================================
struct TextCase
{
    int index;
    float value;
    const char* text;
};

TEST_F (HostParametersTest, TextsShowWhatTheValueMeans)
{
    // Choices are picked by equal bands: for the octave's 5 steps, 0.3 * 5 = 1.5 falls in band 1,
    // "-12", and 0.99 * 5 = 4.95 in band 4, "24". Pan counts from the centre: (0.25 - 0.5) * 100 =
    // -25 shows as "L25". Index 28 is linear from -12 to 12.
    const TextCase cases[] {
        { 0, 0.75f, "75" }, { 0, 0.0f, "0" }, { 56, 1.0f, "100" },
        { 12, 0.5f, "C" }, { 12, 1.0f, "R50" }, { 12, 0.25f, "L25" }, { 57, 0.0f, "L50" },
        { 4, 1.0f, "On" }, { 8, 0.0f, "Off" }, { 16, 0.51f, "On" },
        { 20, 0.1f, "Mono" }, { 20, 0.5f, "Legato" }, { 20, 0.9f, "Poly" },
        { 36, 0.0f, "-24" }, { 36, 0.3f, "-12" }, { 36, 0.5f, "0" }, { 36, 0.7f, "12" }, { 36, 0.99f, "24" },
        { 28, 0.0f, "-12" }, { 28, 1.0f, "12" }, { 32, 0.25f, "-50" },
        { 24, 0.2f, "20%" }, { 40, 1.0f, "100%" }, { 48, 0.5f, "50%" },
        { 70, 0.75f, "4" }, { 74, 0.5f, "Ping-Pong" }, { 62, 1.0f, "On" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parameter (c.index).getText (c.value, 100), juce::String (c.text))
            << parameter (c.index).getName (100) << " at " << c.value;
}

struct TypedTextCase
{
    int index;
    const char* text;
    float value;
};

TEST_F (HostParametersTest, TypedTextsLandWhereTheirTextsPoint)
{
    // A typed choice gives the middle of its band, so "-24" becomes 0.5 / 5 = 0.1 and "+12"
    // becomes 3.5 / 5 = 0.7. Case, surrounding spaces and the percent sign make no difference, and
    // "250" is held at 1.0. For pan, "r10" is 0.5 + 10 / 100 = 0.6.
    const TypedTextCase cases[] {
        { 0, "75", 0.75f }, { 0, " 20 ", 0.2f }, { 0, "12.5", 0.125f }, { 0, "250", 1.0f }, { 56, "40", 0.4f },
        { 12, "C", 0.5f }, { 12, "R50", 1.0f }, { 12, "L25", 0.25f }, { 12, "r10", 0.6f }, { 57, "L50", 0.0f },
        { 4, "On", 1.0f }, { 4, "off", 0.0f }, { 8, "1", 1.0f },
        { 20, "Mono", 0.5f / 3.0f }, { 20, "Legato", 0.5f }, { 20, "poly", 0.8333334f },
        { 36, "-24", 0.1f }, { 36, "0", 0.5f }, { 36, "24", 0.9f }, { 36, "+12", 0.7f },
        { 28, "-12", 0.0f }, { 28, "6", 0.75f }, { 32, "-50", 0.25f }, { 32, "100", 1.0f },
        { 24, "20%", 0.2f }, { 44, "33 %", 0.33f }, { 48, "50", 0.5f }, { 52, "7.5%", 0.075f },
        { 74, "Reverse", 2.5f / 3.0f }, { 86, "64", 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (parameter (c.index).getValueForText (c.text), c.value, 1.0e-6f)
            << parameter (c.index).getName (100) << " for \"" << c.text << "\"";
}

TEST_F (HostParametersTest, EveryShownTextReadsBackToTheSameText)
{
    // Stops before 90, where the effect slot parameters begin; those show the normalised value
    // itself, rounded to one decimal.
    for (int index = 0; index < 90; ++index)
    {
        auto& p = parameter (index);
        // At least two steps, so that the division by steps - 1 below never divides by zero.
        const auto steps = juce::jmax (2, p.getNumSteps());

        for (int k = 0; k < steps; ++k)
        {
            const auto value = (float) k / (float) (steps - 1);
            const auto text = p.getText (value, 100);
            // Texts are compared because the values may differ: 0.0 shows "Mono", which reads back
            // as 0.5 / 3, the middle of the band, and still shows "Mono".
            EXPECT_EQ (p.getText (p.getValueForText (text), 100), text) << p.getName (100) << " at " << value;
        }
    }
}

TEST_F (HostParametersTest, TextThatReadsAsNothingKeepsTheCurrentValue)
{
    // Moves the values off their defaults, so that falling back to a default would be noticed: 0.3
    // against 0.75, pan -0.5 (normalised 0.25) against 0.5, and Legato against Poly.
    layer (0).setVolume (0.3f, false, false);
    layer (0).setPan (-0.5f, false, false);
    manager().getLayer (0).getSamplerEngine().setVoiceMode (QBVoiceMode::Legato, false, false);

    // Text must be valid as a whole: a number followed by other characters, a bare "L" without an
    // amount and the beginning of a choice name are refused, as are "nan" and "inf", which C
    // number parsing would accept.
    for (const auto* text : { "", "loud", "75dB", "1.2.3", "L", "--5", "%", "Leg", "nan", "inf" })
    {
        SCOPED_TRACE (text);
        EXPECT_FLOAT_EQ (parameter (0).getValueForText (text), 0.3f);
        EXPECT_FLOAT_EQ (parameter (12).getValueForText (text), 0.25f);
        EXPECT_FLOAT_EQ (parameter (20).getValueForText (text), 0.5f);
        // The default at this index is 0, so reading 1 shows that the current state is used.
        EXPECT_FLOAT_EQ (parameter (4).getValueForText (text), 1.0f);   // the layer is on
    }
}

//==============================================================================
TEST_F (HostParametersTest, HostWritesToTheVoiceModeSelectByBand)
{
    auto& engine = layer (0).getSamplerEngine();

    parameter (20).setValue (0.5f);
    EXPECT_EQ (engine.getVoiceMode(), QBVoiceMode::Legato);

    // 0.67 * 3 = 2.01 just reaches the third band. The value then reads back as that band's
    // middle, 2.5 / 3, and not as the 0.67 written.
    parameter (20).setValue (0.67f);
    EXPECT_EQ (engine.getVoiceMode(), QBVoiceMode::Poly);
    EXPECT_FLOAT_EQ (parameter (20).getValue(), 0.8333334f);

    parameter (20).setValue (0.0f);
    EXPECT_EQ (engine.getVoiceMode(), QBVoiceMode::Mono);

    parameter (39).setValue (0.99f);
    // getOctave gives the band number from 0 to 4, not semitones; band 4 is the one shown as "24".
    EXPECT_EQ (layer (3).getSamplerEngine().getOctave(), 4);
    EXPECT_EQ (parameter (39).getText (parameter (39).getValue(), 100), "24");
}

TEST_F (HostParametersTest, AHostWriteToALinkedLayersVolumeMovesOnlyThatLayerButItsPanMovesTheLinkedOnes)
{
    layer (0).setLink (true, false);
    layer (2).setLink (true, false);

    parameter (0).setValue (0.3f);
    EXPECT_FLOAT_EQ (layer (0).getVolume(), 0.3f);
    // Layer 2 is linked too but keeps its volume, unlike the pan below.
    EXPECT_FLOAT_EQ (layer (2).getVolume(), QBLayer::defaultVolume);

    parameter (12).setValue (0.25f);
    // Normalised 0.25 maps to 2 * 0.25 - 1 = -0.5 on the layer's scale from -1 to 1.
    EXPECT_FLOAT_EQ (layer (0).getPan(), -0.5f);
    EXPECT_FLOAT_EQ (layer (2).getPan(), -0.5f);
    EXPECT_FLOAT_EQ (layer (1).getPan(), 0.0f);
}

TEST_F (HostParametersTest, HostWritesToSamplerSettingsFollowTheLink)
{
    layer (1).setLink (true, false);
    layer (3).setLink (true, false);

    parameter (41).setValue (0.4f);   // ATTACK LAYER 2
    EXPECT_FLOAT_EQ (layer (1).getSamplerEngine().attack.load(), 0.4f);
    EXPECT_FLOAT_EQ (layer (3).getSamplerEngine().attack.load(), 0.4f);
    // Layer 0 is not linked, so it keeps its initial attack.
    EXPECT_FLOAT_EQ (layer (0).getSamplerEngine().attack.load(), 0.0f);
}

//==============================================================================
// Effect slots: the host reads and writes the base slot XML through each id's range.

QBExposedParameter& effectParameter (QBProcessor& processor, const juce::String& name)
{
    // Searches the master chain first, then the layers until one knows the name. Names end in the
    // layer, or "Master", and a slot number, both counted from 1: "DELAY FEEDBACK 2 (3)" belongs
    // to layer 1, slot 2.
    auto* found = processor.getManager().getMaster().getEffectChain().getParameter (name);

    for (int i = 0; found == nullptr && i < QBManager::numLayers; ++i)
        found = processor.getManager().getLayer (i).getEffectChain().getParameter (name);

    // Throwing fails the calling test with the name in the message and keeps a null pointer from
    // being dereferenced.
    if (found == nullptr)
        throw std::runtime_error ("no parameter " + name.toStdString());

    return *found;
}

TEST_F (HostParametersTest, EffectSlotDefaultsAreTheirPlainDefaultsThroughTheirRanges)
{
    // Normalised forms of the plain defaults: a LOFI BIT of 32 in a range from 1 to 33 gives 31 /
    // 32 = 0.96875, within the tolerance of 0.9688.
    const std::pair<const char*, float> cases[] {
        { "FILTER FREQUENCY 1 (1)", 1.0f },   { "NOISE TUNE Master (2)", 0.5f },     { "PHASER FEEDBACK 4 (4)", 0.75f },
        { "DELAY TIME_LEFT 2 (3)", 0.4999f }, { "CHORUS RATE 3 (1)", 0.1372f },      { "PHASER FREQUENCY 1 (2)", 0.5f },
        { "EQ HIGH_GAIN 1 (1)", 0.4849f },    { "EQ MID_GAIN Master (1)", 0.4849f }, { "EQ LOW_GAIN 4 (2)", 0.4849f },
        { "EQ FREQUENCY_2 2 (2)", 0.2593f },  { "DELAY RATE_RIGHT 1 (1)", 0.1905f }, { "LIMITER RELEASE 1 (1)", 0.0999f },
        { "COMPRESSOR RATIO 1 (1)", 0.0526f }, { "LOFI BIT 1 (1)", 0.9688f },        { "FILTER RESONANCE 1 (1)", 0.0f },
    };

    for (const auto& [name, value] : cases)
        EXPECT_NEAR (effectParameter (*processor, name).getDefaultValue(), value, 1.0e-4f) << name;
}

TEST_F (HostParametersTest, EffectSlotParametersShowAndTakeTheNormalisedValue)
{
    auto& p = effectParameter (*processor, "DELAY FEEDBACK 2 (3)");
    EXPECT_EQ (p.getText (0.5f, 100), "0.5");
    // One decimal is shown, so 0.26 rounds up to "0.3".
    EXPECT_EQ (p.getText (0.26f, 2), "0.3");
    EXPECT_EQ (p.getText (1.0f, 100), "1.0");

    // Typed text is read as the number the host shows, not as 0.
    EXPECT_FLOAT_EQ (p.getValueForText ("0.7"), 0.7f);
    EXPECT_FLOAT_EQ (p.getValueForText (" 0.3 "), 0.3f);
    // A number above the range is held at 1.
    EXPECT_FLOAT_EQ (p.getValueForText ("4"), 1.0f);

    // Slot index 2 is the "(3)" in the name. The stored 0.6 gives the fallback below a value of
    // its own to return.
    layer (1).getEffectChain().rebuildSlots (2, effectDelay, true);
    layer (1).getEffectChain().setParameterValue (2, "FEEDBACK", 0.6f, false, false);
    EXPECT_FLOAT_EQ (p.getValueForText ("loud"), 0.6f) << "text that reads as no number keeps the value";
}

TEST_F (HostParametersTest, HostReadsAndWritesGoToTheBaseSlotElementThroughTheRange)
{
    auto& chain = layer (0).getEffectChain();
    auto& time = effectParameter (*processor, "DELAY TIME_LEFT 1 (1)");
    auto& wet = effectParameter (*processor, "DELAY DRY_WET 1 (1)");

    // No slot element: nothing is stored and the host reads 0.
    chain.removeSlotXml (0);
    time.setValue (0.5f);
    // A write to an empty slot must not create an element.
    EXPECT_EQ (chain.getSlotElement (0), nullptr);
    EXPECT_FLOAT_EQ (time.getValue(), 0.0f);

    chain.rebuildSlots (0, effectDelay, true);
    time.setValue (0.49994999f);
    // The element stores plain values as text, so the normalised 0.49995 arrives as 500.0.
    EXPECT_EQ (chain.getSlotElement (0)->getStringAttribute ("TIME_LEFT"), "500.0");
    EXPECT_NEAR (time.getValue(), 0.4999f, 1.0e-4f);

    // Held within the range when read, stored as written; every "DRY_WET" of the slot is one.
    chain.setParameterValue (0, "TIME_LEFT", 5000.0f, false, true);
    EXPECT_FLOAT_EQ (time.getValue(), 1.0f);
    // With the last argument true the 5000 stays as written; the host's reading is held at 1, but
    // the stored text is not corrected.
    EXPECT_EQ (chain.getSlotElement (0)->getStringAttribute ("TIME_LEFT"), "5000.0");

    // Written through the reverb's parameter and read through the delay's: both reach the same
    // DRY_WET attribute of slot 0, whichever effect the slot holds.
    effectParameter (*processor, "REVERB DRY_WET 1 (1)").setValue (0.3f);
    EXPECT_FLOAT_EQ (wet.getValue(), 0.3f);

    // A host write of another effect's parameter lands in the attribute of its id.
    effectParameter (*processor, "CHORUS RATE 1 (1)").setValue (1.0f);
    // The slot still holds a delay, yet the chorus range is applied: its top, 99, is what 1.0
    // stores.
    EXPECT_EQ (chain.getSlotElement (0)->getStringAttribute ("RATE"), "99.0");

    // The modulated copy is never what the host sees.
    chain.setParameterValue (0, "DRY_WET", 0.9f, true, false);
    // The third flag-like argument group differs here: true sends 0.9 to the modulated element,
    // and the base element keeps 0.3.
    EXPECT_FLOAT_EQ (wet.getValue(), 0.3f);
    EXPECT_FLOAT_EQ ((float) chain.getModulatedSlotElement (0)->getDoubleAttribute ("DRY_WET"), 0.9f);
}

TEST_F (HostParametersTest, APanelWriteInAPlugInComesBackFromTheHostWithinTheRange)
{
    auto& chain = layer (2).getEffectChain();
    chain.rebuildSlots (1, effectLoFi, true);

    // The third column is the text expected after the round trip: a value above its range comes
    // back as the top, one inside it unchanged. An id without a host parameter makes no round trip
    // and keeps what was written.
    const std::tuple<const char*, float, const char*> cases[] {
        { "BIT", 50.0f, "33.0" },        // reported, and back from the host as the top of the range
        { "RATE", 2.0f, "2.0" },
        { "NOISE", 5.0f, "1.0" },        // the lo-fi's noise amount: reported, back as its top
        { "PRESET_SELECTED", 3.0f, "3.0" },   // no host parameter of that id
    };

    for (const auto& [id, value, stored] : cases)
    {
        chain.setParameterValue (1, id, value, false, false);
        EXPECT_EQ (chain.getSlotElement (1)->getStringAttribute (id), stored) << id;
    }

    // The stored 33 is the top of the range, hence 1.0. The name's "3 (2)" is layer 2, slot 1.
    EXPECT_FLOAT_EQ (effectParameter (*processor, "LOFI BIT 3 (2)").getValue(), 1.0f);

    // Not finite: nothing is stored.
    chain.setParameterValue (1, "RATE", std::numeric_limits<float>::quiet_NaN(), false, false);
    // One non-finite write goes to the base element and one to the modulated element, so both
    // paths are covered.
    chain.setParameterValue (1, "RATE", std::numeric_limits<float>::infinity(), true, false);
    EXPECT_EQ (chain.getSlotElement (1)->getStringAttribute ("RATE"), "2.0");
    // The modulated element also holds 2.0, although the loop wrote to the base: a base write
    // reaches both.
    EXPECT_EQ (chain.getModulatedSlotElement (1)->getStringAttribute ("RATE"), "2.0");
}

TEST (HostParametersStandaloneTest, TheStandaloneProgramReportsNoEffectWrite)
{
    const QBProgramKind::ScopedOverride standalone { true };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto processor = createProcessor();
    auto& chain = processor->getManager().getMaster().getEffectChain();
    chain.rebuildSlots (0, effectLoFi, true);
    chain.setParameterValue (0, "BIT", 50.0f, false, false);
    // With no parameters registered there is no trip through the host to limit the value, so 50.0
    // stays where the plug-in would end at 33.0.
    EXPECT_EQ (chain.getSlotElement (0)->getStringAttribute ("BIT"), "50.0");
}

}
