/*
 * Checks how modulation engines store, load and reset their settings and how they show them to the
 * host. An engine writes a "state" block of 13 bytes, a "sequence" block of 32 floats and one
 * child element per target; the loading tests feed back saved, shortened or out-of-range versions
 * of these. The host side uses parameters 58 to 89, grouped by kind with four engines each, where
 * a choice is reported as the centre of its band. Tests that need an untouched engine or the
 * standalone program create a second processor, after any override of the program kind.
 */
#include "ModulationTestSupport.h"

#include "core/QBExposedParameter.h"
#include "core/QBStoredBlock.h"

#include <cmath>
#include <functional>
#include <thread>

namespace
{

using Shape = QBModulationShapeTypes;
using Motion = QBModulationMotion;

// Appends one byte per value, so that an expected block can be written out exactly as it is
// stored.
juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (const auto v : values)
        block.append (&v, 1);   // the low byte, on a little-endian machine as on every target here

    return block;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void; after a failed decode
// the caller goes on with whatever the block holds.
juce::MemoryBlock decoded (const juce::XmlElement& element, const char* attribute)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (QBStoredBlock::decode (element.getStringAttribute (attribute), block)) << attribute;
    return block;
}

// Stores each float as its four bytes in little-endian order, so 1.0f becomes 00 00 80 3F. Copying
// the bits also lets NaN through unchanged.
juce::MemoryBlock floatsBlock (const std::vector<float>& values)
{
    juce::MemoryBlock block;

    for (const auto v : values)
    {
        const auto bits = juce::ByteOrder::swapIfBigEndian (std::bit_cast<juce::uint32> (v));
        block.append (&bits, 4);
    }

    return block;
}

using ModulationStateTest = ModulationTest;

//==============================================================================
TEST_F (ModulationStateTest, AFreshPlugInEngineStoresItsInitialSettings)
{
    juce::XmlElement element ("E");
    engine().saveToXml (&element);

    // In order: shape 0, retrigger off, frequency 1.0f in four bytes, loop length 6 (four), motion
    // 0, bypass-all and infinity both off, counter 1, 0x20 = 32 steps, sync on. Stored states
    // depend on these positions, so a new field can only go at the end.
    EXPECT_EQ (decoded (element, "state"), bytesOf ({ 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x06, 0x00, 0x00, 0x00, 0x01, 0x20, 0x01 }));
    // The encoded text begins with the block's size in bytes, followed by a dot.
    EXPECT_TRUE (element.getStringAttribute ("state").startsWith ("13."));

    const auto sequence = decoded (element, "sequence");
    // 32 steps of four bytes each.
    ASSERT_EQ (sequence.getSize(), 128u);
    EXPECT_EQ (sequence, floatsBlock (std::vector<float> (QBModulationEngine::initialSequence.begin(),
                                                          QBModulationEngine::initialSequence.end())));
    EXPECT_EQ (element.getNumChildElements(), 0);

    engine().saveToXml (nullptr);   // nothing happens
}

TEST_F (ModulationStateTest, TargetsAreStoredInOrderAndEverythingComesBackExactly)
{
    // These settings differ from the initial ones, so a field lost in saving or loading can't pass
    // unnoticed.
    engine().setSelectedShapeType (Shape::InvertedSaw, false);
    engine().setRetriggerActive (true, false);
    engine().setFrequency (13.37f, false);
    engine().setLoopLengthRate (QBLoopLength::eighth, false);
    engine().setMotion (Motion::PingPong, false);
    engine().setBypassAllActive (true);
    engine().setInfinityActive (true, false);
    engine().setInfinityCounter (9, false);
    engine().setSequencerLenghtStepsNumber (7);
    engine().setSyncActive (false, false);
    // Step 30 lies beyond the length of 7 set above: steps that are not played are stored as well.
    engine().setSequencerStepValue (30, 0.123f);
    engine().addModulationToParamsList ("DELAY FEEDBACK 2 (3)", { -0.25f, 0.75f, true }, false);
    engine().addModulationToParamsList ("PAN LAYER 4", { 0.001f, -1.0f, false }, false);

    juce::XmlElement saved ("E");
    engine().saveToXml (&saved);

    ASSERT_EQ (saved.getNumChildElements(), 2);
    EXPECT_EQ (saved.getChildElement (0)->getTagName(), "P");
    EXPECT_EQ (saved.getChildElement (0)->getStringAttribute ("name"), "DELAY FEEDBACK 2 (3)");
    // Two floats, the amount and the range position, and one byte for the bypass.
    EXPECT_EQ (decoded (*saved.getChildElement (0), "state").getSize(), 9u);
    EXPECT_EQ (saved.getChildElement (1)->getStringAttribute ("name"), "PAN LAYER 4");

    auto& other = engine (3);
    // This target must be gone after loading, which replaces the list instead of adding to it.
    other.addModulationToParamsList ("VOLUME MASTER", {}, false);
    other.loadFromXml (&saved);

    juce::XmlElement again ("E");
    other.saveToXml (&again);
    // With false the order of attributes counts too, so both the contents and the order of writing
    // must match.
    EXPECT_TRUE (again.isEquivalentTo (&saved, false)) << again.toString() << saved.toString();
    EXPECT_EQ (other.getFrequency(), 13.37f);
    // Loading must also renew what is derived from the frequency: with sync off the increment is
    // cycles per sample, here at 44100 Hz.
    EXPECT_FLOAT_EQ (other.getPhaseIncrement(), 13.37f / 44100.0f);
}

TEST_F (ModulationStateTest, LoadingNotifiesThroughTheSettersAndReportsToTheHost)
{
    juce::XmlElement saved ("E");
    // Only motion and sync are moved away from their initial values, so these are the only real
    // changes when engine 0 loads the result.
    engine (1).setMotion (Motion::Reverse, false);
    engine (1).setSyncActive (false, false);
    engine (1).saveToXml (&saved);

    ModulationListenerSpy spy;
    engine().addListener (&spy);
    HostReportSpy motionReports;
    processor->getParameters()[74]->addListener (&motionReports);   // MOTION MODULATION 1

    engine().loadFromXml (&saved);

    // Unchanged settings say nothing, except bypass-all and the step count, which always do.
    EXPECT_EQ (spy.calls, (std::vector<std::string> { "motion 2", "bypass all 0", "sequence", "sync 0", "sequence", "targets" }));
    EXPECT_EQ (motionReports.values, std::vector<float> { 2.5f * 0.33333334f }) << "\"Reverse\" at the centre of its band";

    // The spies are locals and the processor outlives them, so they must be unregistered before
    // the test returns.
    processor->getParameters()[74]->removeListener (&motionReports);
    engine().removeListener (&spy);
}

TEST_F (ModulationStateTest, ShortBlocksReadMissingBytesAsZeroOrKeepWhatTheyDoNotCover)
{
    // Twelve bytes: no sync byte, so sync goes off.
    juce::XmlElement element ("E");
    // Shape 2 is Square and motion 1 is PingPong; the block ends after the step count, 32.
    element.setAttribute ("state", QBStoredBlock::encode (bytesOf ({ 2, 0, 0x00, 0x00, 0x80, 0x3F, 6, 1, 0, 0, 1, 32 })));
    element.setAttribute ("sequence", QBStoredBlock::encode (floatsBlock ({ 0.9f, 0.8f, 0.7f })));
    // Sync has to be on beforehand, or its going off would prove nothing.
    ASSERT_TRUE (engine().isSyncActive());

    engine().loadFromXml (&element);
    EXPECT_FALSE (engine().isSyncActive());
    EXPECT_EQ (engine().getSelectedShapeType(), Shape::Square);
    EXPECT_EQ (engine().getMotion(), Motion::PingPong);

    // The three steps given change; the others keep their values.
    EXPECT_EQ (engine().getSequencerStepValue (0), 0.9f);
    EXPECT_EQ (engine().getSequencerStepValue (2), 0.7f);
    EXPECT_EQ (engine().getSequencerStepValue (3), QBModulationEngine::initialSequence[3]);

    // Two bytes: shape and retrigger; the frequency reads as 0 and stays, the counter as 0.
    element.setAttribute ("state", QBStoredBlock::encode (bytesOf ({ 1, 1 })));
    engine().loadFromXml (&element);
    EXPECT_EQ (engine().getSelectedShapeType(), Shape::Triangle);
    EXPECT_TRUE (engine().isRetriggerActive());
    EXPECT_EQ (engine().getFrequency(), 1.0f);
    EXPECT_EQ (engine().getInfinityCounter(), 0);
    // A step count read as 0 is raised to the minimum of 1, whereas 0 is a valid loop length,
    // sixteenth.
    EXPECT_EQ (engine().getSequencerLengthStepsNumber(), 1);
    EXPECT_EQ (engine().getLoopLengthRate(), QBLoopLength::sixteenth);
}

TEST_F (ModulationStateTest, TargetsLoadFromEveryChildWithAReadableState)
{
    juce::XmlElement element ("E");
    // A null name or an empty state leaves the attribute out altogether, which is not the same as
    // storing an empty one.
    const auto addChild = [&element] (const char* tag, const char* name, std::optional<juce::MemoryBlock> state)
    {
        auto* child = element.createNewChildElement (tag);

        if (name != nullptr)
            child->setAttribute ("name", name);

        if (state.has_value())
            child->setAttribute ("state", QBStoredBlock::encode (*state));
    };

    QBModulationParameter full (0.4f, -0.3f, true);
    addChild ("P", "PAN LAYER 1", full.toStoredBlock());
    addChild ("P", "PAN LAYER 1", full.toStoredBlock());                       // duplicates both load
    addChild ("P", nullptr, full.toStoredBlock());                             // no name: an empty one
    addChild ("Other", "VOLUME MASTER", floatsBlock ({ 0.6f }));              // another tag; only the amount
    addChild ("P", "FINE LAYER 2", std::nullopt);                             // no state: skipped
    element.createNewChildElement ("P")->setAttribute ("state", "garbage");   // does not decode: skipped

    engine().loadFromXml (&element);
    const auto list = engine().getModulationParamsList();
    // Six children less the two skipped ones, in the order of the elements.
    ASSERT_EQ (list.size(), 4u);
    EXPECT_EQ (list[0].first, "PAN LAYER 1");
    EXPECT_EQ (list[1].first, "PAN LAYER 1");
    EXPECT_EQ (list[2].first, "");
    EXPECT_EQ (list[3].first, "VOLUME MASTER");
    EXPECT_FLOAT_EQ (list[1].second.rangePosition, -0.3f);
    EXPECT_TRUE (list[2].second.bypassActive);
    EXPECT_FLOAT_EQ (list[3].second.amount, 0.6f);
    // The four-byte block ends after the amount, so the range position and the bypass read as
    // zero.
    EXPECT_EQ (list[3].second.rangePosition, 0.0f);
    EXPECT_FALSE (list[3].second.bypassActive);
    // The current value is not part of the stored block, so a loaded target begins at the initial
    // one.
    EXPECT_EQ (list[3].second.getValue(), QBModulationParameter::initialValue);

    // A null element leaves the existing targets alone instead of clearing them.
    engine().loadFromXml (nullptr);
    EXPECT_EQ (engine().getNumModulationParams(), 4);
}

TEST_F (ModulationStateTest, AHostileEngineLoadsWithinRangeAndPlaysWithoutNaN)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // One step count below the range and one above it: 0 must become 1, and 99 must become 32.
    for (const int steps : { 0, 99 })
    {
        SCOPED_TRACE (steps);
        juce::MemoryBlock state;
        // Shape 9 is past the last one, Sequencer (5); the 1 switches retrigger on.
        const juce::uint8 head[] { 9, 1 };
        state.append (head, 2);
        state.append (floatsBlock ({ nan }).getData(), 4);
        // Loop length 12 is limited to 8 (sixteen), motion 7 to 2 (Reverse) and the counter 200 to
        // 64.
        const juce::uint8 tail[] { 12, 7, 0, 1, 200, (juce::uint8) steps, 1 };
        state.append (tail, sizeof (tail));

        juce::XmlElement element ("E");
        element.setAttribute ("state", QBStoredBlock::encode (state));
        // NaN, 7 and -2 must all end up within 0 to 1; the steps after the tenth are not covered
        // by the block.
        element.setAttribute ("sequence", QBStoredBlock::encode (floatsBlock ({ 0.1f, nan, 7.0f, -2.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f })));
        QBModulationParameter target (nan, std::numeric_limits<float>::infinity(), false);
        auto* child = element.createNewChildElement ("P");
        child->setAttribute ("name", "PAN MASTER");
        child->setAttribute ("state", QBStoredBlock::encode (target.toStoredBlock()));

        // A new processor for each step count, so that nothing from the previous round can hide a
        // value that was not loaded.
        auto fresh = createProcessor();
        auto& e = fresh->getManager().getModulationEngine (0);
        e.loadFromXml (&element);

        EXPECT_EQ (e.getSequencerLengthStepsNumber(), steps == 0 ? 1 : 32);
        EXPECT_EQ (e.getSelectedShapeType(), Shape::Sequencer);
        EXPECT_EQ (e.getLoopLengthRate(), QBLoopLength::sixteen);
        EXPECT_EQ (e.getMotion(), Motion::Reverse);
        // The stored frequency is NaN; it must not reach the engine, which ends up at the default.
        EXPECT_EQ (e.getFrequency(), QBModulationEngine::defaultFrequency);
        EXPECT_EQ (e.getInfinityCounter(), 64);

        for (int step = 0; step < QBModulationEngine::numSequencerSteps; ++step)
        {
            EXPECT_GE (e.getSequencerStepValue (step), 0.0f) << step;
            EXPECT_LE (e.getSequencerStepValue (step), 1.0f) << step;
        }

        // Synced and free, every shape: the targets' values and the lookups stay numbers.
        for (const auto synced : { true, false })
        {
            e.setSyncActive (synced, false);

            for (int shape = 0; shape < QBModulationEngine::numShapes; ++shape)
            {
                e.setSelectedShapeType ((Shape) shape, false);

                for (int b = 0; b < 20; ++b)
                {
                    // Blocks are 512 samples long but begin 7919 apart, so the host position jumps
                    // from block to block, up to sample 150461, and back to 0 for the next shape.
                    fresh->getPlayhead().samplePosition = b * 7919;
                    block.setSize (2, 512);
                    e.process (block);
                    const auto value = e.getModulationValueForParameter ("PAN MASTER", false).value;
                    ASSERT_TRUE (std::isfinite (value)) << "shape " << shape << " block " << b;
                    ASSERT_TRUE (std::isfinite (e.getModulationValueForParameter ("PAN MASTER", true).value));
                    ASSERT_TRUE (std::isfinite (e.getPosition()));
                }
            }
        }
    }
}

TEST_F (ModulationStateTest, TheStandaloneProgramIgnoresStoredSyncAndLoopLength)
{
    juce::XmlElement saved ("E");
    // Saved while the program still counts as a plug-in, so the state holds a sync and a loop
    // length that the standalone program must refuse.
    engine().setLoopLengthRate (QBLoopLength::two, false);
    engine().setSelectedShapeType (Shape::Saw, false);
    engine().saveToXml (&saved);   // sync on, loop "2"

    // Must precede createProcessor(), so that the new engines are built as standalone ones. It
    // lasts until the end of the test.
    const QBProgramKind::ScopedOverride standalone (true);
    auto fresh = createProcessor();
    auto& e = fresh->getManager().getModulationEngine (2);
    e.loadFromXml (&saved);

    EXPECT_FALSE (e.isSyncActive());
    EXPECT_EQ (e.getLoopLengthRate(), QBLoopLength::four);
    // The shape does arrive, which shows that the state was read and only sync and loop length
    // were passed over.
    EXPECT_EQ (e.getSelectedShapeType(), Shape::Saw);
}

TEST_F (ModulationStateTest, TheManagersStateHoldsOneEngineElementEach)
{
    engine (2).addModulationToParamsList ("VOLUME LAYER 3", { 0.5f, 0.0f, false }, true);
    engine (2).setSelectedShapeType (Shape::Square, false);

    juce::XmlElement state ("State");
    manager().saveState (state, false);
    const auto* engines = state.getChildByName ("Engines");
    ASSERT_NE (engines, nullptr);
    ASSERT_EQ (engines->getNumChildElements(), 4);
    // An element's position matches the engine's index: the third child belongs to engine 2, the
    // one changed above.
    EXPECT_EQ (engines->getChildElement (2)->getTagName(), "E");
    EXPECT_EQ (engines->getChildElement (2)->getChildElement (0)->getStringAttribute ("name"), "VOLUME LAYER 3");

    auto restored = createProcessor();
    restored->getManager().loadState (&state, false);
    auto& e = restored->getManager().getModulationEngine (2);
    EXPECT_EQ (e.getSelectedShapeType(), Shape::Square);
    ASSERT_EQ (e.getNumModulationParams(), 1);
    EXPECT_EQ (e.getModulationParamsList()[0].first, "VOLUME LAYER 3");
}

//==============================================================================
TEST_F (ModulationStateTest, ResetToDefaultsKeepsStepValuesBypassAllAndInfinity)
{
    engine().addModulationToParamsList ("PAN MASTER", {}, false);
    engine().setSequencerLenghtStepsNumber (5);
    engine().setSelectedShapeType (Shape::Square, false);
    engine().setSyncActive (false, false);
    engine().setRetriggerActive (true, false);
    engine().setFrequency (7.0f, false);
    engine().setLoopLengthRate (QBLoopLength::eight, false);
    engine().setMotion (Motion::Reverse, false);
    engine().setSequencerStepValue (4, 0.77f);
    engine().setBypassAllActive (true);
    engine().setInfinityActive (true, false);
    engine().setInfinityCounter (12, false);

    ModulationListenerSpy spy;
    // Registered only after the changes above, so that the list holds nothing but the calls made
    // by the reset.
    engine().addListener (&spy);
    engine().resetToDefaults();
    engine().removeListener (&spy);

    // Each of these settings was changed beforehand and so reports its way back: "sequence" is the
    // step count returning to 32, "rate 1" is 1 Hz and "loop 6" is four.
    EXPECT_EQ (spy.calls, (std::vector<std::string> { "targets", "sequence", "shape 0", "sync 1", "retrigger 0", "rate 1",
                                                     "loop 6", "motion 0" }));
    EXPECT_FALSE (engine().hasModulations());
    EXPECT_EQ (engine().getSequencerLengthStepsNumber(), 32);
    EXPECT_EQ (engine().getSequencerStepValue (4), 0.77f);
    EXPECT_TRUE (engine().isBypassAllActive());
    EXPECT_TRUE (engine().isInfinityActive());
    EXPECT_EQ (engine().getInfinityCounter(), 12);

    // Standalone: sync stays off and the loop length stays.
    const QBProgramKind::ScopedOverride standalone (true);
    auto fresh = createProcessor();
    auto& e = fresh->getManager().getModulationEngine (1);
    e.resetToDefaults();
    EXPECT_FALSE (e.isSyncActive());
}

//==============================================================================
TEST_F (ModulationStateTest, EightHostParametersPerEngineKindByKind)
{
    const auto& parameters = processor->getParameters();
    const char* kinds[] { "SYNC MODULATION", "RETRIGGER MODULATION", "RATE MODULATION", "NOTE LENGTH MODULATION",
                          "MOTION MODULATION", "SHAPE MODULATION", "INFINITY ACTIVE", "INFINITY COUNTER" };
    const int steps[] { 2, 2, 101, 9, 3, 6, 2, 65 };
    // Choices default to the centre of their band: loop length 6 of 9 gives 6.5 / 9, about 0.722.
    // The counter's 1 is 1/64 of its range. Sync defaults to 0 for the host, although a fresh
    // plug-in engine starts with sync on.
    const float defaults[] { 0.0f, 0.0f, 1.0f, 6.5f * 0.11111111f, 0.5f * 0.33333334f, 0.5f * 0.16666667f, 0.0f, 1.0f / 64.0f };

    for (int kind = 0; kind < 8; ++kind)
    {
        for (int n = 1; n <= 4; ++n)
        {
            // Indices run through the engines first and then the kinds: "SHAPE MODULATION 3" is 58
            // + 4 * 5 + 2 = 80. The other tests use fixed indices from the same scheme.
            auto& p = *parameters[58 + 4 * kind + (n - 1)];
            EXPECT_EQ (p.getName (100), juce::String (kinds[kind]) + " " + juce::String (n));
            EXPECT_EQ (p.getNumSteps(), steps[kind]) << kinds[kind];
            EXPECT_FLOAT_EQ (p.getDefaultValue(), defaults[kind]) << kinds[kind];
            EXPECT_TRUE (p.isDiscrete());
            EXPECT_TRUE (p.isMetaParameter());
        }
    }
}

TEST_F (ModulationStateTest, HostWritesAndTextsOfTheEngineParameters)
{
    auto& parameters = processor->getParameters();
    const auto parameter = [&parameters] (int kind, int engineIndex) -> juce::AudioProcessorParameter&
    {
        return *parameters[58 + 4 * kind + engineIndex];
    };

    parameter (2, 1).setValue (0.5f);
    // The range is 0.1 to 80 Hz, so 0.1 + 0.5 * 79.9 = 40.05.
    EXPECT_NEAR (engine (1).getFrequency(), 40.05f, 1.0e-4f);
    // The text shows the normalised value times 100, not the engine's frequency: 0.5 reads "50Hz"
    // while the engine runs at 40.05 Hz.
    EXPECT_EQ (parameter (2, 1).getText (0.5f, 100), "50Hz");
    EXPECT_NEAR (parameter (2, 1).getValue(), 0.5f, 1.0e-6f);

    // 1.0 * 9 would be index 9, one past the end, so the top of the range has to be held at the
    // last choice, 8.
    parameter (3, 0).setValue (1.0f);
    EXPECT_EQ (engine (0).getLoopLengthRate(), QBLoopLength::sixteen);
    EXPECT_EQ (parameter (3, 0).getText (1.0f, 100), "16");
    parameter (3, 0).setValue (0.5f);
    EXPECT_EQ (engine (0).getLoopLengthRate(), QBLoopLength::one);
    EXPECT_EQ (parameter (3, 0).getText (0.5f, 100), "1");
    // 0.5 * 9 = 4.5 selects index 4, and the parameter then reports that band's centre instead of
    // the value written.
    EXPECT_FLOAT_EQ (parameter (3, 0).getValue(), 4.5f * 0.11111111f);

    // 0.999 * 64 = 63.94: the engine cuts it down to 63, while the text rounds it to 64.
    parameter (7, 0).setValue (0.999f);
    EXPECT_EQ (engine (0).getInfinityCounter(), 63);
    EXPECT_EQ (parameter (7, 0).getText (0.999f, 100), "64");

    parameter (5, 2).setValue (0.99f);
    EXPECT_EQ (engine (2).getSelectedShapeType(), Shape::Sequencer);
    EXPECT_EQ (parameter (5, 2).getText (0.99f, 100), "Sequencer");
    // 0.5 * 3 = 1.5, which falls in band 1.
    parameter (4, 3).setValue (0.5f);
    EXPECT_EQ (engine (3).getMotion(), Motion::PingPong);

    parameter (0, 3).setValue (0.2f);
    EXPECT_FALSE (engine (3).isSyncActive());
    parameter (1, 3).setValue (0.7f);
    EXPECT_TRUE (engine (3).isRetriggerActive());
    EXPECT_EQ (parameter (1, 3).getText (0.7f, 100), "On");
    parameter (6, 3).setValue (1.0f);
    EXPECT_TRUE (engine (3).isInfinityActive());
}

TEST_F (ModulationStateTest, ChoiceParametersReportTheCentreOfTheirBandFromEveryThread)
{
    struct Kind
    {
        const char* what;
        // The index is that of engine 0's parameter; the test drives engine 1, one further on.
        int firstIndex, numChoices;
        // The width of a band, 1 / numChoices. The centres are compared exactly, so this must stay
        // the very float that the parameters use.
        float step;
        std::function<void (QBModulationEngine&, int)> set;
    };

    const Kind kinds[] {
        { "note length", 70, 9, 0.11111111f, [] (QBModulationEngine& e, int i) { e.setLoopLengthRate ((QBLoopLength) i, false); } },
        { "motion",      74, 3, 0.33333334f, [] (QBModulationEngine& e, int i) { e.setMotion ((Motion) i, false); } },
        { "shape",       78, 6, 0.16666667f, [] (QBModulationEngine& e, int i) { e.setSelectedShapeType ((Shape) i, false); } },
    };

    for (const auto& kind : kinds)
    {
        for (const auto onMessageThread : { true, false })
        {
            SCOPED_TRACE (juce::String (kind.what) + (onMessageThread ? ", message thread" : ", another thread"));
            auto& parameter = *processor->getParameters()[kind.firstIndex + 1];
            HostReportSpy reports;
            parameter.addListener (&reports);

            // Every choice in turn, then back to the first, so that each one is a change.
            for (int step = 1; step <= kind.numChoices; ++step)
            {
                // For the three motions this gives 1, 2, 0, and the centres 0.5, 0.833 and 0.167.
                const auto choice = step % kind.numChoices;
                const auto centre = ((float) choice + 0.5f) * kind.step;

                // The thread is joined before messages are dispatched, so a setter that waited for
                // the message thread would hang here.
                if (onMessageThread)
                    kind.set (engine (1), choice);
                else
                    std::thread ([&] { kind.set (engine (1), choice); }).join();

                // Gives reports that were posted to the message thread time to arrive before they
                // are checked.
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                ASSERT_FALSE (reports.values.empty());
                // Only the last report has to be the centre; what the host may have been told
                // before it is left open.
                EXPECT_EQ (reports.values.back(), centre) << "choice " << choice;
                EXPECT_EQ (parameter.getValue(), centre) << "choice " << choice;
            }

            parameter.removeListener (&reports);
        }
    }
}

TEST_F (ModulationStateTest, AStateLoadedOffTheMessageThreadLeavesEveryChoiceAtItsCentre)
{
    // The engines' choices vary from engine to engine; loads alternate between two states so
    // that every load changes every choice.
    const auto stateWith = [this] (int offset)
    {
        for (int e = 0; e < QBManager::numModulationEngines; ++e)
        {
            // Offsets 1 and 2 never give the same remainder for one engine: engine 3's motion is 4
            // % 3 = 1 in one state and 5 % 3 = 2 in the other.
            engine (e).setLoopLengthRate ((QBLoopLength) ((e + offset) % 9), false);
            engine (e).setMotion ((Motion) ((e + offset) % 3), false);
            engine (e).setSelectedShapeType ((Shape) ((e + offset) % 6), false);
        }

        juce::XmlElement state ("Quillbright.Brindlex_State");
        manager().saveState (state, false);
        return state;
    };

    // The states are built in this order by changing the live engines, which are left at offset 2.
    // The first run loads offset 1, so it already changes everything.
    const juce::XmlElement states[] { stateWith (1), stateWith (2) };
    // Held by pointer because the parameters keep the spies' addresses, which must not move when
    // the vector grows.
    std::vector<std::unique_ptr<HostReportSpy>> reports;

    for (int index = 70; index < 82; ++index)
    {
        reports.push_back (std::make_unique<HostReportSpy>());
        processor->getParameters()[index]->addListener (reports.back().get());
    }

    for (int run = 0; run < 20; ++run)
    {
        SCOPED_TRACE ("run " + std::to_string (run));
        std::thread ([&] { manager().loadState (&states[run % 2], false); }).join();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        for (int index = 70; index < 82; ++index)
        {
            // Index 79, for example, is kind 2 (shape) and engine 1.
            const auto kind = (index - 70) / 4;
            const auto e = (index - 70) % 4;
            const auto choice = kind == 0 ? (int) engine (e).getLoopLengthRate()
                              : kind == 1 ? (int) engine (e).getMotion()
                                          : (int) engine (e).getSelectedShapeType();
            const float steps[] { 0.11111111f, 0.33333334f, 0.16666667f };
            const auto centre = ((float) choice + 0.5f) * steps[kind];
            auto& spy = *reports[(size_t) (index - 70)];

            EXPECT_EQ (processor->getParameters()[index]->getValue(), centre) << "parameter " << index;
            // back() on an empty vector is undefined, hence ASSERT. The lists are not cleared
            // between runs, but as each load changes every choice, a report from the previous run
            // can't match.
            ASSERT_FALSE (spy.values.empty()) << "parameter " << index;
            EXPECT_EQ (spy.values.back(), centre) << "parameter " << index;
        }
    }

    for (int index = 70; index < 82; ++index)
        processor->getParameters()[index]->removeListener (reports[(size_t) (index - 70)].get());
}

TEST_F (ModulationStateTest, TypedTextReadsWhatTheTextsShowAndUnreadableTextKeepsTheValue)
{
    auto& parameters = processor->getParameters();
    // These are the current values that unreadable text must fall back to in the second part of
    // the table.
    engine (0).setFrequency (20.0f, false);
    engine (0).setInfinityCounter (10, false);
    engine (0).setRetriggerActive (true, false);
    engine (0).setSelectedShapeType (Shape::Triangle, false);

    struct Case
    {
        int index;
        const char* text;
        float value;
    };

    // Case and the space before the unit don't matter, the unit may be missing, and 400 is held at
    // the top. The counter's text is a share of 64, so "16" gives 0.25.
    const Case cases[] {
        { 58, "On", 1.0f }, { 58, "off", 0.0f }, { 62, "Off", 0.0f },
        { 66, "50Hz", 0.5f }, { 66, "25 hz", 0.25f }, { 66, "100", 1.0f }, { 66, "400Hz", 1.0f },
        { 70, "1/8", 1.5f * 0.11111111f }, { 70, "16", 8.5f * 0.11111111f },
        { 74, "Ping-Pong", 1.5f * 0.33333334f }, { 78, "Inverted Saw", 4.5f * 0.16666667f },
        { 82, "On", 1.0f }, { 86, "64", 1.0f }, { 86, "16", 0.25f },
        // Unreadable: the current value.
        { 62, "maybe", 1.0f }, { 66, "fast", (20.0f - 0.1f) / 79.9f }, { 78, "Wobble", 1.5f * 0.16666667f },
        { 86, "lots", 10.0f / 64.0f }, { 70, "", 6.5f * 0.11111111f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (parameters[c.index]->getValueForText (c.text), c.value, 1.0e-6f)
            << parameters[c.index]->getName (100) << " for \"" << c.text << "\"";

    // Every text shown reads back to itself.
    for (int index = 58; index < 90; ++index)
    {
        auto& p = *parameters[index];

        for (int k = 0; k < p.getNumSteps(); ++k)
        {
            // Spreads the steps over 0 to 1 with both ends included, so that each choice is met
            // once: with nine choices, k / 8 * 9 falls in band k, and the last is held at 8.
            const auto x = (float) k / (float) (p.getNumSteps() - 1);
            // Texts are compared, not values, because a choice returns as its band's centre: a
            // note length of 1.0 shows "16", which reads as 8.5 / 9 and shows "16" again.
            EXPECT_EQ (p.getText (p.getValueForText (p.getText (x, 100)), 100), p.getText (x, 100)) << p.getName (100);
        }
    }
}

} // namespace
