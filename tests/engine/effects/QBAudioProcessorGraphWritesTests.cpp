// Effect parameter writes made off the message thread (host automation, controllers): the slot's
// effect runs on them at once, the host reads them at once, and the stored form and the host
// report catch up on the message thread exactly as if each write had been made there.

#include "engine/effects/QBAudioProcessorGraph.h"

#include "EffectSignals.h"

#include "core/QBActionManager.h"
#include "core/QBExposedParameter.h"
#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/effects/QBEffectFactory.h"
#include "engine/effects/QBEffectParameterRange.h"
#include "engine/effects/QBNoiseSampler.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "support/EffectChains.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{

using Id = QBEffectParameterId;

/** The text a value is stored as. */
juce::String storedText (float value)
{
    juce::XmlElement element ("S");
    element.setAttribute ("V", (double) value);
    return element.getStringAttribute ("V");
}

/** Counts what the host hears of one parameter. */
struct HostSpy : public juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float value) override     { values.push_back (value); }
    void parameterGestureChanged (int, bool) override           {}

    std::vector<float> values;
};

class EffectWritesTest : public ::testing::Test
{
protected:
    QBManager& manager()                                    { return processor->getManager(); }
    QBAudioProcessorGraph& layerChain (int index)           { return manager().getLayer (index).getEffectChain(); }

    QBExposedParameter& hostParameter (const juce::String& name)   { return findEffectHostParameter (manager(), name); }

    /** Runs `writes` on a thread of its own, as a host's audio thread would. */
    static void onAnotherThread (const std::function<void()>& writes)
    {
        std::thread thread (writes);
        thread.join();
    }

    static juce::String storedForm (QBAudioProcessorGraph& chain)
    {
        juce::XmlElement element ("Effects");
        chain.saveToXml (&element);
        return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
};

TEST_F (EffectWritesTest, AutomationOffTheMessageThreadIsStoredAsTheSameWritesOnItWouldBe)
{
    // The same edits, once from a host's thread and once on the message thread, in a twin.
    auto twin = createProcessor();
    auto& chain = layerChain (0);
    auto& twinChain = twin->getManager().getLayer (0).getEffectChain();

    for (auto* c : { &chain, &twinChain })
    {
        c->rebuildSlots (0, effectDelay, true);
        c->rebuildSlots (2, effectLoFi, true);
        c->setParameterValue (0, "FEEDBACK", 0.3f, false, false);   // an attribute the element holds
    }

    const auto edit = [] (QBAudioProcessorGraph& c)
    {
        c.getParameter ("DELAY TIME_RIGHT 1 (1)")->setValue (0.25f);
        c.getParameter ("LOFI BIT 1 (3)")->setValue (0.5f);
        c.getParameter ("DELAY TIME_LEFT 1 (1)")->setValue (0.125f);
        c.getParameter ("DELAY FEEDBACK 1 (1)")->setValue (0.8f);
        c.setParameterValue (0, "SPREAD", 0.4f, false, false);       // a controller's write
        c.getParameter ("DELAY TIME_RIGHT 1 (1)")->setValue (0.75f);
        c.setParameterValue (2, "DRY_WET", 0.6f, true, false);       // modulation: never stored
    };

    onAnotherThread ([&] { edit (chain); });
    edit (twinChain);

    // The effect and the host have the values at once.
    EXPECT_FLOAT_EQ ((float) chain.getSlotParameters (0).getEffective().getNumber (Id::timeLeft, 0.0), 0.1f + 999.9f * 0.125f);
    EXPECT_FLOAT_EQ (hostParameter ("DELAY TIME_RIGHT 1 (1)").getValue(), 0.75f);
    EXPECT_FLOAT_EQ ((float) chain.getSlotParameters (2).getEffective().getNumber (Id::dryWet, 0.0), 0.6f);

    // The stored form catches up when it is read: the new attributes in the order of their
    // first writes, the values of the last ones, the numbers written as the message thread's.
    EXPECT_EQ (storedForm (chain), storedForm (twinChain));
    EXPECT_FALSE (chain.getSlotElement (2)->hasAttribute ("DRY_WET"));

    juce::MemoryBlock state, twinState;
    processor->getStateInformation (state);
    twin->getStateInformation (twinState);
    EXPECT_EQ (state, twinState);
}

TEST_F (EffectWritesTest, TheSavedStateAPresetAndTheHostShowTheLastAutomatedValue)
{
    auto& chain = manager().getMaster().getEffectChain();
    chain.rebuildSlots (1, effectFilter, true);
    auto& cutoff = hostParameter ("FILTER FREQUENCY Master (2)");

    onAnotherThread ([&]
    {
        for (int i = 0; i <= 100; ++i)
            cutoff.setValue (0.01f * (float) i * 0.5f);
    });

    EXPECT_FLOAT_EQ (cutoff.getValue(), 0.5f);
    const auto expected = storedText (getEffectParameterRange (QBIds::Composite::filterFrequency).convertFrom0to1 (0.5f));

    juce::XmlElement preset ("Preset");
    manager().saveState (preset, true);
    const auto* stored = preset.getChildByName ("Master")->getChildByName ("Effects")->getChildByAttribute ("SlotNum", "1");
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("FREQUENCY"), expected);

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->toString().contains ("FREQUENCY=\"" + expected + "\""));
}

TEST_F (EffectWritesTest, AControllerSweepIsReportedOnceOnTheMessageThreadWithItsLastValue)
{
    auto& chain = layerChain (1);
    chain.rebuildSlots (3, effectChorus, true);
    auto& mappings = manager().getMidiManager().getMappingsManager();
    mappings.learnMidiAssignment ("CHORUS DEPTH 2 (4)");
    mappings.processMidiMessage (juce::MidiMessage::controllerEvent (1, 20, 0));
    chain.storePendingWrites();

    HostSpy spy;
    auto& depth = hostParameter ("CHORUS DEPTH 2 (4)");
    depth.addListener (&spy);

    onAnotherThread ([&]
    {
        for (int value = 0; value <= 127; value += 4)
            mappings.processMidiMessage (juce::MidiMessage::controllerEvent (1, 20, value));
    });

    EXPECT_TRUE (spy.values.empty()) << "nothing reaches the host from the controller's thread";
    EXPECT_FLOAT_EQ (depth.getValue(), 124.0f / 127.0f) << "but the host reads the value";

    chain.storePendingWrites();
    EXPECT_EQ (spy.values, std::vector<float> { 124.0f / 127.0f });
    EXPECT_FLOAT_EQ ((float) chain.getSlotElement (3)->getDoubleAttribute ("DEPTH"), 124.0f / 127.0f);

    chain.storePendingWrites();
    EXPECT_EQ (spy.values.size(), 1u) << "reported once";
    depth.removeListener (&spy);
}

TEST_F (EffectWritesTest, TheTimerStoresAndReportsWritesFromOtherThreads)
{
    auto& chain = layerChain (3);
    chain.rebuildSlots (0, effectLoFi, true);

    // Beyond the range, as only a panel or a mapping writes: stored as the host would store
    // what it is told, the top of the range.
    onAnotherThread ([&] { chain.setParameterValue (0, "BIT", 50.0f, false, false); });

    HostSpy spy;
    auto& bits = hostParameter ("LOFI BIT 4 (1)");
    bits.addListener (&spy);

    const auto stored = [&chain] { return chain.getSlotParameters (0).getBase().getNumber (Id::bit, 0.0); };

    for (int i = 0; i < 200 && spy.values.empty(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_EQ (spy.values, std::vector<float> { 1.0f });
    EXPECT_DOUBLE_EQ (stored(), 33.0);
    EXPECT_EQ (chain.getSlotElement (0)->getStringAttribute ("BIT"), "33.0");
    bits.removeListener (&spy);
}

TEST_F (EffectWritesTest, TheLoFisNoiseReachesTheHostTheNoiseGeneratorsRecordingDoesNot)
{
    // Both write "NOISE": the lo-fi's is an amount with a host parameter, the generator's a
    // choice of recording.
    auto& chain = layerChain (0);
    chain.rebuildSlots (0, effectLoFi, true);
    chain.rebuildSlots (1, effectNoise, true);

    HostSpy lofiSpy, recordingSpy;
    auto& lofiNoise = hostParameter ("LOFI NOISE 1 (1)");
    auto& recording = hostParameter ("NOISE NOISE 1 (2)");
    lofiNoise.addListener (&lofiSpy);
    recording.addListener (&recordingSpy);

    chain.setParameterValue (0, "NOISE", 0.25f, false, false);
    chain.setParameterValue (1, "NOISE", 7.0f, false, false);
    EXPECT_EQ (lofiSpy.values, std::vector<float> { 0.25f });
    EXPECT_TRUE (recordingSpy.values.empty());

    // The same from a controller's thread, reported by the timer.
    onAnotherThread ([&]
    {
        chain.setParameterValue (0, "NOISE", 0.5f, false, false);
        chain.setParameterValue (1, "NOISE", 3.0f, false, false);
    });
    chain.storePendingWrites();
    EXPECT_EQ (lofiSpy.values, (std::vector<float> { 0.25f, 0.5f }));
    EXPECT_TRUE (recordingSpy.values.empty());
    EXPECT_EQ (chain.getSlotElement (1)->getStringAttribute ("NOISE"), "3.0");

    lofiNoise.removeListener (&lofiSpy);
    recording.removeListener (&recordingSpy);
}

TEST_F (EffectWritesTest, TheTimerTellsTheListenersWhatItStored)
{
    struct GraphChanges : QBAudioProcessorGraph::Listener
    {
        void effectsGraphChanged (QBAudioProcessorGraph*) override  { ++count; }
        int count = 0;
    };

    auto& chain = layerChain (2);
    chain.rebuildSlots (0, effectFilter, true);
    GraphChanges changes;
    chain.addListener (&changes);

    onAnotherThread ([&] { hostParameter ("FILTER RESONANCE 3 (1)").setValue (0.5f); });

    for (int i = 0; i < 200 && changes.count == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (chain.getSlotElement (0)->getStringAttribute ("RESONANCE"), "8.0");
    chain.removeListener (&changes);
}

TEST_F (EffectWritesTest, UndoRestoresTheAutomatedValueFromBeforeTheEditorsGesture)
{
    auto& chain = layerChain (2);
    chain.rebuildSlots (1, effectDelay, true);
    chain.setParameterValue (1, "FEEDBACK", 0.5f, false, false);
    auto& actions = manager().getActionManager();

    onAnotherThread ([&] { hostParameter ("DELAY FEEDBACK 3 (2)").setValue (0.7f); });

    // The editor's gesture: the snapshot before it holds the automated value.
    actions.beginAction();
    chain.setParameterValue (1, "FEEDBACK", 0.2f, false, false);
    actions.commitAction();
    EXPECT_FLOAT_EQ ((float) chain.getSlotElement (1)->getDoubleAttribute ("FEEDBACK"), 0.2f);

    actions.undo();
    EXPECT_FLOAT_EQ ((float) chain.getSlotElement (1)->getDoubleAttribute ("FEEDBACK"), 0.7f);
    EXPECT_FLOAT_EQ (hostParameter ("DELAY FEEDBACK 3 (2)").getValue(), 0.7f);
    EXPECT_FLOAT_EQ ((float) chain.getSlotParameters (1).getEffective().getNumber (Id::feedback, 0.0), 0.7f);
}

//==============================================================================
constexpr int playedBlockSize = 256;

/** What a prepared chain makes of a steady sine, to hear what its effects run on. */
juce::AudioBuffer<float> playChain (QBAudioProcessorGraph& chain)
{
    constexpr int blockSize = playedBlockSize;
    auto signal = effectsignals::makeSine (220.0, 48000.0, blockSize * 40, 0.8f, 2);

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, blockSize);
        chain.processBlock (block);
    }

    return signal;
}

TEST_F (EffectWritesTest, AValueMissingFromTheSlotReadsAsWhatTheEffectRunsOn)
{
    // Writing back what the host shows must change nothing the effect does. Each run starts
    // from a new effect: the slot is emptied, then loaded.
    auto& chain = manager().getMaster().getEffectChain();
    chain.prepare (48000.0, playedBlockSize, 2);

    const auto playLoaded = [&chain] (const juce::XmlElement& stored)
    {
        chain.rebuildSlots (0, effectEmpty, true);
        chain.loadFromXml (&stored);
        return playChain (chain);
    };

    for (int type = 1; type < numEffectTypes; ++type)
    {
        const auto effectId = QBIds::effectIds[(size_t) type];
        SCOPED_TRACE (effectId.toStdString());

        const auto stored = juce::parseXML ("<Effects s0fx=\"" + juce::String (type) + "\"><S SlotNum=\"0\" type=\""
                                            + juce::String (type) + "\"/></Effects>");
        const auto before = playLoaded (*stored);

        for (const auto& compositeId : QBIds::hostParameterOrder)
        {
            if (! compositeId.startsWith (effectId + " "))
                continue;

            auto& parameter = hostParameter (compositeId + " Master (1)");
            const auto shown = parameter.getValue();
            const auto parameterId = QBEffectParameterIds::find (compositeId.fromFirstOccurrenceOf (" ", false, false));
            ASSERT_TRUE (parameterId.has_value());

            if (const auto runsOn = QBEffectFactory::getDefaultValue (type, *parameterId))
                EXPECT_NEAR (getEffectParameterRange (compositeId).convertFrom0to1 (shown), *runsOn, 1.0e-3 * std::max (1.0, std::abs (*runsOn)))
                    << compositeId;
            else
                EXPECT_NEAR (shown, parameter.getDefaultValue(), 1.0e-6f) << compositeId << ": not read by the effect";

            parameter.setValue (shown);
        }

        // The noise generator plays only notes; its settings are what it runs on.
        if (type == effectNoise)
        {
            auto* noise = dynamic_cast<QBNoiseSampler*> (chain.getSlotNode (0)->getProcessor());
            ASSERT_NE (noise, nullptr);
            EXPECT_EQ (noise->getNoiseType(), 0);
            EXPECT_EQ (noise->getParameterValues().getWholeNumber (Id::tune, 99), 0);
            EXPECT_NEAR (noise->getParameterValues().getNumber (Id::sustain, 0.0), 1.0, 1.0e-6);
            continue;
        }

        juce::XmlElement written ("Effects");
        chain.saveToXml (&written);
        const auto after = playLoaded (written);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < after.getNumSamples(); i += 7)
                ASSERT_NEAR (after.getSample (c, i), before.getSample (c, i), 2.0e-4f) << "sample " << i;
    }
}

} // namespace
