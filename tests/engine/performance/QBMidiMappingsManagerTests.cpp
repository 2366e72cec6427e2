/*
 * Feeds synthetic MIDI messages into the mappings manager of a complete processor and reads the
 * outcome back from layers, the master, the arpeggiator, the sampler engine and the stored
 * elements of effect slots. A mapping is made by learning a controller, by attaching a name to
 * wheel, aftertouch or slide, or by loading XML; a following message then has to move the named
 * target. Later tests look at the published index, a per-source list of names made from the tables
 * on the message thread. They check that it follows each kind of change, that an outdated one is
 * passed over, and that a sweep through it neither allocates nor waits for the lock.
 */
#include "engine/performance/QBMidiMappingsManager.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "support/AllocationCounter.h"
#include "support/EffectChains.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{

// Each test gets its own processor, so mappings, volumes and effect slots left by one test cannot
// reach the next. The accessors fetch their object anew on each call and hold no state.
class MidiMappingsTest : public ::testing::Test
{
protected:
    QBManager& manager()                    { return processor->getManager(); }
    QBMidiMappingsManager& mappings()       { return manager().getMidiManager().getMappingsManager(); }
    QBLayer& layer (int i)                  { return manager().getLayer (i); }

    // Goes through the same entry point for learning and for playing: while a learn is pending the
    // message completes it, otherwise it drives whatever is mapped to the number. The channel
    // matters only to the tests that vary it.
    void controller (int number, int value, int channel = 1)
    {
        mappings().processMidiMessage (juce::MidiMessage::controllerEvent (channel, number, value));
    }

    // Channel pressure is what the aftertouch table listens to. Value 127 reaches the upper end of
    // a target's range and 0 the lower end.
    void pressure (int value)
    {
        mappings().processMidiMessage (juce::MidiMessage::channelPressureChange (3, value));
    }

    /** A slot's stored parameter value, as the effect reads it. */
    double slotValue (QBAudioProcessorGraph& chain, int slot, const char* parameterId)
    {
        // -1000 stands both for a slot without an element and for an effect that lacks the
        // parameter. It lies outside the values the tests expect of a parameter, so a check
        // against it means "nothing was written here".
        const auto element = chain.getSlotElement (slot);
        return element != nullptr ? element->getDoubleAttribute (parameterId, -1000.0) : -1000.0;
    }

    /** The names a source reaches through the published index. */
    juce::StringArray indexed (int source)  { return mappings().getIndexedNames (source); }

    // Members are built in this order and destroyed in reverse: the override and JUCE's message
    // manager exist before the processor is created and outlive it.
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;   // this thread is the message thread
    std::unique_ptr<QBProcessor> processor = createProcessor();
};

TEST_F (MidiMappingsTest, ALearnTakesTheNextControllerOfAnyChannelAndAppliesItAtOnce)
{
    mappings().learnMidiAssignment ("VOLUME LAYER 2");
    EXPECT_TRUE (mappings().isLearning());

    // The message that ends the learn also sets the value, so layer 2 is at 64 / 127, about 0.504,
    // without a second message.
    controller (7, 64, 9);
    EXPECT_FALSE (mappings().isLearning());
    EXPECT_TRUE (mappings().isMapped ("VOLUME LAYER 2"));
    EXPECT_FLOAT_EQ (layer (1).getVolume(), 64.0f / 127.0f);

    controller (8, 0);
    EXPECT_FLOAT_EQ (layer (1).getVolume(), 64.0f / 127.0f) << "only the learned controller drives it";

    // Learned on channel 9 and followed on channel 16: the channel is not part of the assignment.
    controller (7, 127, 16);
    EXPECT_FLOAT_EQ (layer (1).getVolume(), 1.0f);

    // Clearing ends a learn too.
    mappings().learnMidiAssignment ("PAN LAYER 1");
    // The name cleared differs from the name being learned, yet the pending learn ends as well.
    // Controller 7 at 0 therefore neither becomes the pan's controller nor moves the volume, which
    // stays at 1.0.
    mappings().clearMidiAssignment ("VOLUME LAYER 2");
    EXPECT_FALSE (mappings().isLearning());
    EXPECT_FALSE (mappings().isMapped ("VOLUME LAYER 2"));
    controller (7, 0);
    EXPECT_FLOAT_EQ (layer (1).getVolume(), 1.0f);
    EXPECT_FALSE (mappings().isMapped ("PAN LAYER 1"));
}

TEST_F (MidiMappingsTest, ControllerOneLearnedStillFollowsOnlyTheWheelTable)
{
    mappings().learnMidiAssignment ("PAN LAYER 1");
    // The learn is stored, but the pan stays at 0 because messages of controller 1 are looked up
    // in the wheel table, not among the learned controllers. The wheel position itself still moves
    // to 100.
    controller (1, 100);

    EXPECT_TRUE (mappings().isMapped ("PAN LAYER 1"));
    EXPECT_EQ (layer (0).getPan(), 0.0f) << "source 1 reads the wheel attachments only";
    EXPECT_EQ (manager().getMidiManager().getModulationWheel(), 100);

    mappings().attachToModWheel ("PAN LAYER 1", false);
    controller (1, 127);
    EXPECT_FLOAT_EQ (layer (0).getPan(), 1.0f);
}

TEST_F (MidiMappingsTest, WheelAftertouchAndSlideMapThroughTheirDirectionAndRange)
{
    mappings().attachToModWheel ("VOLUME LAYER 1", true);
    EXPECT_TRUE (mappings().isAttachedToModWheel ("VOLUME LAYER 1"));
    EXPECT_TRUE (mappings().isModWheelInverted ("VOLUME LAYER 1"));

    // An inverted attachment maps 127 to 1 - 127 / 127 = 0 and 0 to 1.
    controller (1, 127);
    EXPECT_FLOAT_EQ (layer (0).getVolume(), 0.0f);
    controller (1, 0);
    EXPECT_FLOAT_EQ (layer (0).getVolume(), 1.0f);

    mappings().attachToAftertouch ("VOLUME LAYER 2");
    // The range scales the pressure linearly between its ends: 127 gives 0.6, and 0 gives 0.2
    // rather than silence.
    mappings().setAftertouchRange ("VOLUME LAYER 2", 0.2f, 0.6f);
    pressure (127);
    EXPECT_FLOAT_EQ (layer (1).getVolume(), 0.6f);
    pressure (0);
    EXPECT_FLOAT_EQ (layer (1).getVolume(), 0.2f);

    // A range set without attaching keeps its range and maps nothing.
    mappings().setSlideRange ("VOLUME LAYER 3", 0.1f, 0.3f);
    EXPECT_FALSE (mappings().isAttachedToSlide ("VOLUME LAYER 3"));
    mappings().applyControllerValue (QBMidiMappingsManager::slideSource, 127, false);
    EXPECT_FLOAT_EQ (layer (2).getVolume(), QBLayer::defaultVolume);
    mappings().attachToSlide ("VOLUME LAYER 3");
    mappings().applyControllerValue (QBMidiMappingsManager::slideSource, 127, false);
    EXPECT_FLOAT_EQ (layer (2).getVolume(), 0.3f);
    EXPECT_EQ (mappings().getSlideRange ("VOLUME LAYER 3"), std::pair (0.1f, 0.3f));

    // Detaching erases the entry, while a range set without attaching creates an inactive one.
    // Asking for the range of a name without an entry gives the full 0 to 1.
    mappings().detachFromSlide ("VOLUME LAYER 3");
    EXPECT_EQ (mappings().getSlideRange ("VOLUME LAYER 3"), std::pair (0.0f, 1.0f)) << "the range goes with the entry";
}

TEST_F (MidiMappingsTest, AControllerTiedToTheWheelMovesTheWheelAndItsTargets)
{
    // Two steps in a row: controller 20 moves the wheel, and the wheel's new position moves the
    // master volume attached to it. Completing the learn with 127 already runs both.
    mappings().attachToModWheel ("VOLUME MASTER", false);
    mappings().learnMidiAssignment ("MODULATION WHEEL");
    controller (20, 127);

    EXPECT_EQ (manager().getMidiManager().getModulationWheel(), 127);
    EXPECT_FLOAT_EQ (manager().getMaster().getVolume(), 1.0f);

    // Controller 1 needs no assignment.
    controller (1, 0);
    EXPECT_EQ (manager().getMidiManager().getModulationWheel(), 0);
    EXPECT_FLOAT_EQ (manager().getMaster().getVolume(), 0.0f);
}

TEST_F (MidiMappingsTest, AnEffectTargetReactsOnlyWhileItsSlotHoldsThatEffect)
{
    // Slots count from 0 in the chain but from 1 in a name: "DELAY FEEDBACK 1 (2)" is the feedback
    // of a delay in layer 1, slot index 1.
    auto& chain = layer (0).getEffectChain();
    chain.rebuildSlots (1, effectDelay, true);
    mappings().attachToAftertouch ("DELAY FEEDBACK 1 (2)");
    mappings().attachToAftertouch ("DELAY FEEDBACK 1 (3)");

    pressure (127);
    EXPECT_FLOAT_EQ ((float) slotValue (chain, 1, "FEEDBACK"), 1.0f);
    EXPECT_EQ (slotValue (chain, 2, "FEEDBACK"), -1000.0) << "slot 3 is empty";

    // Replacing the delay drops its targets; one attached again is not applied to a chorus.
    chain.rebuildSlots (1, effectChorus, true);
    EXPECT_FALSE (mappings().isAttachedToAftertouch ("DELAY FEEDBACK 1 (2)"));
    // Attaching goes by name and does not require the slot to hold that effect. The check comes
    // when a value arrives: the chorus in the slot must not be given a FEEDBACK attribute.
    mappings().attachToAftertouch ("DELAY FEEDBACK 1 (2)");
    pressure (64);
    EXPECT_EQ (slotValue (chain, 1, "FEEDBACK"), -1000.0);

    // The master chain answers to " Master".
    auto& masterChain = manager().getMaster().getEffectChain();
    masterChain.rebuildSlots (0, effectReverb, true);
    mappings().attachToAftertouch ("REVERB DRY_WET Master (1)");
    pressure (127);
    EXPECT_FLOAT_EQ ((float) slotValue (masterChain, 0, "DRY_WET"), 1.0f);
}

// Walks a table of names, each with a MIDI value and the result expected in the target's own unit.
// It pins down ranges, rounding and limits, so a changed conversion shows up under the name and
// value given by the trace.
TEST_F (MidiMappingsTest, ValuesAreConvertedForEachTarget)
{
    auto& chain = layer (0).getEffectChain();
    chain.rebuildSlots (0, effectEQ, true);
    chain.rebuildSlots (1, effectDelay, true);
    chain.rebuildSlots (2, effectLoFi, true);
    chain.rebuildSlots (3, effectFilter, true);

    auto& engine = layer (0).getSamplerEngine();
    auto& arp = layer (0).getArpEngine();

    // The value is read through a function because it has to be fetched after the pressure
    // message, not when the table is built.
    struct Case
    {
        const char* name;
        int value;
        std::function<float()> read;
        float expected;
    };

    // Octaves show rounding to the nearest step instead of truncation: 16 / 127 * 4 = 0.504
    // becomes 1, and 79 / 127 * 4 = 2.488 becomes 2. The delay rate is not rounded: 21 * 64 / 127
    // stays at about 10.58. The arpeggiator rate at full pressure is held at 20, the last note
    // length.
    const std::vector<Case> cases {
        { "TRANSPOSE LAYER 1",     64,  [&] { return (float) engine.getTranspose(); }, 0.0f },
        { "TRANSPOSE LAYER 1",     127, [&] { return (float) engine.getTranspose(); }, 12.0f },
        { "PAN LAYER 1",           0,   [&] { return layer (0).getPan(); },          -1.0f },
        { "FINE LAYER 1",          127, [&] { return engine.getFine(); },             100.0f },
        { "OCTAVE LAYER 1",        16,  [&] { return (float) engine.getOctave(); },   1.0f },    // 0.504
        { "OCTAVE LAYER 1",        79,  [&] { return (float) engine.getOctave(); },   2.0f },    // 2.488
        { "ARP SWING LAYER 1",     64,  [&] { return (float) arp.getSwing(); },       50.0f },   // 50.39
        { "ARP RATE LAYER 1",      127, [&] { return (float) arp.getArpeggiatorNoteLength(); }, 20.0f },   // 21 plays the last
        { "EQ HIGH_GAIN 1 (1)",    0,   [&] { return (float) slotValue (chain, 0, "HIGH_GAIN"); }, 0.0630957f },
        { "EQ LOW_GAIN 1 (1)",     127, [&] { return (float) slotValue (chain, 0, "LOW_GAIN"); },  1.9952623f },
        { "EQ FREQUENCY_3 1 (1)",  127, [&] { return (float) slotValue (chain, 0, "FREQUENCY_3"); }, 600.0f },
        { "DELAY TIME_LEFT 1 (2)", 0,   [&] { return (float) slotValue (chain, 1, "TIME_LEFT"); }, 0.1f },
        { "DELAY TIME_RIGHT 1 (2)", 127, [&] { return (float) slotValue (chain, 1, "TIME_RIGHT"); }, 1000.0f },
        { "DELAY RATE_LEFT 1 (2)", 64,  [&] { return (float) slotValue (chain, 1, "RATE_LEFT"); }, 21.0f * 64.0f / 127.0f },
        { "LOFI BIT 1 (3)",        127, [&] { return (float) slotValue (chain, 2, "BIT"); },   33.0f },
        { "FILTER FREQUENCY 1 (4)", 127, [&] { return (float) slotValue (chain, 3, "FREQUENCY"); }, 15001.0f },
        { "FILTER RESONANCE 1 (4)", 0,  [&] { return (float) slotValue (chain, 3, "RESONANCE"); }, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (c.value));
        // Attached for one case and detached at its end, so that the next pressure message moves a
        // single target.
        mappings().attachToAftertouch (c.name);
        pressure (c.value);
        // The tolerance grows with the expected value, about 0.15 at 15001. The constant part
        // keeps it above zero where 0 is expected.
        EXPECT_NEAR (c.read(), c.expected, std::abs (c.expected) * 1e-5f + 1e-5f);
        mappings().detachFromAftertouch (c.name);
    }

    // The filter curve is not linear: halfway gives 2000, where a straight line from 50 to 15001
    // would give about 7525. Fractions below 0 or above 1 are held at the two ends.
    EXPECT_FLOAT_EQ (QBMidiMappingsManager::filterFrequencyFor (0.5f), 2000.0f);
    EXPECT_FLOAT_EQ (QBMidiMappingsManager::filterFrequencyFor (-0.1f), 50.0f);
    EXPECT_FLOAT_EQ (QBMidiMappingsManager::filterFrequencyFor (1.5f), 15001.0f);
    EXPECT_EQ (QBMidiMappingsManager::roundedTarget (2.5f), 2) << "ties go to even";
    EXPECT_EQ (QBMidiMappingsManager::roundedTarget (3.5f), 4);
}

TEST_F (MidiMappingsTest, NamesOutsideTheTablesAreNotMapped)
{
    auto& chain = layer (0).getEffectChain();
    chain.rebuildSlots (0, effectFilter, true);
    const auto typeBefore = slotValue (chain, 0, "TYPE");

    // An effect parameter that cannot be mapped, a master without a mappable pan, a fifth layer
    // and a fifth slot. The last two have no target to read back, so for them it is enough that
    // the pressure message passes without harm.
    for (const auto* name : { "FILTER TYPE 1 (1)", "PAN MASTER", "VOLUME LAYER 5", "FILTER FREQUENCY 1 (5)" })
        mappings().attachToAftertouch (name);

    pressure (127);
    EXPECT_EQ (slotValue (chain, 0, "TYPE"), typeBefore);
    EXPECT_EQ (manager().getMaster().getPan(), 0.0f);
}

// Both names start with entries of their own, so the test can tell moving from merging: whatever
// the destination had must be gone, even where the source's entry is inactive.
TEST_F (MidiMappingsTest, ARenameMovesEveryEntryOfANameAndReplacesTheDestinations)
{
    auto& chain = layer (1).getEffectChain();
    chain.rebuildSlots (0, effectDelay, true);
    chain.rebuildSlots (2, effectDelay, true);

    const juce::String from ("DELAY FEEDBACK 2 (1)"), to ("DELAY FEEDBACK 2 (3)");
    mappings().learnMidiAssignment (from);
    controller (30, 0);
    mappings().attachToModWheel (from, true);
    mappings().setAftertouchRange (from, 0.25f, 0.5f);     // kept inactive, range and all
    mappings().attachToSlide (from);
    mappings().setSlideRange (from, 0.1f, 0.2f);
    // The destination gets its own controller 31 and an active aftertouch entry, both of which the
    // rename has to remove.
    mappings().learnMidiAssignment (to);
    controller (31, 0);
    mappings().attachToAftertouch (to);

    mappings().renameAssignments (from, to);

    EXPECT_EQ (mappings().getMappedNames(), juce::StringArray ({ to }));
    EXPECT_TRUE (mappings().isMapped (to));
    EXPECT_TRUE (mappings().isAttachedToModWheel (to));
    EXPECT_TRUE (mappings().isModWheelInverted (to));
    // The source's aftertouch entry was inactive with the range 0.25 to 0.5. It arrives exactly
    // so, which makes this false although the destination was attached before.
    EXPECT_FALSE (mappings().isAttachedToAftertouch (to)) << "the destination's own entry was replaced";
    EXPECT_EQ (mappings().getAftertouchRange (to), std::pair (0.25f, 0.5f));
    EXPECT_TRUE (mappings().isAttachedToSlide (to));
    EXPECT_EQ (mappings().getSlideRange (to), std::pair (0.1f, 0.2f));

    // The values follow at once: controller 30 now drives the third slot, 31 nothing.
    EXPECT_TRUE (mappings().isIndexUpToDate());
    EXPECT_EQ (indexed (30), juce::StringArray ({ to }));
    EXPECT_TRUE (indexed (31).isEmpty());
    controller (30, 127);
    EXPECT_FLOAT_EQ ((float) slotValue (chain, 2, "FEEDBACK"), 1.0f);
    EXPECT_NE ((float) slotValue (chain, 0, "FEEDBACK"), 1.0f);

    // A rename onto itself changes nothing.
    mappings().renameAssignments (to, to);
    EXPECT_EQ (indexed (30), juce::StringArray ({ to }));
}

//==============================================================================
TEST_F (MidiMappingsTest, TheStoredFormKeepsEveryTableAndAPresetLeavesTheLearnedControllers)
{
    mappings().learnMidiAssignment ("VOLUME LAYER 2");
    controller (7, 10);
    mappings().attachToModWheel ("PAN LAYER 1", true);
    mappings().attachToAftertouch ("FINE LAYER 3");
    mappings().setAftertouchRange ("FINE LAYER 3", 0.25f, 0.75f);
    mappings().setSlideRange ("DECAY LAYER 4", 0.1f, 0.9f);   // kept while inactive

    juce::XmlElement state ("Midi");
    // The second argument selects the preset form. With false the learned controllers are written
    // too; with true the "Map" element is left out altogether.
    mappings().saveToXml (&state, false);

    // The exact text is compared, so element names, attribute names and their order are fixed
    // here. Slide entries are stored under "Timbre", and an inactive one is written with
    // active="0" so its range survives.
    EXPECT_EQ (state.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<Midi><Map><M name=\"VOLUME LAYER 2\" cc=\"7\"/></Map>"
               "<ModWheel><A name=\"PAN LAYER 1\" active=\"1\" inverted=\"1\"/></ModWheel>"
               "<Aftertouch><A name=\"FINE LAYER 3\" active=\"1\" rangeMin=\"0.25\" rangeMax=\"0.75\"/></Aftertouch>"
               "<Timbre><A name=\"DECAY LAYER 4\" active=\"0\" rangeMin=\"0.1\" rangeMax=\"0.9\"/></Timbre></Midi>");

    juce::XmlElement preset ("Midi");
    mappings().saveToXml (&preset, true);
    EXPECT_EQ (preset.getChildByName ("Map"), nullptr);

    // Into another instrument, the stored form gives the same tables back.
    auto other = createProcessor();
    // Loading into a fresh processor shows that the tables come from the XML alone. The comparison
    // below also requires the same order of attributes.
    auto& loaded = other->getManager().getMidiManager().getMappingsManager();
    loaded.loadFromXml (&state, false);
    juce::XmlElement again ("Midi");
    loaded.saveToXml (&again, false);
    EXPECT_TRUE (again.isEquivalentTo (&state, false));

    // A preset replaces wheel, aftertouch and slide but leaves the learned controllers.
    mappings().loadFromXml (juce::parseXML ("<Midi><Map><M name=\"X\" cc=\"3\"/></Map></Midi>").get(), true);
    // The preset's own "Map" is ignored: the learned controller stays and "X" is not added.
    EXPECT_TRUE (mappings().isMapped ("VOLUME LAYER 2"));
    EXPECT_FALSE (mappings().isMapped ("X"));
    EXPECT_FALSE (mappings().isAttachedToModWheel ("PAN LAYER 1")) << "no \"ModWheel\" leaves none";
    EXPECT_FALSE (mappings().isAttachedToAftertouch ("FINE LAYER 3"));
}

// One stored state with a different defect in nearly each entry. An entry without a name or
// without a number from 0 upwards is dropped; a usable entry with a bad range is kept and its
// range repaired.
TEST_F (MidiMappingsTest, DamagedStoredEntriesAreSkippedOrRepaired)
{
    const auto xml = juce::parseXML (
        "<Midi>"
        "<Map><M name=\"\" cc=\"4\"/><M name=\"PAN LAYER 1\" cc=\"-2\"/><M name=\"FINE LAYER 1\"/><Other name=\"DECAY LAYER 1\" cc=\"130\"/></Map>"
        "<ModWheel><A name=\"SUSTAIN LAYER 1\" active=\" yes\"/><A name=\"RELEASE LAYER 1\" active=\"0\" inverted=\"1\"/></ModWheel>"
        "<Aftertouch><A name=\"VOLUME LAYER 1\" active=\"true\" rangeMin=\"0.8\" rangeMax=\"0.3\"/>"
        "<A name=\"VOLUME LAYER 2\" active=\"1\" rangeMin=\"nan\" rangeMax=\"inf\"/></Aftertouch>"
        "</Midi>");

    mappings().loadFromXml (xml.get(), false);

    // "DECAY LAYER 1" is accepted although its tag is not "M", and " yes" counts as active.
    // "RELEASE LAYER 1" is missing from the list because its entry is inactive.
    EXPECT_EQ (mappings().getMappedNames(),
               juce::StringArray ({ "DECAY LAYER 1", "SUSTAIN LAYER 1", "VOLUME LAYER 1", "VOLUME LAYER 2" }));
    EXPECT_TRUE (mappings().isMapped ("DECAY LAYER 1")) << "a number past 127 is kept and never matches";
    EXPECT_TRUE (mappings().isAttachedToModWheel ("SUSTAIN LAYER 1"));
    EXPECT_FALSE (mappings().isModWheelInverted ("SUSTAIN LAYER 1"));
    // A maximum below the minimum is raised to it: 0.8 to 0.3 becomes 0.8 to 0.8, so any pressure
    // gives 0.8. Ends that are not finite numbers fall back to 0 and 1.
    EXPECT_EQ (mappings().getAftertouchRange ("VOLUME LAYER 1"), std::pair (0.8f, 0.8f));
    EXPECT_EQ (mappings().getAftertouchRange ("VOLUME LAYER 2"), std::pair (0.0f, 1.0f)) << "no number reaches a volume";

    pressure (127);
    EXPECT_FLOAT_EQ (layer (0).getVolume(), 0.8f);
    EXPECT_FLOAT_EQ (layer (1).getVolume(), 1.0f);
}

TEST_F (MidiMappingsTest, TheStateOfTheInstrumentCarriesTheMappings)
{
    mappings().learnMidiAssignment ("VOLUME LAYER 2");
    controller (7, 10);
    mappings().attachToModWheel ("PAN LAYER 1", false);

    juce::XmlElement presetState ("S");
    manager().saveState (presetState, true);
    // Both mappings are removed before loading, so whatever is present afterwards must have come
    // from the saved state.
    mappings().clearMidiAssignment ("VOLUME LAYER 2");
    mappings().detachFromModWheel ("PAN LAYER 1");
    manager().loadState (&presetState, true);

    EXPECT_FALSE (mappings().isMapped ("VOLUME LAYER 2")) << "a preset carries no learned controllers";
    EXPECT_TRUE (mappings().isAttachedToModWheel ("PAN LAYER 1"));
}

//==============================================================================
TEST_F (MidiMappingsTest, LookingUpEveryTargetOfEveryChainAllocatesNothing)
{
    for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
    {
        manager().getMaster().getEffectChain().rebuildSlots (slot, effectNoise, true);

        // Neighbouring layers get different effects: the type runs from 1 to 10 and is never 0.
        // Slot 2 of layer index 3, for example, gets 1 + 5 % 10 = 6.
        for (int i = 0; i < QBManager::numLayers; ++i)
            layer (i).getEffectChain().rebuildSlots (slot, 1 + (slot + i) % 10, true);
    }

    // Every name tied to controller 20; controller 21 and the wheel look every one up.
    for (const auto& name : QBIds::compositeIds)
        for (int slot = 1; slot <= 4; ++slot)
            for (const auto& chain : { juce::String (" Master"), juce::String (" 1"), juce::String (" 2"), juce::String (" 3"), juce::String (" 4") })
            {
                mappings().learnMidiAssignment (name + chain + " (" + juce::String (slot) + ")");
                controller (20, 0);
            }

    // Counting starts after the setup, whose strings and table entries do allocate.
    const ScopedAllocationCounter allocations;
    mappings().applyControllerValue (21, 64, false);
    mappings().applyControllerValue (QBMidiMappingsManager::aftertouchSource, 64, false);
    EXPECT_EQ (allocations.count(), 0u);
}

//==============================================================================
TEST_F (MidiMappingsTest, TheIndexFollowsMappingChangesSlotChangesAndStateLoads)
{
    auto& chain = layer (0).getEffectChain();
    chain.rebuildSlots (1, effectDelay, true);
    chain.rebuildSlots (2, effectChorus, true);
    // Kept for the end of the test, where a newly built delay must show this same value.
    const auto feedbackBefore = slotValue (chain, 1, "FEEDBACK");

    // The completing message carries 0, so whatever is learned here is also set to 0. The later
    // checks of the chorus depth and the master volume rely on that.
    const auto learn = [this] (const char* name, int number)
    {
        mappings().learnMidiAssignment (name);
        controller (number, 0);
    };

    // In the order values are set: the master volume before the layers' effects.
    learn ("CHORUS DEPTH 1 (3)", 20);
    learn ("VOLUME MASTER", 20);
    // The chorus was learned first but is listed second, so the index follows the order of
    // applying and not of learning.
    EXPECT_EQ (indexed (20), juce::StringArray ({ "VOLUME MASTER", "CHORUS DEPTH 1 (3)" }));

    // The controller moved from the chorus to the delay, and the master volume to controller 21.
    mappings().clearMidiAssignment ("CHORUS DEPTH 1 (3)");
    learn ("DELAY FEEDBACK 1 (2)", 20);
    // A name has one controller at a time: learning it again on 21 takes it away from 20.
    learn ("VOLUME MASTER", 21);
    EXPECT_EQ (indexed (20), juce::StringArray ({ "DELAY FEEDBACK 1 (2)" }));
    EXPECT_EQ (indexed (21), juce::StringArray ({ "VOLUME MASTER" }));

    controller (20, 127);
    EXPECT_FLOAT_EQ ((float) slotValue (chain, 1, "FEEDBACK"), 1.0f);
    EXPECT_FLOAT_EQ ((float) slotValue (chain, 2, "DEPTH"), 0.0f) << "the chorus kept its last value";
    EXPECT_FLOAT_EQ (manager().getMaster().getVolume(), 0.0f);

    // A removed mapping leaves nothing behind.
    mappings().clearMidiAssignment ("DELAY FEEDBACK 1 (2)");
    EXPECT_TRUE (indexed (20).isEmpty());
    controller (20, 0);
    EXPECT_FLOAT_EQ ((float) slotValue (chain, 1, "FEEDBACK"), 1.0f);

    // A slot put in place keeps its names; a value reaches them only while the slot holds
    // their effect.
    mappings().attachToAftertouch ("DELAY FEEDBACK 1 (2)");
    const auto delay = chain.getSlotElement (1);
    const auto chorus = chain.getSlotElement (2);
    // Putting a stored effect in place leaves the mappings alone, unlike rebuilding the slot
    // further down, which removes the names of the effect it replaces.
    chain.setEffectInSlot (chorus.get(), 1, false);
    EXPECT_EQ (indexed (QBMidiMappingsManager::aftertouchSource), juce::StringArray ({ "DELAY FEEDBACK 1 (2)" }));
    pressure (0);
    EXPECT_EQ (slotValue (chain, 1, "FEEDBACK"), -1000.0);
    chain.setEffectInSlot (delay.get(), 1, false);
    pressure (64);
    EXPECT_FLOAT_EQ ((float) slotValue (chain, 1, "FEEDBACK"), 64.0f / 127.0f);

    // A slot given a new effect drops the old one's names, and they stay gone when it returns.
    learn ("DELAY SPREAD 1 (2)", 20);
    chain.rebuildSlots (1, effectPhaser, true);
    chain.rebuildSlots (1, effectDelay, true);
    EXPECT_TRUE (indexed (20).isEmpty());
    EXPECT_TRUE (indexed (QBMidiMappingsManager::aftertouchSource).isEmpty());
    pressure (127);
    controller (20, 127);
    // Neither the pressure nor the controller sent just before reached the new delay, since its
    // learned and its aftertouch entry both went with the first rebuild.
    EXPECT_EQ (slotValue (chain, 1, "FEEDBACK"), feedbackBefore) << "a new delay at its own values";

    // A state load: the stored controller moves the delay's feedback to controller 22, and the
    // stored aftertouch table replaces the present one.
    learn ("DELAY FEEDBACK 1 (2)", 20);
    mappings().attachToAftertouch ("PAN LAYER 1");
    const auto stored = juce::parseXML ("<Midi><Map><M name=\"DELAY FEEDBACK 1 (2)\" cc=\"22\"/></Map>"
                                        "<Aftertouch><A name=\"PAN LAYER 2\" active=\"1\" rangeMin=\"0\" rangeMax=\"1\"/></Aftertouch></Midi>");
    mappings().loadFromXml (stored.get(), false);

    EXPECT_TRUE (mappings().isIndexUpToDate());
    EXPECT_TRUE (indexed (20).isEmpty());
    EXPECT_EQ (indexed (22), juce::StringArray ({ "DELAY FEEDBACK 1 (2)" }));
    EXPECT_EQ (indexed (QBMidiMappingsManager::aftertouchSource), juce::StringArray ({ "PAN LAYER 2" }));
    // Layer 1 keeps its pan of 0 because its aftertouch entry was replaced by the loaded table.
    // Layer 2 now follows: pressure 0 is the far left, -1.
    pressure (0);
    EXPECT_EQ (layer (0).getPan(), 0.0f);
    EXPECT_FLOAT_EQ (layer (1).getPan(), -1.0f);
}

TEST_F (MidiMappingsTest, AChangeOnAnotherThreadAppliesAtOnceAndTheIndexCatchesUpOnTheMessageThread)
{
    // Made on the message thread, so the index already holds this name when the other thread
    // changes the tables.
    mappings().attachToAftertouch ("VOLUME LAYER 1");

    // A learn completed by incoming MIDI and a state load on the host's thread.
    std::thread other ([this]
    {
        mappings().learnMidiAssignment ("PAN LAYER 3");
        controller (30, 127);
        // With no "Map" element the learned controller 30 survives the load, while the aftertouch
        // table is replaced. The entry has no range, so it uses the full 0 to 1.
        mappings().loadFromXml (juce::parseXML ("<Midi><Aftertouch><A name=\"VOLUME LAYER 2\" active=\"1\"/></Aftertouch></Midi>").get(), false);
        pressure (127);
    });

    // Joining first means the checks do not race with the changes. This thread dispatches no
    // messages meanwhile, so the index stays as it was.
    other.join();
    EXPECT_FLOAT_EQ (layer (2).getPan(), 1.0f) << "the learned controller applies before the index has it";
    EXPECT_FLOAT_EQ (layer (1).getVolume(), 1.0f);
    EXPECT_FALSE (mappings().isIndexUpToDate()) << "made only on the message thread";
    EXPECT_EQ (indexed (QBMidiMappingsManager::aftertouchSource), juce::StringArray ({ "VOLUME LAYER 1" }));

    // The outdated index still names layer 1, but the value goes to layer 2: when the index is
    // behind, the tables themselves are consulted.
    pressure (0);
    EXPECT_FLOAT_EQ (layer (0).getVolume(), QBLayer::defaultVolume) << "an index older than the tables is not used";
    EXPECT_FLOAT_EQ (layer (1).getVolume(), 0.0f);

    mappings().refreshIndex();   // what the timer does
    EXPECT_TRUE (mappings().isIndexUpToDate());
    EXPECT_EQ (indexed (30), juce::StringArray ({ "PAN LAYER 3" }));
    EXPECT_EQ (indexed (QBMidiMappingsManager::aftertouchSource), juce::StringArray ({ "VOLUME LAYER 2" }));
}

TEST_F (MidiMappingsTest, AControllerSweepThroughTheIndexAllocatesNothingAndNeverWaitsForTheLock)
{
    fillEveryEffectSlot (manager());
    auto& masterChain = manager().getMaster().getEffectChain();
    auto& firstChain = layer (0).getEffectChain();
    auto& lastChain = layer (3).getEffectChain();
    // The names below work only if these slots hold these effects, so a different filling ends the
    // test here instead of failing later with a misleading value.
    ASSERT_EQ (masterChain.getSlotType (1), effectDelay);
    ASSERT_EQ (firstChain.getSlotType (1), effectChorus);
    ASSERT_EQ (lastChain.getSlotType (2), effectLoFi);

    // Effect parameters of three chains, whose writes off the message thread wait for it
    // without a listener call (the layers' own targets queue theirs for the message thread,
    // which this test keeps busy).
    for (const auto* name : { "DELAY FEEDBACK Master (2)", "CHORUS DEPTH 1 (2)", "LOFI DRY_WET 4 (3)" })
    {
        mappings().learnMidiAssignment (name);
        controller (20, 0);
    }

    mappings().attachToAftertouch ("CHORUS RATE 1 (2)");
    mappings().setAftertouchRange ("CHORUS RATE 1 (2)", 0.5f, 1.0f);
    // An outdated index would send the sweep to the tables, and the test would no longer measure
    // the path through the index.
    ASSERT_TRUE (mappings().isIndexUpToDate());

    // The sweep runs as an audio thread while the message thread holds the mappings' lock.
    std::atomic<bool> swept { false };
    // Starts at 1 so that the final check fails if the thread never stores its count. It needs no
    // atomic because it is read after the join.
    std::size_t allocations = 1;
    // Declared outside the locked block so the join happens after the lock is released. A sweep
    // that did wait for the lock can then finish, and the test fails instead of hanging.
    std::thread audioThread;

    {
        const juce::ScopedLock held (mappings().getLock());

        audioThread = std::thread ([&]
        {
            const ScopedAllocationCounter counter;

            // Controller 20 rises from 0 to 127 over channels 1 to 16 while the pressure falls
            // from 127 to 0, so the final values are known: 127 and 0.
            for (int value = 0; value < 128; ++value)
            {
                controller (20, value, 1 + value % 16);
                pressure (127 - value);
            }

            allocations = counter.count();
            swept = true;
        });

        // Waits at least 20 seconds before giving up, while this thread still holds the lock.
        for (int i = 0; i < 20000 && ! swept.load(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        // Must not be an ASSERT: returning here would destroy a thread that is still joinable,
        // which terminates the program.
        EXPECT_TRUE (swept.load()) << "the sweep waited for the lock";
    }

    audioThread.join();
    EXPECT_EQ (allocations, 0u);

    EXPECT_FLOAT_EQ ((float) slotValue (masterChain, 1, "FEEDBACK"), 1.0f);
    EXPECT_FLOAT_EQ ((float) slotValue (firstChain, 1, "DEPTH"), 1.0f);
    EXPECT_FLOAT_EQ ((float) slotValue (lastChain, 2, "DRY_WET"), 1.0f);
    // Pressure 0 gives the range's lower end, 0.5, which converts to 0.1 + 98.9 * 0.5 = 49.55.
    EXPECT_FLOAT_EQ ((float) slotValue (firstChain, 1, "RATE"), 0.1f + 98.9f * 0.5f) << "aftertouch 0 at the range's 0.5";
}

} // namespace
