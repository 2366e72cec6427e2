/*
 * Checks how a layer's arpeggiator engine limits, announces, stores and shares its settings. The
 * tests call setters or loadFromXml on arp (i) and then look at the result through getters,
 * through the texts a listener spy collected, or by comparing two engines as XML text. Layers
 * joined with link() show what a change passes on, while a layer left out of the link shows what
 * must stay as it was. Where an earlier case could hide the effect of a later one, the loop builds
 * a new processor, because several setters do nothing for an unchanged value.
 */
#include "engine/performance/QBArpEngine.h"

#include "ArpTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{

/** Records every notification of an engine as text: "swing 30", "step pan 4", "pan lane". */
struct ArpSpy : public QBArpEngine::Listener
{
    // Flags and enum values are written as integers, so "mode 1" stands for down and "rate 13" for
    // the rate a new engine starts with. Renumbering either enum therefore changes the expected
    // texts below as well as the stored form.
    void activeChanged (bool on) override                  { add ("active " + std::to_string ((int) on)); }
    void modeChanged (QBArpeggiatorMode m) override        { add ("mode " + std::to_string ((int) m)); }
    void swingChanged (int s) override                     { add ("swing " + std::to_string (s)); }
    void noteLengthChanged (QBNoteLength l) override       { add ("rate " + std::to_string ((int) l)); }
    void stepVolumeChanged (int step) override             { add ("step volume " + std::to_string (step)); }
    void stepPanChanged (int step) override                { add ("step pan " + std::to_string (step)); }
    void stepOctaveChanged (int step) override             { add ("step octave " + std::to_string (step)); }
    void stepDensityChanged (int step) override            { add ("step density " + std::to_string (step)); }
    void volumeSequenceChanged() override                  { add ("volume lane"); }
    void panSequenceChanged() override                     { add ("pan lane"); }
    void octaveSequenceChanged() override                  { add ("octave lane"); }
    void densitySequenceChanged() override                 { add ("density lane"); }
    void sequencerActiveChanged (bool on) override         { add ("sequencer " + std::to_string ((int) on)); }
    void sequencerLengthChanged (int n) override           { add ("length " + std::to_string (n)); }

    void add (std::string call)     { calls.push_back (std::move (call)); }

    std::vector<std::string> calls;
};

// The callback carries no layer, so a count is all there is to record; which layer lost its
// pattern has to be read from the manager afterwards.
struct PatternSpy : public QBArpsManager::Listener
{
    void loadedPatternChanged() override    { ++calls; }
    int calls = 0;
};

using Strings = std::vector<std::string>;

class ArpSettingsTest : public ArpTest
{
protected:
    /** Makes the arpeggiator page show `layer`'s engine. */
    void showEngine (int layerIndex)
    {
        // The shown engine is selected by loading a manager state that holds just this index, and
        // it counts from 0 like arp (i). It matters to the spies, because most notifications come
        // only from the engine that is shown.
        juce::XmlElement state ("ArpsManager");
        state.setAttribute ("e-currentArpEngine", layerIndex);
        manager().getArpsManager().loadFromXml (&state, false);
    }

    // Each layer carries its own link flag, so a change made on one of the given layers can reach
    // the others. Tests leave at least one layer out of the list when they need to show that
    // unlinked engines are untouched.
    void link (std::initializer_list<int> layers)
    {
        for (int i : layers)
            layer (i).setLink (true, false);
    }

    /** Every setting and step of an engine, as its stored form. */
    juce::String describe (const QBArpEngine& engine)
    {
        // Two engines count as equal when these texts are equal. The active flag is included
        // because toXml is called with false, so a comparison also fails if one engine is on and
        // the other is off.
        juce::XmlElement element ("Arp");
        engine.toXml (element, false);
        return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    // Gives the caller an element of its own, detached from the engine, so it can be loaded later
    // or into another engine. With excludeActive the on/off state is left out, which is the form a
    // pattern has.
    std::unique_ptr<juce::XmlElement> storedForm (const QBArpEngine& engine, bool excludeActive = false)
    {
        auto element = std::make_unique<juce::XmlElement> ("Arp");
        engine.toXml (*element, excludeActive);
        return element;
    }

    // A member of the derived fixture is destroyed before those of its base, so the spy goes
    // before an inherited processor does. Each test that registers it removes it again, or the
    // engine would be left with a dangling listener.
    ArpSpy spy;
};

//==============================================================================
TEST_F (ArpSettingsTest, OnlyTheShownEngineNotifiesExceptForSwitchesLanesAndLoads)
{
    struct Case
    {
        // The two lists hold the complete calls in order, for the same change made while the
        // engine is shown and while it is not. An extra call fails the case just as a missing one
        // does.
        const char* what;
        std::function<void (QBArpEngine&)> change;
        Strings shown, notShown;
    };

    // Swing is the one setting given, and the marker has no steps beside it. The load still
    // reports "rate 13", which is the unchanged rate, and all four lanes, while mode and length
    // stay silent.
    const auto stored = [] (QBArpEngine& e)
    {
        juce::XmlElement element ("Pattern");
        element.setAttribute ("swing", 20);
        element.createNewChildElement ("sequencerSteps");
        e.loadFromXml (&element, true);
    };

    const Strings lanes { "volume lane", "pan lane", "octave lane", "density lane" };

    // Each change differs from a new engine's value, for example mode 1 against the initial 2,
    // since an unchanged value may send nothing. Switching the sequencer on gives "active 1"
    // before "sequencer 1" because the engine is switched on first; when it is not shown, just the
    // "active 1" part remains.
    const std::vector<Case> cases {
        { "mode",           [] (QBArpEngine& e) { e.setArpeggiatorMode (QBArpeggiatorMode::down, true); },          { "mode 1" }, {} },
        { "swing",          [] (QBArpEngine& e) { e.setSwing (30, true); },                                        { "swing 30" }, {} },
        { "rate",           [] (QBArpEngine& e) { e.setArpeggiatorNoteLength (QBNoteLength::eighth, true); },       { "rate 10" }, {} },
        { "length",         [] (QBArpEngine& e) { e.setSequencerLength (8, true); },                               { "length 8" }, {} },
        { "step volume",    [] (QBArpEngine& e) { e.setVolumeForStep (3, 0.5f); },                                 { "step volume 3" }, {} },
        { "step pan",       [] (QBArpEngine& e) { e.setPanForStep (4, 10.0f); },                                   { "step pan 4" }, {} },
        { "step octave",    [] (QBArpEngine& e) { e.setOctIndexForStep (5, 1); },                                  { "step octave 5" }, {} },
        { "step density",   [] (QBArpEngine& e) { e.setDensityForStep (6, 2); },                                   { "step density 6" }, {} },
        { "on",             [] (QBArpEngine& e) { e.setActive (true, true); },                                     { "active 1" }, { "active 1" } },
        { "sequencer on",   [] (QBArpEngine& e) { e.setSequencerActive (true, true); },                            { "active 1", "sequencer 1" }, { "active 1" } },
        { "random volumes", [] (QBArpEngine& e) { e.randomVolumeSequence(); },                                     { "volume lane" }, { "volume lane" } },
        { "random pans",    [] (QBArpEngine& e) { e.randomPanSequence(); },                                        { "pan lane" }, { "pan lane" } },
        { "random octaves", [] (QBArpEngine& e) { e.randomOctSequence(); },                                        { "octave lane" }, { "octave lane" } },
        { "random density", [] (QBArpEngine& e) { e.randomDensitySequence(); },                                    { "density lane" }, { "density lane" } },
        { "reset pans",     [] (QBArpEngine& e) { e.resetPanSequence(); },                                         { "pan lane" }, { "pan lane" } },
        { "load",           stored,                                                                                { "swing 20", "rate 13", "volume lane", "pan lane", "octave lane", "density lane" }, lanes },
    };

    for (const auto& c : cases)
    {
        for (auto isShown : { true, false })
        {
            SCOPED_TRACE (std::string (c.what) + (isShown ? ", shown" : ", not shown"));
            // A new processor brings every value back to its start. Without it the second pass,
            // with the engine not shown, would repeat a value already set and could be silent for
            // the wrong reason.
            processor = createProcessor();
            showEngine (isShown ? 1 : 0);

            // The spy lives through all cases, so its list is emptied here, and it is registered
            // only after showEngine has run. That way the list holds nothing but the calls made by
            // c.change.
            spy.calls.clear();
            arp (1).addListener (&spy);
            c.change (arp (1));
            arp (1).removeListener (&spy);

            EXPECT_EQ (spy.calls, isShown ? c.shown : c.notShown);
        }
    }
}

TEST_F (ArpSettingsTest, SwingAlwaysRunsButAnUnchangedModeDoesNothing)
{
    link ({ 0, 2 });
    // Layer 2 is first made to differ without passing the values on, which leaves layer 0 at swing
    // 0 and the default mode. Setting those same values on layer 0 then shows whether they travel:
    // swing on layer 2 falls from 40 to 0, while its mode stays at down.
    arp (2).setSwing (40, false);
    arp (2).setArpeggiatorMode (QBArpeggiatorMode::down, false);
    arp (0).addListener (&spy);

    // No engine has been selected here, so the expected "swing 0" also relies on layer 0 being the
    // one shown in a new processor.
    arp (0).setSwing (0, true);
    EXPECT_EQ (spy.calls, Strings { "swing 0" });
    EXPECT_EQ (arp (2).getSwing(), 0) << "passed on although unchanged here";

    spy.calls.clear();
    arp (0).setArpeggiatorMode (QBArpEngine::defaultMode, true);
    EXPECT_TRUE (spy.calls.empty());
    EXPECT_EQ (arp (2).getArpeggiatorMode(), QBArpeggiatorMode::down) << "not passed on";

    arp (0).removeListener (&spy);
}

TEST_F (ArpSettingsTest, ValueSettersPassChangesToTheLinkedLayersOnlyWhenAsked)
{
    struct Case
    {
        const char* what;
        std::function<void (QBArpEngine&, bool propagate)> change;
        std::function<juce::String (const QBArpEngine&)> read;
    };

    // Every value here must differ from the one a new engine has, or the check that the setter
    // changed something would fail. For instance length goes from 16 to 5 and swing from 0 to 77.
    const std::vector<Case> cases {
        { "mode",   [] (QBArpEngine& e, bool p) { e.setArpeggiatorMode (QBArpeggiatorMode::random, p); }, [] (const QBArpEngine& e) { return juce::String ((int) e.getArpeggiatorMode()); } },
        { "swing",  [] (QBArpEngine& e, bool p) { e.setSwing (77, p); },                                  [] (const QBArpEngine& e) { return juce::String (e.getSwing()); } },
        { "rate",   [] (QBArpEngine& e, bool p) { e.setArpeggiatorNoteLength (QBNoteLength::whole, p); }, [] (const QBArpEngine& e) { return juce::String ((int) e.getArpeggiatorNoteLength()); } },
        { "length", [] (QBArpEngine& e, bool p) { e.setSequencerLength (5, p); },                         [] (const QBArpEngine& e) { return juce::String (e.getSequencerLength()); } },
        { "on",     [] (QBArpEngine& e, bool p) { e.setActive (true, p); },                               [] (const QBArpEngine& e) { return juce::String ((int) e.isActive()); } },
    };

    for (const auto& c : cases)
    {
        for (auto propagate : { true, false })
        {
            SCOPED_TRACE (std::string (c.what) + (propagate ? ", passed on" : ", not passed on"));
            processor = createProcessor();
            link ({ 0, 1, 3 });
            // Layer 2 is not linked and all engines are new, so its value stands for the starting
            // value of all four. One reading is then enough to tell both "passed on" and "left
            // alone" on the other layers.
            const auto before = c.read (arp (2));

            c.change (arp (1), propagate);

            const auto changed = c.read (arp (1));
            EXPECT_NE (changed, before);
            EXPECT_EQ (c.read (arp (0)), propagate ? changed : before);
            EXPECT_EQ (c.read (arp (3)), propagate ? changed : before);
            EXPECT_EQ (c.read (arp (2)), before) << "not linked";
        }
    }
}

TEST_F (ArpSettingsTest, TheSequencerSwitchesTheEngineOnAndTheEngineSwitchesTheSequencerOff)
{
    link ({ 0, 2, 3 });

    // On: the engine switches itself on, on every linked layer, even when the sequencer's own
    // switch is not passed on.
    arp (0).setSequencerActive (true, false);
    EXPECT_TRUE (arp (0).isActive() && arp (0).isSequencerActive());
    EXPECT_TRUE (arp (2).isActive() && arp (3).isActive());
    EXPECT_FALSE (arp (2).isSequencerActive());
    EXPECT_FALSE (arp (1).isActive()) << "not linked";

    // The sequencer is switched off first so that the next call is a real change on layer 0. This
    // time the switch is passed on, and the sequencers of layers 2 and 3, which were still off,
    // start too.
    arp (0).setSequencerActive (false, false);
    arp (0).setSequencerActive (true, true);
    EXPECT_TRUE (arp (2).isSequencerActive() && arp (3).isSequencerActive());

    // Off: the sequencers of the linked layers stop even though the switch is not passed on.
    arp (0).setActive (false, false);
    EXPECT_FALSE (arp (0).isActive() || arp (0).isSequencerActive());
    EXPECT_FALSE (arp (2).isSequencerActive() || arp (3).isSequencerActive());
    EXPECT_TRUE (arp (2).isActive() && arp (3).isActive());
}

TEST_F (ArpSettingsTest, SwitchingReleasesTheKeysTellsThePlayheadAndKeepsWhatThePedalHolds)
{
    // The playhead must be stopped before any engine runs, otherwise finding it playing after
    // setUp would prove nothing.
    EXPECT_FALSE (manager().getPlayhead().playing);
    setUp (QBArpeggiatorMode::up);
    EXPECT_TRUE (manager().getPlayhead().playing);

    // Held notes are filled from the MIDI of a block, so a short block has to be played before
    // there is anything for the switch to release.
    play (100, midiOf ({ keyDown (60), keyDown (62) }));
    arp().setActive (false, false);
    EXPECT_TRUE (arp().getHeldNotes().empty());

    // With the pedal down the release hands the keys to the pedal, which lets them go later.
    arp().setActive (true, false);
    play (100, midiOf ({ keyDown (60), pedal (127) }));
    // Switching off acts like letting go of key 60, but the pedal is down and keeps the note in
    // the list. It is therefore still there after switching on again, and it leaves only when a
    // block brings pedal value 0.
    arp().setActive (false, false);
    arp().setActive (true, false);
    EXPECT_EQ (arp().getHeldNotes(), std::vector<int> { 60 });

    play (100, midiOf ({ pedal (0) }));
    EXPECT_TRUE (arp().getHeldNotes().empty());
}

TEST_F (ArpSettingsTest, StepEditsReachEveryLinkedEngine)
{
    link ({ 1, 2 });
    // The step setters take no propagate argument: an edit goes to the linked engines without
    // being asked. The values 0.25 and -20 are exact in binary, so the loads below can be compared
    // with EXPECT_EQ.
    arp (1).setVolumeForStep (7, 0.25f);
    arp (1).setPanForStep (8, -20.0f);
    arp (1).setOctIndexForStep (9, -1);
    arp (1).setDensityForStep (10, 4);

    for (int i : { 1, 2 })
    {
        EXPECT_EQ (arp (i).getStep (7).volume.load(), 0.25f) << i;
        EXPECT_EQ (arp (i).getStep (8).pan.load(), -20.0f) << i;
        EXPECT_EQ (arp (i).getStep (9).octIndex.load(), -1) << i;
        EXPECT_EQ (arp (i).getStep (10).density.load(), 4) << i;
    }

    EXPECT_EQ (arp (0).getStep (7).volume.load(), 1.0f) << "not linked";

    // An unchanged value does nothing at all.
    arp (1).addListener (&spy);
    // Layer 1 has to be the shown engine here. If it were not, a step edit would be silent anyway,
    // and the empty list would not show that repeating density 4 was ignored.
    showEngine (1);
    arp (1).setDensityForStep (10, 4);
    EXPECT_TRUE (spy.calls.empty());
    arp (1).removeListener (&spy);
}

TEST_F (ArpSettingsTest, RandomLanesStayInTheirRangesAndReachTheLinkedEngines)
{
    link ({ 0, 3 });

    // The same engine is used for all seeds, so each draw has to replace the lane before it. If
    // old ratchets were kept, the number of ratcheted steps would soon pass the upper limit of
    // four checked below.
    for (int seed = 0; seed < 300; ++seed)
    {
        SCOPED_TRACE (seed);
        arp().setRandomSeed (seed);
        arp().randomVolumeSequence();
        arp().randomPanSequence();
        arp().randomOctSequence();
        arp().randomDensitySequence();

        std::set<int> ratcheted;

        for (int s = 0; s < QBArpEngine::numSteps; ++s)
        {
            const auto& step = arp().getStep (s);
            // Volume and pan are half-open ranges, 0 up to but not including 1 and -50 up to but
            // not including 50. Octave index and density include both ends, -2 to 2 and 0 to 5.
            ASSERT_GE (step.volume.load(), 0.0f);
            ASSERT_LT (step.volume.load(), 1.0f);
            ASSERT_GE (step.pan.load(), -50.0f);
            ASSERT_LT (step.pan.load(), 50.0f);
            ASSERT_GE (step.octIndex.load(), -2);
            ASSERT_LE (step.octIndex.load(), 2);
            ASSERT_GE (step.density.load(), 0);
            ASSERT_LE (step.density.load(), 5);

            if (step.density.load() != 0)
                ratcheted.insert (s);
        }

        ASSERT_GE (ratcheted.size(), 2u);
        ASSERT_LE (ratcheted.size(), 4u);
        // The texts are compared from the marker onwards, which leaves just the four lanes. The
        // settings in front of it are not what this test is about and may differ between the two
        // engines.
        ASSERT_EQ (describe (arp (3)).fromFirstOccurrenceOf ("<sequencerSteps", true, false),
                   describe (arp (0)).fromFirstOccurrenceOf ("<sequencerSteps", true, false));
    }
}

TEST_F (ArpSettingsTest, ResetToDefaultsReturnsTheSettingsOnLinkedLayersTooAndForgetsThePattern)
{
    // The reference is taken from a layer nothing has touched yet. It has to be read before
    // linking, since the calls below also change layer 2.
    const auto fresh = describe (arp (2));

    // The link comes before the changes, so that swing, length, sequencer and lanes reach layer 2
    // as well. Otherwise layer 2 would still equal the reference and its check after the reset
    // would say nothing.
    link ({ 0, 2 });
    setUp (QBArpeggiatorMode::all, QBNoteLength::whole);
    arp().setSequencerActive (true, true);
    arp().setSwing (60, true);
    arp().setSequencerLength (7, true);
    arp().randomVolumeSequence();
    arp().randomPanSequence();
    arp().randomOctSequence();
    arp().randomDensitySequence();
    play (100, midiOf ({ keyDown (60) }));

    juce::XmlElement patterns ("ArpsManager");
    patterns.setAttribute ("loadedPattern0", "Analog Clock");
    patterns.setAttribute ("loadedPattern2", "Grid Runner");
    manager().getArpsManager().loadFromXml (&patterns, false);

    // Registered after the pattern names are loaded, so the count holds the reset alone. The reset
    // clears the name for layer 0 and keeps "Grid Runner" for layer 2, although layer 2's settings
    // do go back.
    PatternSpy patternSpy;
    manager().getArpsManager().addListener (&patternSpy);
    arp().resetToDefaults();
    manager().getArpsManager().removeListener (&patternSpy);

    EXPECT_EQ (describe (arp (0)), fresh);
    EXPECT_EQ (describe (arp (2)), fresh);
    EXPECT_EQ (manager().getArpsManager().getLoadedPattern (0), "");
    EXPECT_EQ (manager().getArpsManager().getLoadedPattern (2), "Grid Runner");
    EXPECT_EQ (patternSpy.calls, 1) << "layer 1's engine is the one shown";
    // The block played above moved the clock on from 0. Resetting the settings must not set it
    // back.
    EXPECT_GT (arp().clockPosition, 0.0) << "the clock stays";
}

TEST_F (ArpSettingsTest, MappedValuesAreHeldInTheirRanges)
{
    arp().setArpeggiatorNoteLength ((QBNoteLength) 21, false);
    EXPECT_EQ (arp().getArpeggiatorNoteLength(), QBNoteLength::sixtyFourthTriplet);

    struct Case { int value; int swing; int length; int density; };

    // One number goes to three setters with different limits: swing 0 to 100, length 2 to 32,
    // density 0 to 5. So 9 stays 9 for swing and length but becomes 5 as a density, and 150
    // becomes 100, 32 and 5.
    for (const auto& c : std::vector<Case> { { -5, 0, 2, 0 }, { 0, 0, 2, 0 }, { 1, 1, 2, 1 }, { 9, 9, 9, 5 }, { 150, 100, 32, 5 } })
    {
        SCOPED_TRACE (c.value);
        arp().setSwing (c.value, false);
        arp().setSequencerLength (c.value, false);
        arp().setDensityForStep (3, c.value);
        EXPECT_EQ (arp().getSwing(), c.swing);
        EXPECT_EQ (arp().getSequencerLength(), c.length);
        EXPECT_EQ (arp().getStep (3).density.load(), c.density);
    }

    arp().setVolumeForStep (0, 1.5f);
    // Ordered comparisons with NaN are false, so limiting by comparison alone can let it through.
    // The step has to end at 1.0, which is also the value it starts with.
    arp().setVolumeForStep (1, std::numeric_limits<float>::quiet_NaN());
    arp().setPanForStep (2, -80.0f);
    EXPECT_EQ (arp().getStep (0).volume.load(), 1.0f);
    EXPECT_EQ (arp().getStep (1).volume.load(), 1.0f);
    EXPECT_EQ (arp().getStep (2).pan.load(), -50.0f);

    arp().setVolumeForStep (QBArpEngine::numSteps, 0.5f);   // no such step: nothing happens
    arp().setDensityForStep (-1, 2);
}

//==============================================================================
TEST_F (ArpSettingsTest, TheStoredFormHoldsTheSettingsThenTheMarkerBesideTheSteps)
{
    arp().setSwing (12, false);
    arp().setPanForStep (1, -7.5f);
    arp().setOctIndexForStep (2, -1);
    arp().setDensityForStep (3, 5);

    juce::XmlElement element ("Arp");
    // A child that is already there shows that toXml appends to the element and does not clear it.
    // It also moves the marker to index 1 and step0 to index 2.
    element.createNewChildElement ("Earlier");
    arp().toXml (element, false);

    juce::StringArray names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i) + "=" + element.getAttributeValue (i));

    // Both names and order are fixed by this text. The unset values are the starting ones: length
    // 16, mode 2 and rate 13, with the rate stored as stepLength.
    EXPECT_EQ (names.joinIntoString (" "), "active=0 sequencerActive=0 sequencerLength=16 swing=12 mode=2 stepLength=13");
    ASSERT_EQ (element.getNumChildElements(), 2 + QBArpEngine::numSteps);
    EXPECT_EQ (element.getChildElement (0)->getTagName(), "Earlier");

    const auto* marker = element.getChildElement (1);
    EXPECT_EQ (marker->getTagName(), "sequencerSteps");
    EXPECT_EQ (marker->getNumAttributes() + marker->getNumChildElements(), 0);

    const auto stepText = [&element] (int s)
    {
        // Two children come before the steps, "Earlier" and the marker, so step s is child 2 + s
        // and step31 is child 33.
        return element.getChildElement (2 + s)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    };

    EXPECT_EQ (stepText (0), "<step0 volume=\"1.0\" pan=\"0.0\" octaveIndex=\"0\" density=\"0\"/>");
    EXPECT_EQ (stepText (1), "<step1 volume=\"1.0\" pan=\"-7.5\" octaveIndex=\"0\" density=\"0\"/>");
    EXPECT_EQ (stepText (2), "<step2 volume=\"1.0\" pan=\"0.0\" octaveIndex=\"-1\" density=\"0\"/>");
    EXPECT_EQ (stepText (31), "<step31 volume=\"1.0\" pan=\"0.0\" octaveIndex=\"0\" density=\"0\"/>");

    juce::XmlElement pattern ("Pattern");
    arp().toXml (pattern, true);
    EXPECT_FALSE (pattern.hasAttribute ("active"));
    EXPECT_FALSE (pattern.hasAttribute ("noteLength")) << "only the current coding is written";
}

TEST_F (ArpSettingsTest, ARoundTripOntoAnotherEngineReproducesEverySettingAndStep)
{
    setUp (QBArpeggiatorMode::downUp, QBNoteLength::eighthDotted);
    arp().setSequencerActive (true, false);
    arp().setSwing (33, false);
    arp().setSequencerLength (23, false);
    arp().setRandomSeed (42);
    arp().randomVolumeSequence();
    arp().randomPanSequence();
    arp().randomOctSequence();
    arp().randomDensitySequence();

    // The temporary returned by storedForm lives until the end of the whole statement, so the raw
    // pointer stays valid during the load. The engine must not be expected to read it later.
    arp (2).loadFromXml (storedForm (arp (0)).get(), false);
    EXPECT_EQ (describe (arp (2)), describe (arp (0)));

    // A pattern carries no on/off state: the target keeps its own, but a running sequencer
    // switches it on.
    arp (3).loadFromXml (storedForm (arp (0), true).get(), true);
    EXPECT_EQ (describe (arp (3)), describe (arp (0)));

    // The sequencer must be off in this pattern, because a running one would switch the target on
    // and hide whether layer 1 kept its own state.
    arp (0).setSequencerActive (false, false);
    arp (0).setActive (false, false);
    arp (1).setActive (true, false);
    arp (1).loadFromXml (storedForm (arp (0), true).get(), true);
    EXPECT_TRUE (arp (1).isActive());
}

TEST_F (ArpSettingsTest, TheOlderNoteLengthIsTranslatedAndWins)
{
    // The older coding of 15 values; anything else is "1/4".
    const std::vector<int> translated { 1, 0, 4, 3, 5, 7, 6, 8, 10, 11, 13, 14, 16, 17, 19 };

    // The loop goes one past the table at each end, -1 and 15, and both must give 7. The
    // stepLength of 4 is there to lose: stored value 0, for example, has to give 1 and not 4.
    for (int stored = -1; stored <= 15; ++stored)
    {
        SCOPED_TRACE (stored);
        juce::XmlElement element ("Arp");
        element.setAttribute ("noteLength", stored);
        element.setAttribute ("stepLength", 4);
        arp().loadFromXml (&element, true);

        const auto expected = juce::isPositiveAndBelow (stored, 15) ? translated[(size_t) stored] : 7;
        EXPECT_EQ ((int) arp().getArpeggiatorNoteLength(), expected);
    }

    struct Case { const char* stepLength; int expected; };

    // The cases depend on their order, as they share one engine. "-3" is held at 0, and the case
    // without an attribute then expects 0 because that is the rate left by the one before it.
    for (const auto& c : std::vector<Case> { { "4", 4 }, { "40", 20 }, { "-3", 0 }, { nullptr, 0 } })
    {
        SCOPED_TRACE (c.stepLength == nullptr ? "missing" : c.stepLength);
        juce::XmlElement element ("Arp");

        if (c.stepLength != nullptr)
            element.setAttribute ("stepLength", c.stepLength);

        arp().loadFromXml (&element, true);
        EXPECT_EQ ((int) arp().getArpeggiatorNoteLength(), c.expected) << "a missing rate keeps the current one";
    }
}

TEST_F (ArpSettingsTest, OnlyStepsBesideTheMarkerLoadAndNoMarkerResetsTheLanes)
{
    // The three loads build on each other. Steps 0 and 1 start away from the default of 1.0, so
    // that a kept value, a default and a reset can be told apart.
    arp().setVolumeForStep (0, 0.3f);
    arp().setVolumeForStep (1, 0.4f);

    // Steps inside the marker are not read.
    juce::XmlElement nested ("Arp");
    auto* marker = nested.createNewChildElement ("sequencerSteps");
    marker->createNewChildElement ("step0")->setAttribute ("volume", 0.9);
    arp().loadFromXml (&nested, true);
    EXPECT_EQ (arp().getStep (0).volume.load(), 0.3f);

    // Beside it they are; a missing step keeps its values, a missing value takes its default.
    juce::XmlElement beside ("Arp");
    beside.createNewChildElement ("sequencerSteps");
    auto* step1 = beside.createNewChildElement ("step1");
    // Only pan is given for step 1. Its volume therefore goes from 0.4 to the default 1.0, while
    // step 0, which has no element at all, keeps 0.3.
    step1->setAttribute ("pan", 12.0);
    arp().loadFromXml (&beside, true);
    EXPECT_EQ (arp().getStep (0).volume.load(), 0.3f);
    EXPECT_EQ (arp().getStep (1).volume.load(), 1.0f);
    EXPECT_EQ (arp().getStep (1).pan.load(), 12.0f);

    // No marker: every lane back to its defaults.
    juce::XmlElement none ("Arp");
    arp().loadFromXml (&none, true);
    EXPECT_EQ (arp().getStep (0).volume.load(), 1.0f);
    EXPECT_EQ (arp().getStep (1).pan.load(), 0.0f);
}

TEST_F (ArpSettingsTest, ALoadPassesTheLanesToLinkedLayersUnlessAnUndoRestoresEachOnItsOwn)
{
    link ({ 0, 1 });
    // The source is layer 2, outside the link, so nothing that is loaded into layers 0 and 1 can
    // change it or the reference text.
    arp (2).setRandomSeed (5);
    arp (2).randomPanSequence();
    arp (2).setSwing (44, false);
    const auto stored = storedForm (arp (2));

    // The third argument turns passing on off: layer 0 takes everything and layer 1 keeps swing 0
    // and centred pans. When each layer is restored from its own state, passing on would overwrite
    // a neighbour that is already restored.
    arp (0).loadFromXml (stored.get(), false, false);
    EXPECT_EQ (describe (arp (0)), describe (arp (2)));
    EXPECT_EQ (arp (1).getSwing(), 0);
    EXPECT_EQ (arp (1).getStep (0).pan.load(), 0.0f);

    // Layer 0 already holds all of these values from the load before, and still layer 1 must
    // receive them. A load may therefore not skip passing on just because nothing changes locally.
    arp (0).loadFromXml (stored.get(), false);
    EXPECT_EQ (describe (arp (1)), describe (arp (2)));
}

TEST_F (ArpSettingsTest, HostileStoredValuesAreHeldInRangeAndPlaySafely)
{
    struct Case { const char* length; const char* density; const char* stepLength; const char* mode; int heldLength, heldDensity, heldRate; bool plays; };

    // Length, density and rate are brought into range, for example "0" to 2, "9" to 5 and "40" to
    // 20. A mode outside the known ones has no nearest equivalent here: with 9 or -1 the engine
    // loads but plays nothing.
    const std::vector<Case> cases {
        { "0",   "9",  "40", "3",   2,  5, 20, true },
        { "99",  "-4", "-1", "9",   32, 0, 0,  false },
        { "abc", "12", "21", "-1",  2,  5, 20, false },    // text that is no number reads as 0
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        processor = createProcessor();
        positions = {};

        juce::XmlElement element ("Arp");
        element.setAttribute ("active", 1);
        element.setAttribute ("sequencerActive", 1);
        element.setAttribute ("sequencerLength", c.length);
        element.setAttribute ("swing", 100000);
        element.setAttribute ("mode", c.mode);
        element.setAttribute ("stepLength", c.stepLength);
        element.createNewChildElement ("sequencerSteps");

        for (int s = 0; s < QBArpEngine::numSteps; ++s)
        {
            auto* step = element.createNewChildElement ("step" + juce::String (s));
            // Even steps store the text "nan" and odd ones 7. Step 1 is the one checked below, so
            // its volume has to come down from 7 to 1.0.
            step->setAttribute ("volume", s % 2 == 0 ? "nan" : "7");
            step->setAttribute ("pan", "-1e30");
            step->setAttribute ("octaveIndex", juce::String (std::numeric_limits<int>::max()));
            step->setAttribute ("density", c.density);
        }

        arp().loadFromXml (&element, false);
        EXPECT_EQ (arp().getSequencerLength(), c.heldLength);
        EXPECT_EQ (arp().getStep (0).density.load(), c.heldDensity);
        EXPECT_EQ ((int) arp().getArpeggiatorNoteLength(), c.heldRate);
        EXPECT_EQ (arp().getSwing(), 100);
        EXPECT_EQ (arp().getStep (1).volume.load(), 1.0f);
        EXPECT_EQ (arp().getStep (1).pan.load(), -50.0f);

        // Both steps of the shortest pattern get played many times in this stretch. The huge
        // octave index may raise a key by one octave at most, so 60 and 100 can appear only as 72
        // and 112.
        const auto events = play (50000, midiOf ({ keyDown (60), keyDown (100) }));
        play (100, midiOf ({ keyUp (60), keyUp (100) }));
        EXPECT_EQ (events.empty(), ! c.plays);

        for (const auto& e : events)
            ASSERT_TRUE (e.note == 72 || e.note == 112) << e;
    }
}

} // namespace
