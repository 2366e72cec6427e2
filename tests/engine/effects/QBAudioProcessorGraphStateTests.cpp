/*
 * Checks what a chain of effects stores, loads, undoes and plays. The first group of tests takes
 * the layer and master chains of a whole processor, changes their slots and compares the stored
 * XML, the modulation targets and the controller mappings with exact text. The second group builds
 * chains on their own, without a manager, and compares audio: a chain just set up must sound like
 * one whose glides have long ended. Both rely on slot elements, where attributes hold the values
 * as text.
 */
#include "engine/effects/QBAudioProcessorGraph.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "support/TestProcessor.h"

#include "EffectSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace
{

// Without the header and line breaks an element can be compared with a literal. Attributes come
// out in their stored order, so such comparisons check the order too.
juce::String singleLine (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// Malformed text is reported here with its content, but the test runs on and gets null.
std::unique_ptr<juce::XmlElement> parse (const char* text)
{
    auto element = juce::parseXML (juce::String (text));
    EXPECT_NE (element, nullptr) << text;
    return element;
}

/** A chain's slot elements, in their order, as one line (the attributes a load copied onto
    the base element are never read). */
juce::String slotXml (const QBAudioProcessorGraph& chain)
{
    juce::XmlElement effects ("Effects");
    chain.copyEffects (effects);
    juce::XmlElement children ("Effects");

    // Each child is copied because the new parent takes ownership of what it is given, while the
    // original still belongs to `effects`.
    for (auto* child : effects.getChildIterator())
        children.addChildElement (new juce::XmlElement (*child));

    return singleLine (children);
}

// GoogleTest builds a new fixture for each test, so every test starts with a processor of its own
// and no targets or mappings from another.
class ChainStateTest : public ::testing::Test
{
protected:
    QBManager& manager()                                 { return processor->getManager(); }
    QBAudioProcessorGraph& layerChain (int index)        { return manager().getLayer (index).getEffectChain(); }
    QBAudioProcessorGraph& masterChain()                 { return manager().getMaster().getEffectChain(); }
    QBMidiMappingsManager& mappings()                    { return manager().getMidiManager().getMappingsManager(); }

    void addTarget (int engine, const juce::String& name)
    {
        manager().getModulationEngine (engine).addModulationToParamsList (name, QBModulationParameter (0.5f, 0.0f, false), true);
    }

    // The names in the order the engine lists them. Comparing string arrays is sensitive to order,
    // so the tests also check that removing some targets leaves the others in sequence.
    juce::StringArray targetsOf (int engine)
    {
        juce::StringArray names;

        for (const auto& [name, parameter] : manager().getModulationEngine (engine).getModulationParamsList())
            names.add (name);

        return names;
    }

    /** Ties a name to all four kinds of controller mapping. */
    void mapEverywhere (const juce::String& name)
    {
        // Learning takes two steps: the name is armed first and the next controller message ties
        // it. All names share controller 20 on channel 1, and the replacement test counts on them
        // staying mapped side by side.
        mappings().learnMidiAssignment (name);
        mappings().processMidiMessage (juce::MidiMessage::controllerEvent (1, 20, 64));
        mappings().attachToModWheel (name, false);
        mappings().attachToAftertouch (name);
        mappings().attachToSlide (name);
    }

    // Members are made from top to bottom and destroyed in reverse, so the program kind and JUCE
    // are set up before the processor is created and outlive it.
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
};

//==============================================================================
TEST_F (ChainStateTest, TheStoredFormListsFlagsAndTypesThenTheSlotElementsAndLoadsBackTheSame)
{
    auto& chain = layerChain (0);
    // The slots are changed in the order 2, 0, 3, not in slot order, so that the stored elements
    // show which order is kept.
    chain.rebuildSlots (2, effectDelay, true);
    chain.rebuildSlots (0, effectChorus, true);
    chain.setParameterValue (2, "FEEDBACK", 0.25f, false, false);
    chain.rebuildSlots (3, effectEQ, true);
    chain.setSlotBypassed (1, true);
    chain.setActive (false);
    // Selected last, and not the slot rebuilt last, because a rebuild selects its own slot.
    chain.setSelectedSlot (2, false);

    juce::XmlElement stored ("Effects");
    chain.saveToXml (&stored);

    juce::StringArray names;

    for (int i = 0; i < stored.getNumAttributes(); ++i)
        names.add (stored.getAttributeName (i) + "=" + stored.getAttributeValue (i));

    // For each slot, s0 to s3 hold the bypass and s0fx to s3fx the type: s1=1 is the bypassed slot
    // 1, s2fx=2 the delay in slot 2. An empty slot writes both as well, with type 0.
    EXPECT_EQ (names.joinIntoString (" "), "active=0 slotSelected=2 s0=0 s0fx=6 s1=1 s1fx=0 s2=0 s2fx=2 s3=0 s3fx=3");

    // The elements in the order of the last changes: slots 1 and 3 as the first rebuild left
    // them, then each rebuilt slot.
    juce::StringArray children;

    for (auto* child : stored.getChildIterator())
        children.add (singleLine (*child));

    // A slot element lists the values that were set, here the one FEEDBACK, and not the effect's
    // other parameters. An empty slot keeps an element of type 0.
    EXPECT_EQ (children.joinIntoString (" "),
               "<S SlotNum=\"1\" type=\"0\"/> <S SlotNum=\"2\" type=\"2\" FEEDBACK=\"0.25\"/> "
               "<S SlotNum=\"0\" type=\"6\"/> <S SlotNum=\"3\" type=\"3\"/>");

    auto& other = layerChain (2);
    other.loadFromXml (&stored);

    EXPECT_FALSE (other.isActive());
    EXPECT_EQ (other.getSelectedSlot(), 2);

    for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
    {
        EXPECT_EQ (other.getSlotType (slot), chain.getSlotType (slot)) << "slot " << slot;
        EXPECT_EQ (other.isSlotBypassed (slot), chain.isSlotBypassed (slot)) << "slot " << slot;
    }

    // The name comes from the processor in the node, which shows that the effect itself was built
    // and not just its type noted.
    EXPECT_EQ (other.getSlotNode (2)->getProcessor()->getName(), "DELAY");
    EXPECT_EQ (slotXml (other), slotXml (chain));

    juce::XmlElement again ("Effects");
    other.saveToXml (&again);
    // False means that the order of attributes counts, so saving what was loaded must repeat the
    // first form exactly, order included.
    EXPECT_TRUE (again.isEquivalentTo (&stored, false)) << singleLine (again);
}

TEST_F (ChainStateTest, AStoredEqualiserLoadsInItsSlotWithItsValues)
{
    auto& chain = layerChain (1);
    const auto stored = parse (R"(<Effects s1fx="3"><S SlotNum="1" type="3" HIGH_GAIN="0.5" FREQUENCY_2="900.0"/></Effects>)");
    chain.loadFromXml (stored.get());

    EXPECT_EQ (chain.getSlotType (1), effectEQ);
    // An assertion rather than an expectation, because the next check dereferences the node.
    ASSERT_NE (chain.getSlotNode (1), nullptr);
    EXPECT_EQ (chain.getSlotNode (1)->getProcessor()->getName(), "EQ");
    EXPECT_EQ (chain.getSelectedSlot(), 3) << "no stored element names slot 0, so the last emptied stays selected";

    const auto element = chain.getSlotElement (1);
    ASSERT_NE (element, nullptr);
    // Compared as text, so a load that rewrote 900.0 as 900 would fail.
    EXPECT_EQ (element->getStringAttribute ("HIGH_GAIN"), "0.5");
    EXPECT_EQ (element->getStringAttribute ("FREQUENCY_2"), "900.0");

    // No modulation target was added for this chain, so its modulated copy has to equal the stored
    // element.
    const auto copy = chain.getModulatedSlotElement (1);
    ASSERT_NE (copy, nullptr);
    EXPECT_TRUE (copy->isEquivalentTo (element.get(), false));
}

TEST_F (ChainStateTest, AStoredChainWithoutAttributesKeepsTheFlagsAndLoadsOnlyItsElements)
{
    auto& chain = masterChain();
    // Both slots are filled and both flags moved first, so that what the load empties can be told
    // from what it leaves alone.
    chain.rebuildSlots (0, effectReverb, true);
    chain.rebuildSlots (1, effectFilter, true);
    chain.setSlotBypassed (1, true);
    chain.setActive (false);

    // Slot 7 lies beyond the four slots of the stored form; its element must not keep the one for
    // slot 1 from loading.
    const auto stored = parse (R"(<Effects><S SlotNum="1" type="4" FREQUENCY="300.0"/><S SlotNum="7" type="2"/></Effects>)");
    chain.loadFromXml (stored.get());

    EXPECT_FALSE (chain.isActive());
    EXPECT_TRUE (chain.isSlotBypassed (1));
    EXPECT_EQ (chain.getSlotType (0), 0) << "emptied";
    EXPECT_EQ (chain.getSlotType (1), effectFilter);
    EXPECT_EQ (chain.getSelectedSlot(), 3);
    EXPECT_EQ (chain.getSlotElement (1)->getStringAttribute ("FREQUENCY"), "300.0");

    // An element without children still counts as a chain, so it empties every slot, while the
    // bypass of slot 1 stays set.
    chain.loadFromXml (parse ("<Effects/>").get());

    for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
        EXPECT_EQ (chain.getSlotType (slot), 0) << "slot " << slot;

    EXPECT_TRUE (chain.isSlotBypassed (1));
    // Null is accepted both ways; the check is simply that the calls return.
    chain.loadFromXml (nullptr);
    chain.saveToXml (nullptr);
}

TEST_F (ChainStateTest, ASelectedSlotComesBackWhenAStoredElementNamesIt)
{
    auto& chain = layerChain (3);
    // The element for slot 0 comes last but the stored choice is slot 1, so the selection must not
    // just follow the last slot filled.
    chain.loadFromXml (parse (R"(<Effects slotSelected="1"><S SlotNum="1" type="6"/><S SlotNum="0" type="7"/></Effects>)").get());

    EXPECT_EQ (chain.getSelectedSlot(), 1);
    EXPECT_EQ (chain.getSlotType (0), effectPhaser);
    // The slots without a stored element come first, as empty ones, followed by the stored
    // elements in their stored order, 1 before 0.
    EXPECT_EQ (slotXml (chain), "<Effects><S SlotNum=\"2\" type=\"0\"/><S SlotNum=\"3\" type=\"0\"/>"
                                "<S SlotNum=\"1\" type=\"6\"/><S SlotNum=\"0\" type=\"7\"/></Effects>");
}

//==============================================================================
TEST_F (ChainStateTest, ReplacingAnEffectRemovesExactlyTheTargetsAndMappingsThatNamedItInThatSlot)
{
    // The same effect sits in the same slot of three chains, so nothing but the layer part of a
    // name tells their targets apart.
    for (auto* chain : { &layerChain (0), &layerChain (2), &masterChain() })
        chain->rebuildSlots (1, effectDelay, true);

    // A name holds the effect, the parameter, the layer counted from 1 or Master, and the slot
    // counted from 1 in brackets. Slot 1 of layer chain 0 is therefore "1 (2)".
    const juce::StringArray leaving { "DELAY FEEDBACK 1 (2)", "DELAY DRY_WET 1 (2)" };
    // Near misses: another layer, the master, another slot, another effect and a name that is no
    // effect's. "11 (2)" ends in the same characters as "1 (2)", so matching by the end of the
    // name alone would remove it wrongly.
    const juce::StringArray staying { "DELAY FEEDBACK 3 (2)", "DELAY FEEDBACK Master (2)", "DELAY FEEDBACK 1 (3)",
                                      "REVERB DRY_WET 1 (2)", "DELAY FEEDBACK 11 (2)", "VOLUME LAYER 1" };

    for (const auto& name : leaving)
    {
        // Engine 0 gets just the leaving names, engine 2 just the staying ones and engine 3 both,
        // so the removal is checked on a list that empties, one that is untouched and one that is
        // mixed.
        addTarget (0, name);
        addTarget (3, name);
        mapEverywhere (name);
    }

    for (const auto& name : staying)
    {
        addTarget (2, name);
        addTarget (3, name);
        mapEverywhere (name);
    }

    layerChain (0).rebuildSlots (1, effectReverb, true);

    EXPECT_TRUE (targetsOf (0).isEmpty());
    EXPECT_EQ (targetsOf (2), staying);
    EXPECT_EQ (targetsOf (3), staying);
    // With every leaving name gone, the count matches the staying names exactly.
    EXPECT_EQ (mappings().getMappedNames().size(), staying.size());

    for (const auto& name : leaving)
    {
        SCOPED_TRACE (name.toStdString());
        EXPECT_FALSE (mappings().isMapped (name));
        EXPECT_FALSE (mappings().isAttachedToModWheel (name));
        EXPECT_FALSE (mappings().isAttachedToAftertouch (name));
        EXPECT_FALSE (mappings().isAttachedToSlide (name));
    }

    // Cuts slot 1's element out of the line, from its opening up to and including its closing. It
    // must hold no more than its number and the reverb's type.
    EXPECT_EQ (slotXml (layerChain (0)).fromFirstOccurrenceOf ("<S SlotNum=\"1\"", true, false).upToFirstOccurrenceOf ("/>", true, false),
               "<S SlotNum=\"1\" type=\"1\"/>");
    EXPECT_EQ (layerChain (0).getSelectedSlot(), 1);
}

TEST_F (ChainStateTest, ChoosingTheHeldEffectKeepsItsNodeAndTargetsAndResetsItsValues)
{
    auto& chain = layerChain (1);
    chain.rebuildSlots (0, effectDelay, true);
    chain.setParameterValue (0, "FEEDBACK", 0.9f, false, false);
    addTarget (1, "DELAY FEEDBACK 2 (1)");
    mapEverywhere ("DELAY FEEDBACK 2 (1)");
    // Kept to compare addresses: the same node afterwards means that the effect was not built
    // anew.
    auto* node = chain.getSlotNode (0);

    chain.rebuildSlots (0, effectDelay, true);

    EXPECT_EQ (chain.getSlotNode (0), node);
    EXPECT_EQ (targetsOf (1), juce::StringArray ("DELAY FEEDBACK 2 (1)"));
    EXPECT_TRUE (mappings().isMapped ("DELAY FEEDBACK 2 (1)"));
    // The FEEDBACK of 0.9 is gone, although the node stayed.
    EXPECT_EQ (singleLine (*chain.getSlotElement (0)), "<S SlotNum=\"0\" type=\"2\"/>");
}

TEST_F (ChainStateTest, EmptyingAMasterSlotRemovesItsMasterNames)
{
    masterChain().rebuildSlots (0, effectReverb, true);
    // The second name belongs to slot 0 of the first layer; emptying the master's slot 0 must
    // leave it in place.
    addTarget (0, "REVERB DRY_WET Master (1)");
    addTarget (0, "REVERB DRY_WET 1 (1)");
    mapEverywhere ("REVERB DRY_WET Master (1)");

    masterChain().rebuildSlots (0, effectEmpty, true);

    EXPECT_EQ (targetsOf (0), juce::StringArray ("REVERB DRY_WET 1 (1)"));
    EXPECT_TRUE (mappings().getMappedNames().isEmpty());
}

TEST_F (ChainStateTest, APresetWhoseMasterEffectsAreModulatedKeepsThoseModulations)
{
    masterChain().rebuildSlots (0, effectReverb, true);
    layerChain (0).rebuildSlots (2, effectChorus, true);
    addTarget (1, "REVERB DRY_WET Master (1)");
    addTarget (1, "CHORUS RATE 1 (3)");

    juce::XmlElement preset ("Preset");
    // The snapshot holds the effects together with the targets that name them, so loading has to
    // bring back both in a way that keeps the targets.
    manager().saveState (preset, true);

    // Another sound in between: other effects in those slots, no targets.
    masterChain().rebuildSlots (0, effectDelay, true);
    layerChain (0).rebuildSlots (2, effectPhaser, true);
    // Clears the engine, so that any target found after the load must have come from the preset.
    manager().getModulationEngine (1).removeAllModulations();

    {
        // The load runs under the processor's state lock, and the inner block releases the lock
        // before the checks.
        const juce::ScopedLock sl (processor->getStateLock());
        manager().loadState (&preset, true);
    }

    EXPECT_EQ (masterChain().getSlotType (0), effectReverb);
    EXPECT_EQ (layerChain (0).getSlotType (2), effectChorus);
    EXPECT_EQ (targetsOf (1), juce::StringArray ({ "REVERB DRY_WET Master (1)", "CHORUS RATE 1 (3)" }));
}

//==============================================================================
TEST_F (ChainStateTest, SetEffectInSlotRenumbersACopyAndLeavesTheCallersElement)
{
    auto& chain = layerChain (0);
    chain.prepare (48000.0, 64, 2);
    // Names the chorus in slot 2 of this chain, the slot that is filled below and then given
    // another effect.
    addTarget (0, "CHORUS RATE 1 (3)");
    // The element claims slot 0 but goes into slot 2, so its copy needs a new number while this
    // one must keep the old.
    const auto element = parse (R"(<S SlotNum="0" type="6" RATE="5.0"/>)");

    chain.setEffectInSlot (element.get(), 2, true);

    EXPECT_EQ (singleLine (*element), "<S SlotNum=\"0\" type=\"6\" RATE=\"5.0\"/>");
    EXPECT_EQ (singleLine (*chain.getSlotElement (2)), "<S SlotNum=\"2\" type=\"6\" RATE=\"5.0\"/>");
    EXPECT_EQ (chain.getSlotType (2), effectChorus);
    EXPECT_EQ (chain.getSelectedSlot(), 2);

    // Moving another effect in removes nothing either.
    chain.setEffectInSlot (parse (R"(<S type="7"/>)").get(), 2, false);
    // Unlike a rebuild, which drops the names of the effect it replaces, this call leaves the
    // chorus target alone even though a phaser now holds the slot.
    EXPECT_EQ (targetsOf (0), juce::StringArray ("CHORUS RATE 1 (3)"));
    EXPECT_EQ (chain.getSlotNode (2)->getProcessor()->getName(), "PHASER");

    // A null element and slot 4, one past the last, are both ignored, and the phaser stays.
    chain.setEffectInSlot (nullptr, 2, true);
    chain.setEffectInSlot (element.get(), 4, true);
    EXPECT_EQ (chain.getSlotType (2), effectPhaser);
}

TEST_F (ChainStateTest, UndoBringsBackAReplacedEffectWithItsValues)
{
    auto& chain = layerChain (2);
    chain.rebuildSlots (1, effectDelay, true);
    chain.setParameterValue (1, "TIME_LEFT", 250.0f, false, false);

    auto& actions = manager().getActionManager();
    // The delay and its time are set before the action begins, so a single undo returns to them
    // and not to the empty slot.
    actions.beginAction();
    chain.rebuildSlots (1, effectReverb, true);
    actions.commitAction();
    actions.undo();

    EXPECT_EQ (chain.getSlotType (1), effectDelay);
    EXPECT_EQ (chain.getSlotNode (1)->getProcessor()->getName(), "DELAY");
    // The element carries the value as text, and a float of 250 is written as 250.0.
    EXPECT_EQ (chain.getSlotElement (1)->getStringAttribute ("TIME_LEFT"), "250.0");
}

} // namespace

namespace
{

using namespace effectsignals;

/** One effect with stored settings far from those it is made with. */
struct StoredEffect
{
    // Names the case in the trace when a check fails; the values are attribute ids with their
    // text.
    const char* what;
    int type;
    std::vector<std::pair<const char*, const char*>> values;
};

const std::vector<StoredEffect>& storedEffects()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<StoredEffect> effects {
        { "reverb, preset C, mostly wet", effectReverb, { { "PRESET_SELECTED", "2" }, { "DRY_WET", "0.9" } } },
        { "delay, 5 and 7 ms, feedback 0.9, all wet", effectDelay,
          { { "SYNC", "0" }, { "TIME_LEFT", "5" }, { "TIME_RIGHT", "7" }, { "FEEDBACK", "0.9" }, { "SPREAD", "1" }, { "DRY_WET", "1" } } },
        { "equaliser, every band moved", effectEQ,
          { { "HIGH_GAIN", "0.1" }, { "FREQUENCY_1", "5000" }, { "MID_GAIN", "3" }, { "FREQUENCY_2", "800" },
            { "LOW_GAIN", "0.2" }, { "FREQUENCY_3", "100" } } },
        { "filter, low-pass at 300 Hz", effectFilter, { { "FREQUENCY", "300" }, { "RESONANCE", "5" }, { "TYPE", "0" } } },
        { "distortion, full drive, all wet", effectDistortion, { { "DRIVE", "1" }, { "DRY_WET", "1" } } },
        { "chorus, deep, all wet", effectChorus, { { "RATE", "5" }, { "DEPTH", "1" }, { "DRY_WET", "1" } } },
        { "phaser, deep, little of its own mix", effectPhaser,
          { { "DEPTH", "1" }, { "FEEDBACK", "-0.9" }, { "MIX", "0.2" }, { "DRY_WET", "1" } } },
        { "lo-fi, four steps held in pairs, all wet", effectLoFi, { { "NOISE", "0" }, { "BIT", "4" }, { "RATE", "2" }, { "DRY_WET", "1" } } },
        { "compressor, hard, mostly dry", effectCompressor, { { "THRESHOLD", "0.05" }, { "RATIO", "10" }, { "DRY_WET", "0.3" } } },
        { "limiter at -20 dB", effectLimiter, { { "THRESHOLD", "0.1" }, { "COMPENSATE_GAIN", "1" } } },
    };

    return effects;
}

/** A chain's stored form with the effect in slot 0. */
juce::XmlElement storedChain (const StoredEffect& effect)
{
    juce::XmlElement chain ("Effects");
    // The type appears twice, as in the form a chain saves: as s0fx on the chain and as type on
    // the slot element.
    chain.setAttribute ("s0fx", effect.type);
    auto* slot = chain.createNewChildElement ("S");
    slot->setAttribute ("SlotNum", 0);
    slot->setAttribute ("type", effect.type);

    for (const auto& [id, value] : effect.values)
        slot->setAttribute (id, value);

    return chain;
}

constexpr double chainRate = 48000.0;
constexpr int chainBlock = 512;
// A glide of half a millisecond is 24 samples at this rate. A block of 16 ends two thirds of the
// way through, so a glide still running after a load is heard; a block of 512 would jump over it.
constexpr int shortBlock = 16;   // shorter than the half-millisecond glides of the filters

/** A sine with noise on it, as a layer plays, over four blocks. */
juce::AudioBuffer<float> playedNote()
{
    // The sine peaks at 0.6 and the noise at 0.3, so the sum stays within 0.9. The seed is fixed,
    // which makes every call return the same note and lets separate runs be compared.
    auto signal = makeSine (187.0, chainRate, 4 * chainBlock, 0.6f);
    const auto noise = makeNoise (signal.getNumSamples(), 11, 0.3f);

    for (int c = 0; c < 2; ++c)
        signal.addFrom (c, 0, noise, c, 0, signal.getNumSamples());

    return signal;
}

// The signal is taken by value, so the caller's copy stays as it was. The chain keeps its running
// state and glides from one call to the next, which the lo-fi test uses.
juce::AudioBuffer<float> playThrough (QBAudioProcessorGraph& chain, juce::AudioBuffer<float> signal, int blockLength = chainBlock)
{
    for (int start = 0; start < signal.getNumSamples(); start += blockLength)
    {
        // Refers to the signal's own samples, so the chain writes its output straight into the
        // buffer that is returned.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, juce::jmin (blockLength, signal.getNumSamples() - start));
        chain.processBlock (block);
    }

    return signal;
}

/** What the effect gives the note once its glides have long ended: played a second of silence
    after the load, then reset, so that it starts from the running state of a new one. */
juce::AudioBuffer<float> settledAnswer (const StoredEffect& effect)
{
    QBAudioProcessorGraph chain (nullptr, 0);
    chain.prepare (chainRate, chainBlock, 2);
    const auto stored = storedChain (effect);
    chain.loadFromXml (&stored);

    juce::AudioBuffer<float> silence (2, (int) chainRate);
    silence.clear();
    // The output is dropped; the call is made for the time that passes in the chain.
    playThrough (chain, silence);
    chain.getSlotNode (0)->getProcessor()->reset();
    // Uses the same block length as the runs it is compared with, because values that move at
    // block edges make the sound depend on that length.
    return playThrough (chain, playedNote(), shortBlock);
}

TEST (ChainValuesTest, AnEffectBuiltLoadedOrPreparedPlaysItsStoredSettingsFromTheFirstSample)
{
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // Three routes to the same effect: load into a prepared chain, prepare a loaded chain, or set
    // the slot directly. Each has its own moment at which the glides must be brought to their
    // targets.
    const std::pair<const char*, std::function<void (QBAudioProcessorGraph&, const juce::XmlElement&)>> ways[] {
        { "loaded", [] (QBAudioProcessorGraph& chain, const juce::XmlElement& stored)
          {
              chain.prepare (chainRate, chainBlock, 2);
              chain.loadFromXml (&stored);
          } },
        { "prepared after loading", [] (QBAudioProcessorGraph& chain, const juce::XmlElement& stored)
          {
              chain.loadFromXml (&stored);
              chain.prepare (chainRate, chainBlock, 2);
          } },
        { "put into its slot", [] (QBAudioProcessorGraph& chain, const juce::XmlElement& stored)
          {
              chain.prepare (chainRate, chainBlock, 2);
              // Passes the slot element alone, so the attributes of the chain play no part in this
              // route.
              chain.setEffectInSlot (stored.getFirstChildElement(), 0, true);
          } },
    };

    for (const auto& effect : storedEffects())
    {
        const auto expected = settledAnswer (effect);
        const auto stored = storedChain (effect);

        for (const auto& [way, setUp] : ways)
        {
            SCOPED_TRACE (juce::String (effect.what) + ", " + way);
            // A new chain for each route, so no running state carries over from the one before.
            QBAudioProcessorGraph chain (nullptr, 0);
            setUp (chain, stored);

            const auto played = playThrough (chain, playedNote(), shortBlock);
            // An effect that began at its default values and glided to the stored ones would
            // differ in the first blocks.
            EXPECT_LT (largestDifference (played, expected, 0, played.getNumSamples()), 1.0e-5f);
        }
    }
}

TEST (ChainValuesTest, ALoFiAtOneStepIsSilentFromTheStartAndAChangeWhilePlayingGlides)
{
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    QBAudioProcessorGraph chain (nullptr, 0);
    chain.prepare (chainRate, chainBlock, 2);

    // With one step there is a single output level, and an all-wet blend lets none of the note
    // past it.
    const StoredEffect oneStep { "lo-fi at one step", effectLoFi, { { "NOISE", "0" }, { "BIT", "1" }, { "RATE", "1" }, { "DRY_WET", "1" } } };
    const auto stored = storedChain (oneStep);
    chain.loadFromXml (&stored);
    const auto note = playedNote();
    const auto silent = playThrough (chain, note);

    // The magnitude must be exactly zero: a blend still gliding from another value would let some
    // of the dry note through at the start.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (silent.getMagnitude (c, 0, silent.getNumSamples()), 0.0f) << "channel " << c;

    // Moving the blend to all dry while playing glides there over the mixer's 50 ms.
    chain.setParameterValue (0, "DRY_WET", 0.0f, false, true);
    const auto gliding = playThrough (chain, note);
    // The glide takes 2400 samples, so the first 512 reach about a fifth of the way and stay well
    // below half the note's level. A blend that jumped would give the full level.
    EXPECT_LT (rms (gliding, 0, 0, chainBlock), 0.5 * rms (note, 0, 0, chainBlock));

    // Another 4800 samples, which with the 2048 of the note are well past the glide's 2400.
    juce::AudioBuffer<float> later (2, (int) (chainRate * 0.1));
    later.clear();
    playThrough (chain, later);
    const auto dry = playThrough (chain, note);
    // All dry, the chain must hand the note back unchanged but for rounding, and without delay.
    EXPECT_LT (largestDifference (dry, note, 0, note.getNumSamples()), 1.0e-6f);
}

} // namespace
