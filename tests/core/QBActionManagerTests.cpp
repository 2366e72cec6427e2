/*
 * Checks undo and redo by changing a live instrument, stepping through its history and comparing
 * what it reports before and after. The describe functions turn layers, modulation engines, master
 * and pad into text, so whole states can be compared as strings. The fixture wraps an edit in
 * begin and commit, which makes it one step of the history. Fixed sequences come first, then
 * tables of single settings, then random edits held against a simple list model, and last the
 * callback lock, the sound list and sounding notes. Tests that loop over cases create a new
 * processor for each case, so its history starts empty.
 */
#include "core/QBActionManager.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "core/QBStoredBlock.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBArpsManager.h"
#include "engine/performance/QBChordEngine.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/performance/QBXYPadEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSoundsManager.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <numeric>
#include <thread>
#include <vector>

namespace
{

// Line breaks and the XML header are left out, so an element fits into one line of a description
// and compares as plain text.
juce::String singleLine (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// The text joins what the chain says about itself, what its graph nodes report and its stored
// effects. A restore that updates one of these but not another therefore shows up as a difference.
juce::String describeChain (QBAudioProcessorGraph& chain)
{
    juce::XmlElement effects ("Effects");
    chain.copyEffects (effects);

    juce::String text;
    text << "on " << (int) chain.isActive() << " sel " << chain.getSelectedSlot();

    for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
    {
        // What plays: the slot's node in the graph and whether it runs.
        auto* node = chain.getSlotNode (slot);
        // A slot without a node prints "-", which keeps an empty slot apart from one whose node is
        // bypassed and prints "off".
        text << " [" << (int) chain.isSlotBypassed (slot) << " " << chain.getSlotType (slot) << " "
             << (node != nullptr ? node->getProcessor()->getName() + (node->isBypassed() ? " off" : " on") : "-") << "]";
    }

    return text << " " << singleLine (effects);
}

// The sampler engine goes in as its encoded settings block, the chord and arpeggiator engines as
// the XML they write themselves. The three switches print as adjoining digits: "101" is a layer
// that is active, not soloed and linked.
juce::String describeLayer (QBLayer& layer)
{
    auto& engine = layer.getSamplerEngine();
    juce::XmlElement chord ("Chord"), arp ("Arp");
    layer.getChordEngine().toXml (chord);
    layer.getArpEngine().toXml (arp, false);

    juce::String text;
    text << "layer " << layer.getIndex() << ": " << (int) layer.isActive() << (int) layer.isSoloed() << (int) layer.isLinked()
         << " pan " << layer.getPan() << " vol " << layer.getVolume()
         << " engine " << QBStoredBlock::encode (engine.getSettingsBlock())
         << " " << singleLine (chord) << " " << singleLine (arp)
         << " chain " << describeChain (layer.getEffectChain());
    return text;
}

// The casts make enums and switches print as numbers, so a change of shape, motion or note length
// is visible as a different digit.
juce::String describeModulationEngine (const QBModulationEngine& engine)
{
    juce::String text;
    text << "mod " << (int) engine.getIndex() << ": shape " << (int) engine.getSelectedShapeType() << " rate " << engine.getFrequency()
         << " len " << (int) engine.getLoopLengthRate() << " sync " << (int) engine.isSyncActive()
         << " retrig " << (int) engine.isRetriggerActive() << " motion " << (int) engine.getMotion()
         << " steps " << (int) engine.getSequencerLengthStepsNumber() << " bypass " << (int) engine.isBypassAllActive()
         << " inf " << (int) engine.isInfinityActive() << "/" << (int) engine.getInfinityCounter() << " seq";

    // The values of steps beyond the current sequence length are listed as well, so a restore that
    // lost them would be noticed although they are not in use.
    for (int step = 0; step < QBModulationEngine::numSequencerSteps; ++step)
        text << " " << engine.getSequencerStepValue (step);

    // Amount, range position and bypass stand beside the name, so two lists with the same targets
    // but different depths do not compare as equal.
    for (const auto& [name, target] : engine.getModulationParamsList())
        text << " {" << name << " " << target.amount << " " << target.rangePosition << " " << (int) target.bypassActive << "}";

    return text;
}

// Holds the pad's position as angle and distance together with its movement settings, because the
// test table changes both kinds.
juce::String describeXYPad (const QBXYPadEngine& pad)
{
    juce::String text;
    text << "pad " << (int) pad.isActive() << " " << pad.getAngle() << " " << pad.getDistance()
         << " move " << (int) pad.isMovementActive() << (int) pad.isMovementSyncActive() << " " << (int) pad.getMovementShape()
         << " " << pad.getMovementFrequency() << " " << (int) pad.getMovementLoopLength();
    return text;
}

/** Every setting that a snapshot holds, as text: two equal descriptions are the same sound. */
juce::String describeSoundShaping (QBManager& manager)
{
    // One line for each layer, modulation engine, the master and the pad, so a mismatch can be
    // traced to the part that differs.
    juce::StringArray lines;

    for (int i = 0; i < QBManager::numLayers; ++i)
        lines.add (describeLayer (manager.getLayer (i)));

    for (int i = 0; i < QBManager::numModulationEngines; ++i)
        lines.add (describeModulationEngine (manager.getModulationEngine (i)));

    auto& master = manager.getMaster();
    lines.add ("master " + juce::String (master.getVolume()) + " " + juce::String (master.getPan())
               + " chain " + describeChain (master.getEffectChain()));
    lines.add (describeXYPad (manager.getXYPad()));
    return lines.joinIntoString ("\n");
}

/** An "Effects" element with one stored slot of the given type and a parameter value. */
std::unique_ptr<juce::XmlElement> effectsWithSlot (int slot, int type, float value)
{
    // Callers pass on the raw pointer of the returned temporary. It lives until the end of the
    // full expression, so it is valid during the loadSlots call but must not be kept after it.
    auto effects = std::make_unique<juce::XmlElement> ("Effects");
    auto* s = effects->createNewChildElement ("S");
    s->setAttribute ("SlotNum", slot);
    s->setAttribute ("type", type);
    s->setAttribute ("DRY_WET", value);
    return effects;
}

// Gives each test a fresh processor in plug-in mode. The accessors go through the processor on
// each call, so they stay right after a test assigns a new one, whereas a reference taken before
// that would dangle.
class ActionManagerTest : public ::testing::Test
{
protected:
    QBManager& manager()                { return processor->getManager(); }
    QBActionManager& actions()          { return manager().getActionManager(); }
    QBLayer& layer (int index)          { return manager().getLayer (index); }
    float volume()                      { return layer (0).getVolume(); }

    /** One undoable edit of an editor control: begin, change, commit. */
    void act (const std::function<void()>& change)
    {
        // The change has to sit between the two calls: begin fixes the state that undo returns to,
        // and commit closes the step.
        actions().beginAction();
        change();
        actions().commitAction();
    }

    /** Action n sets layer 1's volume to n / 100, so the volume tells which state is shown. */
    void actVolume (int n)
    {
        act ([this, n] { layer (0).setVolume (levelOf (n), true, false); });
    }

    // The largest n the tests pass is 100, which gives 1.0, so the levels stay within 0 to 1 and
    // neighbouring steps differ by 0.01.
    static float levelOf (int n)        { return (float) n / 100.0f; }

    // Declaration order matters here. The program kind and the JUCE initialiser are constructed
    // before the processor and destroyed after it, so it finds both in place for its whole life.
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
};

//==============================================================================
TEST_F (ActionManagerTest, UndoStepsBackThroughEachActionAndRedoReturns)
{
    // Set outside an action, so it makes no step of its own. It is the state the first action
    // starts from and the furthest that undo can go back.
    layer (0).setVolume (levelOf (0), true, false);

    for (int n = 1; n <= 3; ++n)
        actVolume (n);

    // Three actions leave the volume at 0.03; the undos then show 0.02, 0.01 and 0.00, and one
    // more must leave it at 0.00.
    for (const int expected : { 2, 1, 0, 0 })   // the fourth undo finds nothing
    {
        actions().undo();
        EXPECT_FLOAT_EQ (volume(), levelOf (expected));
    }

    EXPECT_FALSE (actions().canUndo());

    // The way back up: 0.01, 0.02, 0.03, and a further redo stays at the newest state.
    for (const int expected : { 1, 2, 3, 3 })   // the fourth redo finds nothing
    {
        actions().redo();
        EXPECT_FLOAT_EQ (volume(), levelOf (expected));
    }

    EXPECT_FALSE (actions().canRedo());
}

TEST_F (ActionManagerTest, ANewActionDropsTheStepsRedoCouldReturnTo)
{
    layer (0).setVolume (levelOf (0), true, false);
    actVolume (1);
    actVolume (2);

    actions().undo();
    ASSERT_FLOAT_EQ (volume(), levelOf (1));
    ASSERT_TRUE (actions().canRedo());

    // The history stands at 1 with 2 still ahead. Recording 7 here replaces 2, so the steps left
    // are 0, 1 and 7.
    actVolume (7);
    EXPECT_FALSE (actions().canRedo());

    // With nothing ahead, redo has to stay at 7. Had the old step survived, the volume would show
    // 0.02.
    actions().redo();
    EXPECT_FLOAT_EQ (volume(), levelOf (7)) << "the dropped step must not come back";

    actions().undo();
    EXPECT_FLOAT_EQ (volume(), levelOf (1)) << "back to the state before the new action";
    actions().undo();
    EXPECT_FLOAT_EQ (volume(), levelOf (0)) << "then to the state before the first action";
}

TEST_F (ActionManagerTest, AFullRingUndoesThirtyNineStepsAndRedoesThemAll)
{
    // 39 actions fill the history exactly, while 45 and 100 overflow it and push out the oldest
    // steps. With 45 actions the undos lead from 0.45 down to 0.06, and the states 0.00 to 0.05
    // are out of reach.
    for (const int numActions : { 39, 45, 100 })
    {
        SCOPED_TRACE (numActions);
        // Each count needs an empty history; steps left from the count before would let undo go on
        // past the expected end.
        processor = createProcessor();
        layer (0).setVolume (levelOf (0), true, false);

        for (int n = 1; n <= numActions; ++n)
            actVolume (n);

        // The level after each undo is checked, not just the last, so a slot that was skipped or
        // shown twice is caught at the step where it happens.
        for (int step = 1; step <= QBActionManager::maxUndoSteps; ++step)
        {
            ASSERT_TRUE (actions().canUndo()) << step;
            actions().undo();
            ASSERT_FLOAT_EQ (volume(), levelOf (numActions - step)) << step;
        }

        EXPECT_FALSE (actions().canUndo());
        // One undo past the oldest kept step must change nothing: with 100 actions the volume
        // stays at 0.61.
        actions().undo();
        EXPECT_FLOAT_EQ (volume(), levelOf (numActions - QBActionManager::maxUndoSteps));

        // The counter runs down from 38 to 0 while the level climbs. With 45 actions the first
        // redo shows 0.07 and the last 0.45.
        for (int step = QBActionManager::maxUndoSteps - 1; step >= 0; --step)
        {
            actions().redo();
            ASSERT_FLOAT_EQ (volume(), levelOf (numActions - step));
        }

        EXPECT_FALSE (actions().canRedo());
    }
}

TEST_F (ActionManagerTest, UndoDuringAPendingActionCommitsItAndUndoesIt)
{
    layer (0).setVolume (levelOf (0), true, false);
    actVolume (1);

    // Begun but left without a commit, as when undo is pressed while a control is still held.
    actions().beginAction();
    layer (0).setVolume (levelOf (2), true, false);
    ASSERT_TRUE (actions().isActionPending());

    // Undo first closes the pending action, which makes the history 0, 1, 2, and then steps back
    // from 2 to 1.
    actions().undo();
    EXPECT_FALSE (actions().isActionPending());
    EXPECT_FLOAT_EQ (volume(), levelOf (1));

    actions().redo();
    EXPECT_FLOAT_EQ (volume(), levelOf (2)) << "the committed action is an ordinary step";

    // From 2, two undos pass 1 and reach 0, which shows that the implicit commit added exactly one
    // step.
    actions().undo();
    actions().undo();
    EXPECT_FLOAT_EQ (volume(), levelOf (0));
}

TEST_F (ActionManagerTest, RedoWithNothingUndoneChangesNothing)
{
    actVolume (5);
    // The full description is compared and not just the volume, since a redo that applied some
    // stale snapshot could disturb other settings.
    const auto before = describeSoundShaping (manager());

    actions().redo();
    EXPECT_EQ (describeSoundShaping (manager()), before);

    // A pending action is committed, not undone, by redo.
    actions().beginAction();
    layer (0).setVolume (levelOf (6), true, false);
    // Nothing lies ahead of the action just closed, so the volume keeps the edited 0.06.
    actions().redo();
    EXPECT_FALSE (actions().isActionPending());
    EXPECT_FLOAT_EQ (volume(), levelOf (6));
}

TEST_F (ActionManagerTest, ASecondBeginBeforeTheCommitRecordsNothing)
{
    layer (0).setVolume (levelOf (0), true, false);

    actions().beginAction();
    layer (0).setVolume (levelOf (1), true, false);
    // The first begin fixed the starting state at 0. If this one took a new start, the undo below
    // would stop at 1.
    actions().beginAction();
    layer (0).setVolume (levelOf (2), true, false);
    actions().commitAction();
    actions().commitAction();   // nothing pending: no step of its own

    actions().undo();
    EXPECT_FLOAT_EQ (volume(), levelOf (0));
    // Together with the single undo this proves that two begins and two commits left one step.
    EXPECT_FALSE (actions().canUndo());
}

//==============================================================================
struct SettingCase
{
    // Names the row in the failure output through SCOPED_TRACE.
    const char* what;
    // Makes the edit on the manager it is given; the test wraps it in an action.
    std::function<void (QBManager&)> change;
    // Describes the part of the instrument that the row changes. The text has to differ after the
    // change, or the row would prove nothing.
    std::function<juce::String (QBManager&)> read;
};

/** One row per recorded setting: each is moved away from its default. */
std::vector<SettingCase> recordedSettings()
{
    // The readers receive the manager as an argument and capture just an index, because the test
    // replaces the processor for each row and a captured manager would be gone.
    const auto layerText = [] (int i) { return [i] (QBManager& m) { return describeLayer (m.getLayer (i)); }; };
    const auto modText = [] (int i) { return [i] (QBManager& m) { return describeModulationEngine (m.getModulationEngine (i)); }; };
    const auto masterText = [] (QBManager& m)
    {
        auto& master = m.getMaster();
        return juce::String (master.getVolume()) + " " + juce::String (master.getPan()) + " " + describeChain (master.getEffectChain());
    };
    const auto padText = [] (QBManager& m) { return describeXYPad (m.getXYPad()); };

    // A newly recorded setting needs a row here to be covered. Its value must differ from the
    // default, because the test stops at a row that leaves the description unchanged. Rows read
    // the whole layer, engine, master or pad, so side effects of an edit within that part are
    // compared too.
    return {
        { "layer active",       [] (QBManager& m) { m.getLayer (1).setActive (false, false); },            layerText (1) },
        { "layer solo",         [] (QBManager& m) { m.getLayer (1).setSolo (true, false); },               layerText (1) },
        { "layer link",         [] (QBManager& m) { m.getLayer (2).setLink (true, false); },               layerText (2) },
        { "layer pan",          [] (QBManager& m) { m.getLayer (3).setPan (-0.5f, true, false); },         layerText (3) },
        { "layer volume",       [] (QBManager& m) { m.getLayer (3).setVolume (0.2f, true, false); },       layerText (3) },
        { "voice mode",         [] (QBManager& m) { m.getLayer (0).getSamplerEngine().setVoiceMode (QBVoiceMode::Mono, true, false); }, layerText (0) },
        { "glide",              [] (QBManager& m) { m.getLayer (0).getSamplerEngine().setGlide (0.4f, true, false); },      layerText (0) },
        { "transpose",          [] (QBManager& m) { m.getLayer (0).getSamplerEngine().setTranspose (-7, true, false); },    layerText (0) },
        { "fine",               [] (QBManager& m) { m.getLayer (0).getSamplerEngine().setFine (33.0f, true, false); },      layerText (0) },
        { "octave",             [] (QBManager& m) { m.getLayer (0).getSamplerEngine().setOctave (4, true, false); },        layerText (0) },
        { "attack",             [] (QBManager& m) { m.getLayer (1).getSamplerEngine().setAttack (0.6f, true, false); },     layerText (1) },
        { "decay",              [] (QBManager& m) { m.getLayer (1).getSamplerEngine().setDecay (0.6f, true, false); },      layerText (1) },
        { "sustain",            [] (QBManager& m) { m.getLayer (1).getSamplerEngine().setSustain (0.3f, true, false); },    layerText (1) },
        { "release",            [] (QBManager& m) { m.getLayer (1).getSamplerEngine().setRelease (0.9f, true, false); },    layerText (1) },
        { "chord generator",    [] (QBManager& m) { auto& c = m.getLayer (2).getChordEngine(); c.enabled = true; c.key = 5; c.inversion = 0; }, layerText (2) },
        { "arpeggiator on",     [] (QBManager& m) { m.getLayer (2).getArpEngine().setActive (true, false); },       layerText (2) },
        { "arpeggiator",        [] (QBManager& m) { auto& a = m.getLayer (2).getArpEngine(); a.setSequencerActive (true, false); a.setArpeggiatorNoteLength (QBNoteLength::half, false); }, layerText (2) },
        { "chain on",           [] (QBManager& m) { m.getLayer (1).getEffectChain().setActive (false); },  layerText (1) },
        { "chain bypass",       [] (QBManager& m) { m.getLayer (1).getEffectChain().setSlotBypassed (2, true); }, layerText (1) },
        { "chain selected",     [] (QBManager& m) { m.getLayer (1).getEffectChain().setSelectedSlot (3, true); }, layerText (1) },
        { "chain slots",        [] (QBManager& m) { m.getLayer (1).getEffectChain().loadSlots (effectsWithSlot (2, 6, 0.3f).get()); }, layerText (1) },
        { "mod shape",          [] (QBManager& m) { m.getModulationEngine (0).setSelectedShapeType (QBModulationShapeTypes::Sequencer, false); }, modText (0) },
        { "mod sync",           [] (QBManager& m) { m.getModulationEngine (0).setSyncActive (false, false); },    modText (0) },
        { "mod rate",           [] (QBManager& m) { m.getModulationEngine (1).setFrequency (13.3f, false); },     modText (1) },
        { "mod note length",    [] (QBManager& m) { m.getModulationEngine (1).setLoopLengthRate (QBLoopLength::quarter, false); }, modText (1) },
        { "mod retrigger",      [] (QBManager& m) { m.getModulationEngine (1).setRetriggerActive (true, false); }, modText (1) },
        { "mod motion",         [] (QBManager& m) { m.getModulationEngine (2).setMotion (QBModulationMotion::Reverse, false); }, modText (2) },
        { "mod steps",          [] (QBManager& m) { m.getModulationEngine (2).setSequencerLenghtStepsNumber (7); }, modText (2) },
        { "mod step values",    [] (QBManager& m) { m.getModulationEngine (2).setSequencerStepValue (31, 0.9f); }, modText (2) },
        { "mod bypass all",     [] (QBManager& m) { m.getModulationEngine (3).setBypassAllActive (true); },       modText (3) },
        { "mod infinity",       [] (QBManager& m) { m.getModulationEngine (3).setInfinityActive (true, false); }, modText (3) },
        { "mod infinity count", [] (QBManager& m) { m.getModulationEngine (3).setInfinityCounter (9, false); },   modText (3) },
        { "mod targets added",  [] (QBManager& m) { m.getModulationEngine (3).addModulationToParamsList ("PAN LAYER 2", { 0.4f, -0.2f, true }, true); }, modText (3) },
        { "master volume",      [] (QBManager& m) { m.getMaster().setVolume (0.4f, false); },              masterText },
        { "master pan",         [] (QBManager& m) { m.getMaster().setPan (0.3f, false); },                 masterText },
        { "master chain",       [] (QBManager& m) { auto& c = m.getMaster().getEffectChain(); c.setSlotBypassed (0, true); c.setSelectedSlot (2, true); c.loadSlots (effectsWithSlot (1, 4, 0.8f).get()); }, masterText },
        { "pad switch",         [] (QBManager& m) { m.getXYPad().setActive (true); },                     padText },
        { "pad position",       [] (QBManager& m) { m.getXYPad().setPosition (1.2f, 0.7f); },             padText },
        { "pad movement",       [] (QBManager& m) { m.getXYPad().setMovementActive (true); },             padText },
        { "pad movement sync",  [] (QBManager& m) { m.getXYPad().setMovementSyncActive (true); },         padText },
        { "pad movement shape", [] (QBManager& m) { m.getXYPad().setMovementShapeSelected (QBMovementShapes::RandomMove); }, padText },
        { "pad movement rate",  [] (QBManager& m) { m.getXYPad().setMovementFrequency (3.5); },           padText },
        { "pad loop length",    [] (QBManager& m) { m.getXYPad().setMovementLoopLengthRate (QBLoopLength::quarter); }, padText },
    };
}

TEST_F (ActionManagerTest, UndoRestoresEveryRecordedSettingAndRedoReappliesIt)
{
    for (const auto& c : recordedSettings())
    {
        SCOPED_TRACE (c.what);
        // A fresh instrument puts the setting at its default and keeps edits of earlier rows out
        // of this row's history.
        processor = createProcessor();

        const auto before = c.read (manager());
        // Both descriptions are taken outside the action, so they show exactly the two states
        // between which undo and redo must move.
        act ([&] { c.change (manager()); });
        const auto after = c.read (manager());
        ASSERT_NE (after, before) << "the row changes nothing";

        actions().undo();
        EXPECT_EQ (c.read (manager()), before);

        actions().redo();
        EXPECT_EQ (c.read (manager()), after);
    }
}

TEST_F (ActionManagerTest, UndoLeavesEveryChainsGraphPlayingTheRestoredSwitches)
{
    // The chain is fetched through a function and not stored, since it belongs to a processor that
    // the loop creates anew.
    const std::pair<const char*, std::function<QBAudioProcessorGraph& (QBManager&)>> chains[] {
        { "layer 3", [] (QBManager& m) -> QBAudioProcessorGraph& { return m.getLayer (2).getEffectChain(); } },
        { "master",  [] (QBManager& m) -> QBAudioProcessorGraph& { return m.getMaster().getEffectChain(); } },
    };

    for (const auto& [what, chainOf] : chains)
    {
        SCOPED_TRACE (what);
        processor = createProcessor();
        auto& chain = chainOf (manager());
        // Loaded before the action, so the slot's effect belongs to the state that undo returns to
        // and its node is there to be checked.
        chain.loadSlots (effectsWithSlot (1, 7, 0.5f).get());

        // The node is looked up on each call, so the check still holds if a restore puts a new
        // node into the slot.
        const auto nodeRuns = [&] { auto* node = chain.getSlotNode (1); return node != nullptr && ! node->isBypassed(); };
        ASSERT_TRUE (nodeRuns());

        // Two switches are turned off in one action, the slot's own and the whole chain's, so a
        // single undo has to bring both back before the node runs again.
        act ([&] { chain.setSlotBypassed (1, true); chain.setActive (false); });
        ASSERT_FALSE (nodeRuns());

        actions().undo();
        EXPECT_TRUE (chain.isActive());
        EXPECT_TRUE (nodeRuns()) << "the graph follows the restored switches";

        actions().redo();
        EXPECT_FALSE (nodeRuns());

        // Only the chain's switch goes on here; the slot is still bypassed by the redone action,
        // so the node stays off.
        act ([&] { chain.setActive (true); });
        EXPECT_FALSE (nodeRuns()) << "the slot's own switch is still off";
        // The first undo turns the chain off again, the second takes back the action that switched
        // off both, and after it the node runs.
        actions().undo();
        actions().undo();
        EXPECT_TRUE (nodeRuns());
    }
}

TEST_F (ActionManagerTest, AModulationTargetListEmptiedByAnActionComesBack)
{
    auto& engine = manager().getModulationEngine (1);
    // Both targets are added outside an action and so belong to the starting state. They differ in
    // amount, range position and bypass, so a restore that brought back just the names would fail.
    engine.addModulationToParamsList ("VOLUME LAYER 1", { 0.5f, 0.1f, false }, true);
    engine.addModulationToParamsList ("FINE LAYER 3", { -0.3f, 0.0f, true }, true);
    const auto before = describeModulationEngine (engine);

    // The empty list is the hard case: undo has to rebuild the targets from the snapshot alone,
    // and redo has to clear them again.
    act ([&] { engine.removeAllModulations(); });
    actions().undo();
    EXPECT_EQ (describeModulationEngine (engine), before);

    actions().redo();
    EXPECT_FALSE (engine.hasModulations());
}

TEST_F (ActionManagerTest, LinkedLayersWithDifferentValuesComeBackEachWithItsOwn)
{
    // Linked after their settings differed: a restore that passed values on to the linked
    // layers would leave both with whichever layer was restored last.
    layer (0).setPan (-0.6f, true, false);
    // Pan starts at -0.6 and 0.4, attack at 0.1 and 0.7, so each layer has values of its own that
    // the undo can be checked against.
    layer (1).setPan (0.4f, true, false);
    layer (0).getSamplerEngine().setAttack (0.1f, true, false);
    layer (1).getSamplerEngine().setAttack (0.7f, true, false);
    layer (0).setLink (true, false);
    layer (1).setLink (true, false);
    const auto before = describeSoundShaping (manager());

    // The edits touch layer 0 alone, but the link carries them to layer 1: both pans become 0.1
    // and both attacks 0.5. One undo must then separate them again into -0.6 and 0.4, and 0.1 and
    // 0.7.
    act ([this]
    {
        layer (0).setPan (0.1f, true, false);
        layer (0).getSamplerEngine().setAttack (0.5f, true, false);
    });
    ASSERT_FLOAT_EQ (layer (1).getPan(), 0.1f) << "linked edits still travel";
    ASSERT_FLOAT_EQ (layer (1).getSamplerEngine().attack.load(), 0.5f);

    actions().undo();
    EXPECT_EQ (describeSoundShaping (manager()), before);
}

TEST_F (ActionManagerTest, UndoLeavesEverythingOutsideTheSnapshotAlone)
{
    // Has the same shape as a recorded setting but the opposite expectation: the value must
    // survive the undo.
    struct Untouched
    {
        const char* what;
        std::function<void (QBManager&)> change;
        std::function<juce::String (QBManager&)> read;
    };

    // A setting that becomes part of the snapshot has to move from this table to the recorded
    // ones, since the undo would then reset it and fail the row.
    const std::vector<Untouched> rows {
        { "MIDI input channel",     [] (QBManager& m) { m.getMidiManager().setInputChannel (5); },
                                    [] (QBManager& m) { return juce::String (m.getMidiManager().getInputChannel()); } },
        { "arpeggiator MIDI out",   [] (QBManager& m) { m.getMidiManager().setArpOutput (2); },
                                    [] (QBManager& m) { return juce::String (m.getMidiManager().getArpOutput()); } },
        { "pitch-bend depths",      [] (QBManager& m) { m.getMidiManager().setMpePitchBendDepth (12); m.getMidiManager().setGlobalPitchBendDepth (7); },
                                    [] (QBManager& m) { return juce::String (m.getMidiManager().getMpePitchBendDepth()) + " " + juce::String (m.getMidiManager().getGlobalPitchBendDepth()); } },
        { "keyboard range",         [] (QBManager& m) { m.getLayer (2).getSamplerEngine().setKeyboardRangeMin (20); m.getLayer (2).getSamplerEngine().setKeyboardRangeMax (100); },
                                    [] (QBManager& m) { auto& e = m.getLayer (2).getSamplerEngine(); return juce::String (e.getKeyboardRangeMin()) + " " + juce::String (e.getKeyboardRangeMax()); } },
        { "pattern library",        [] (QBManager& m) { juce::XmlElement e ("ArpsManager"); e.setAttribute ("loadedPattern2", "Up Down"); e.setAttribute ("e-currentArpEngine", 2); m.getArpsManager().loadFromXml (&e, false); },
                                    [] (QBManager& m) { juce::XmlElement parent ("p"); m.getArpsManager().saveToXml (parent, false); return singleLine (parent); } },
        { "group name",             [] (QBManager& m) { m.getLibraryManager().getGroupManager().saveGroupWithName ("GStrings", 1); },
                                    [] (QBManager& m) { return m.getLibraryManager().getGroupManager().getGroupName (1); } },
        { "editor page",            [] (QBManager& m) { m.setCurrentEditorPanel (QBEditorPanel::arpeggiator); },
                                    [] (QBManager& m) { return juce::String (m.getCurrentEditorPanel()); } },
        { "editor size",            [] (QBManager& m) { m.setEditorSize (1300, 900); },
                                    [] (QBManager& m) { return juce::String (m.getEditorWidth()) + "x" + juce::String (m.getEditorHeight()); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        processor = createProcessor();

        // Changed inside an action together with a recorded setting, so the undo really restores.
        act ([&]
        {
            row.change (manager());
            layer (0).setVolume (0.05f, true, false);
        });
        // Read after the edit and before the undo; this edited value, not the default, is what
        // must still be there afterwards.
        const auto changed = row.read (manager());

        actions().undo();
        // Shows that the undo did restore a snapshot. Without it a row could pass simply because
        // nothing happened.
        ASSERT_FLOAT_EQ (volume(), QBLayer::defaultVolume);
        EXPECT_EQ (row.read (manager()), changed);
    }
}

TEST_F (ActionManagerTest, StateLoadsAndTheInitialStateLeaveTheHistoryAlone)
{
    layer (0).setVolume (levelOf (0), true, false);
    actVolume (1);
    actVolume (2);

    // A preset that sounds different.
    auto other = createProcessor();
    // The preset is made in a second processor, so preparing it leaves the history under test
    // untouched.
    other->getManager().getLayer (0).setVolume (levelOf (50), true, false);
    other->getManager().getMaster().setVolume (0.3f, false);
    juce::XmlElement preset ("Quillbright.Brindlex_Preset");
    other->getManager().saveState (preset, true);

    // The two resets run one after the other on the same instrument, so the second one starts from
    // the loaded preset. The history is checked after each.
    for (const auto& reset : std::vector<std::function<void()>> {
             [&] { manager().loadState (&preset, true); },
             [&] { manager().initState(); } })
    {
        reset();
        EXPECT_FALSE (actions().isActionPending());
        EXPECT_FALSE (actions().canRedo());
        // Two actions moved the write index to 2; a load that recorded itself would have moved it
        // on.
        EXPECT_EQ (actions().getWriteIndex(), 2) << "nothing was recorded";
    }

    // Undo steps over the loads straight into the history from before them.
    actions().undo();
    EXPECT_FLOAT_EQ (volume(), levelOf (1));

    actions().redo();
    // Redo brings back the state that was live when undo was called. The initial state was set
    // last, so the volume is the default one and neither the preset's 0.5 nor the 0.02 of the
    // second action.
    EXPECT_FLOAT_EQ (volume(), QBLayer::defaultVolume) << "redo returns to the state after the loads";
}

TEST_F (ActionManagerTest, TheStandaloneProgramKeepsItsSyncSettingsOnUndo)
{
    auto& engine = manager().getModulationEngine (0);
    auto& pad = manager().getXYPad();

    // Sync switches, loop length and rates change in one action, so a single undo shows which of
    // them are restored and which are kept.
    act ([&]
    {
        engine.setSyncActive (false, false);   // on in a fresh plug-in
        engine.setLoopLengthRate (QBLoopLength::eighth, false);
        engine.setFrequency (20.0f, false);
        pad.setMovementSyncActive (true);
        pad.setMovementFrequency (4.0);
    });

    // The edits above ran in plug-in mode; this nested override makes just the undo and the checks
    // run as the standalone program. It ends with the test body, before the fixture's own
    // override.
    const QBProgramKind::ScopedOverride standalone (true);
    actions().undo();

    // Sync, loop length and movement sync keep their edited values here, while the rates below go
    // back to their defaults.
    EXPECT_FALSE (engine.isSyncActive());
    EXPECT_EQ (engine.getLoopLengthRate(), QBLoopLength::eighth);
    EXPECT_TRUE (pad.isMovementSyncActive());

    // Everything else comes back.
    EXPECT_EQ (engine.getFrequency(), QBModulationEngine::defaultFrequency);
    EXPECT_EQ (pad.getMovementFrequency(), QBXYPadEngine::defaultMovementFrequency);
}

TEST_F (ActionManagerTest, AReusedSlotHoldsOnlyItsLatestRecording)
{
    // Every action changes settings that live in the snapshot's XML elements; after the ring
    // has wrapped each undo must show exactly the recording made last into its slot.
    constexpr int numActions = 2 * QBActionManager::numSnapshots + 3;
    // Entry n is the description after action n, and entry 0 the untouched instrument, so after k
    // undos the instrument must match entry numActions - k.
    std::vector<juce::String> states { describeSoundShaping (manager()) };

    for (int n = 1; n <= numActions; ++n)
    {
        // The remainders spread the edits over layers, slots and steps. Action 6 works on layer 2
        // with the sequencer on and key 6, loads type 7 at 0.06 into slot 2 of layer 3's chain,
        // and sets step 6 of modulation engine 2 to 0.6. Action 5 is odd, so it empties the chain
        // of layer 2.
        act ([&]
        {
            auto& arp = layer (n % 4).getArpEngine();
            arp.setArpeggiatorNoteLength ((QBNoteLength) (n % QBNoteLengths::count), false);
            arp.setSequencerActive ((n % 3) == 0, false);
            layer (n % 4).getChordEngine().key = n % 12;

            // Alternately one and no stored slot, so a stale "S" would show.
            layer ((n + 1) % 4).getEffectChain().loadSlots (n % 2 == 0 ? effectsWithSlot (n % 4, 1 + n % 11, (float) n / 100.0f).get()
                                                                         : std::make_unique<juce::XmlElement> ("Effects").get());
            manager().getModulationEngine (n % 4).setSequencerStepValue (n % 32, (float) (n % 10) / 10.0f);
        });
        states.push_back (describeSoundShaping (manager()));
    }

    // Goes back as far as the history allows. A slot that still held part of an older recording
    // would differ from its stored description at that step.
    for (int step = 1; step <= QBActionManager::maxUndoSteps; ++step)
    {
        actions().undo();
        ASSERT_EQ (describeSoundShaping (manager()), states[(size_t) (numActions - step)]) << step;
    }
}

//==============================================================================
/** The history as a list of past and future states, at most 39 steps back. */
struct HistoryModel
{
    // A new action empties the future, just as recording drops the steps that redo could return
    // to.
    void act (const juce::String& before, const juce::String& after)
    {
        future.clear();
        past.push_back (before);

        // Past the limit the oldest state falls off the front, so the model forgets the same step
        // as the full ring.
        if ((int) past.size() > QBActionManager::maxUndoSteps)
            past.erase (past.begin());

        present = after;
    }

    void undo()
    {
        // With no past the undo is ignored, which matches the real one at the end of its history.
        if (past.empty())
            return;

        // The present moves to the back of the future before it is replaced. With past A, B and
        // present C, an undo leaves past A, present B and future C.
        future.push_back (present);
        present = past.back();
        past.pop_back();
    }

    void redo()
    {
        if (future.empty())
            return;

        // No limit check is needed here: past and future together never exceed the maximum after
        // an action, and a redo merely moves one state from one list to the other.
        past.push_back (present);
        present = future.back();
        future.pop_back();
    }

    // In the past the newest state is at the back, in the future the next one to redo, so both
    // steps work on the back of the lists.
    std::vector<juce::String> past, future;
    juce::String present;
};

/** One random edit of a recorded setting, as an editor control would make it. */
void randomEdit (QBManager& m, juce::Random& random)
{
    // Picks a layer or modulation engine, depending on the case drawn below.
    const auto i = random.nextInt (4);
    const auto x = random.nextFloat();

    switch (random.nextInt (10))
    {
        case 0:  m.getLayer (i).setVolume (x, true, false); break;
        // Maps the random value from 0 to 1 onto a pan from -1 to 1: 0.25 becomes -0.5.
        case 1:  m.getLayer (i).setPan (2.0f * x - 1.0f, true, false); break;
        // May set the link to what it already is. The model still counts the action as a step, so
        // the real history has to record actions that change nothing as well.
        case 2:  m.getLayer (i).setLink (random.nextBool(), false); break;
        case 3:  m.getLayer (i).getSamplerEngine().setAttack (x, true, false); break;
        case 4:  m.getLayer (i).getArpEngine().setArpeggiatorNoteLength ((QBNoteLength) random.nextInt (QBNoteLengths::count), true); break;
        // The type is drawn from 1 to 11, and the new element holds a single slot, so it takes the
        // place of what an earlier edit stored in the chain.
        case 5:  m.getLayer (i).getEffectChain().loadSlots (effectsWithSlot (random.nextInt (4), 1 + random.nextInt (11), x).get()); break;
        case 6:  m.getModulationEngine (i).setSequencerStepValue (random.nextInt (32), x); break;
        case 7:  m.getModulationEngine (i).addModulationToParamsList ("PAN LAYER " + juce::String (1 + random.nextInt (4)), { x, 0.0f, false }, true); break;
        case 8:  m.getMaster().setVolume (x, false); break;
        default: m.getXYPad().setPosition (6.0f * x, x); break;
    }
}

TEST_F (ActionManagerTest, RandomActionsUndosAndRedosFollowAModelHistory)
{
    // The seed changes with each run and is printed and traced, so a failing sequence can be
    // repeated by putting the printed number here.
    const auto seed = juce::Random::getSystemRandom().nextInt64();
    std::cout << "[ seed ] " << seed << std::endl;
    SCOPED_TRACE (juce::String (seed).toStdString());

    juce::Random random (seed);
    HistoryModel model;
    // The model starts from the untouched instrument with empty lists, matching a new processor's
    // history.
    model.present = describeSoundShaping (manager());

    for (int round = 0; round < 400; ++round)
    {
        // Of ten values, four make a new action, one undoes a pending action, three undo and two
        // redo. Both ends of the history are therefore reached now and then.
        const auto choice = random.nextInt (10);

        if (choice < 4)
        {
            const auto before = describeSoundShaping (manager());
            act ([&] { randomEdit (manager(), random); });
            // The model gets the description taken after the commit, so it records what the
            // instrument really shows and needs no knowledge of the edit.
            model.act (before, describeSoundShaping (manager()));
        }
        else if (choice == 4)
        {
            // Undo pressed while an action is still pending.
            const auto before = describeSoundShaping (manager());
            actions().beginAction();
            randomEdit (manager(), random);
            // The model records the action before the undo because the real undo commits it first;
            // after both undos the state from before the edit must show.
            model.act (before, describeSoundShaping (manager()));
            actions().undo();
            model.undo();
        }
        else if (choice < 8)
        {
            // Asked before the step, so a wrong answer at either end of the history is reported
            // even if the step itself would do no harm.
            ASSERT_EQ (actions().canUndo(), ! model.past.empty()) << round;
            actions().undo();
            model.undo();
        }
        else
        {
            ASSERT_EQ (actions().canRedo(), ! model.future.empty()) << round;
            actions().redo();
            model.redo();
        }

        // Compared after each round, so a failure names the first round in which instrument and
        // model part.
        ASSERT_EQ (describeSoundShaping (manager()), model.present) << "round " << round;
    }
}

//==============================================================================
TEST_F (ActionManagerTest, UndoAndRedoApplyTheSnapshotUnderTheCallbackLock)
{
    // Asked from another thread while the restore notifies: the audio thread could not render.
    struct LockProbe : QBLayer::Listener
    {
        explicit LockProbe (const juce::CriticalSection& l) : lock (l) {}

        void layerVolumeChanged (QBLayer*, float) override
        {
            // The attempt needs a thread of its own because the lock is re-entrant: the thread
            // that runs the restore could enter it again and would learn nothing.
            std::thread audio ([this]
            {
                // Trying instead of waiting is essential. The restoring thread holds the lock and
                // waits in join below, so a blocking enter would deadlock.
                if (lock.tryEnter())
                {
                    ++renderableDuringRestore;
                    lock.exit();
                }
                else
                {
                    ++blockedDuringRestore;
                }
            });
            audio.join();
        }

        const juce::CriticalSection& lock;
        std::atomic<int> renderableDuringRestore { 0 }, blockedDuringRestore { 0 };
    };

    LockProbe probe (processor->getCallbackLock());
    // Done before the listener is added, so the edit's own notification is not counted.
    act ([this] { layer (0).setVolume (0.2f, true, false); });
    layer (0).addListener (&probe);

    actions().undo();
    actions().redo();
    // The probe is a local object and must be removed before it goes out of scope, or the layer
    // would keep a dangling listener.
    layer (0).removeListener (&probe);

    // One volume notification for the undo and one for the redo, each arriving while the lock was
    // held.
    EXPECT_EQ (probe.blockedDuringRestore.load(), 2);
    EXPECT_EQ (probe.renderableDuringRestore.load(), 0);
}

//==============================================================================
/** A mono 16-bit WAV of `numFrames` frames of a quiet ramp. */
juce::File writeRampWav (const juce::File& file, int numFrames)
{
    juce::WavAudioFormat wav;
    // The writer takes over the released stream and finishes the file when it is destroyed at the
    // end of the function, so the caller gets a complete file.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 44100.0, 1, 16, {}, 0));

    if (writer != nullptr)
    {
        juce::AudioBuffer<float> data (1, numFrames);

        // Rises from 0 to just under 0.5: with 4410 frames, frame 2205 is 0.25.
        for (int i = 0; i < numFrames; ++i)
            data.setSample (0, i, 0.5f * (float) i / (float) numFrames);

        writer->writeFromAudioSampleBuffer (data, 0, numFrames);
    }

    return file;
}

/** Adds a sound on `key` of a layer, made from its own new sample file in `folder`. */
bool addFileSound (QBManager& manager, int layerIndex, int key, const juce::File& folder, int numFrames)
{
    // Layer and key make the file name, such as "l1k48.wav", so each pair may be used once per
    // folder.
    const auto name = "l" + juce::String (layerIndex) + "k" + juce::String (key) + ".wav";
    const auto location = QBSampleLocation::fromFile (writeRampWav (folder.getChildFile (name), numFrames));
    auto& pool = manager.getSoundFilePool();

    std::vector<QBSamplerSound::SampleLayerInput> inputs;
    inputs.push_back ({ location, pool.getOrCreate (location, layerIndex), 120 });
    QBSamplerSound::Ptr sound = QBSamplerSound::create (pool, std::move (inputs), key, (juce::uint8) layerIndex);

    // A sound that could not be created is reported to the caller, and the list stays as it was.
    if (sound == nullptr)
        return false;

    manager.getLayer (layerIndex).getSamplerEngine().getSounds().addSound (sound);
    return true;
}

// Keys come in list order and are not sorted, so the comparisons also check that a restore keeps
// the order of the sounds.
std::vector<int> mappedKeys (QBSoundsManager& list)
{
    std::vector<int> keys;

    for (auto* sound : list.getSounds())
        keys.push_back (sound->getRootNote());

    return keys;
}

TEST_F (ActionManagerTest, TheSoundListComesBackOnUndo)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("undo-sound-list");
    folder.createDirectory();
    auto& list = layer (1).getSamplerEngine().getSounds();

    // The first two sounds are added outside an action and form the state that undo must return
    // to.
    ASSERT_TRUE (addFileSound (manager(), 1, 48, folder, 4410));
    ASSERT_TRUE (addFileSound (manager(), 1, 50, folder, 4410));

    // An assertion inside the lambda leaves only the lambda, so the key check on the next line is
    // what stops the test if the sound was not added.
    act ([&] { ASSERT_TRUE (addFileSound (manager(), 1, 52, folder, 4410)); });
    ASSERT_EQ (mappedKeys (list), (std::vector<int> { 48, 50, 52 }));

    actions().undo();
    EXPECT_EQ (mappedKeys (list), (std::vector<int> { 48, 50 }));

    actions().redo();
    EXPECT_EQ (mappedKeys (list), (std::vector<int> { 48, 50, 52 }));

    folder.deleteRecursively();
}

TEST_F (ActionManagerTest, UndoingAnotherControlKeepsTheSoundsAndTheNotesThatPlayThem)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("undo-held-note");
    folder.createDirectory();
    auto& engine = layer (1).getSamplerEngine();
    // Four seconds of sound against two blocks of 512 samples, so the note cannot end by itself
    // before the check.
    ASSERT_TRUE (addFileSound (manager(), 1, 48, folder, 44100 * 4));
    // Kept to compare identity later. A restore that rebuilt the list would put a different object
    // in its place even if the key were the same.
    auto* sound = engine.getSounds().getSound (0);

    processor->setRateAndBufferSizeDetails (44100.0, 512);
    processor->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    processor->processBlock (output, midi);

    // Counts active voices anew on each call, so the same check serves before and after the undo.
    const auto soundingVoices = [&engine]
    {
        int n = 0;

        for (int i = 0; i < engine.getNumVoices(); ++i)
            n += engine.getVoice (i)->isActive() ? 1 : 0;

        return n;
    };

    ASSERT_EQ (soundingVoices(), 1);

    // The edit changes the volume of layer 0, while the note plays on layer 1, so the restore has
    // no reason to touch the sounds in use.
    actVolume (30);
    actions().undo();
    // Without this the second block would receive the note-on again and could hide a voice that
    // the undo had stopped.
    midi.clear();
    processor->processBlock (output, midi);

    EXPECT_EQ (engine.getSounds().getSound (0), sound);
    EXPECT_EQ (soundingVoices(), 1);

    processor->releaseResources();
    folder.deleteRecursively();
}

// Not part of the test run: prints how long an undo holds the callback lock with four layers of
// 100 file-backed sounds each. Run with --gtest_also_run_disabled_tests --gtest_filter=*RestoreLockTime*.
TEST_F (ActionManagerTest, DISABLED_RestoreLockTime)
{
    // Four layers make 400 files of half a second each, since 22050 frames are written at 44100
    // Hz.
    constexpr int soundsPerLayer = 100;
    constexpr int framesPerFile = 22050;
    constexpr int rounds = 20;

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("restore-lock-time");
    folder.createDirectory();

    for (int l = 0; l < QBManager::numLayers; ++l)
    {
        for (int s = 0; s < soundsPerLayer; ++s)
            ASSERT_TRUE (addFileSound (manager(), l, s, folder, framesPerFile));

        ASSERT_EQ (layer (l).getSamplerEngine().getSounds().getNumSounds(), soundsPerLayer);
    }

    // Every layer has an effect chain with stored slots, like a real preset.
    for (int l = 0; l < QBManager::numLayers; ++l)
        layer (l).getEffectChain().loadSlots (effectsWithSlot (0, 1, 0.5f).get());

    // One action is enough: undo and redo then alternate between its two states, so each timed
    // call has a real step to restore.
    act ([this] { layer (0).setVolume (0.3f, true, false); });

    // Contention-free, so the time of a step is the time it holds the lock.
    std::vector<double> heldMs;

    for (int r = 0; r < rounds; ++r)
    {
        // Both directions are timed in the same way, which gives 40 values over the 20 rounds.
        for (auto step : { &QBActionManager::undo, &QBActionManager::redo })
        {
            const auto start = std::chrono::steady_clock::now();
            (actions().*step)();
            heldMs.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }
    }

    // Sorting lets the median be read from the middle and the worst from the end. With 40 values,
    // index 20 is the upper of the two middle ones.
    std::sort (heldMs.begin(), heldMs.end());
    const auto mean = std::accumulate (heldMs.begin(), heldMs.end(), 0.0) / (double) heldMs.size();
    std::cout << "[ restore lock ] 4 layers x " << soundsPerLayer << " sounds: mean " << mean << " ms, median "
              << heldMs[heldMs.size() / 2] << " ms, worst " << heldMs.back() << " ms over " << heldMs.size() << " undo/redo steps"
              << std::endl;

    folder.deleteRecursively();
}

} // namespace
