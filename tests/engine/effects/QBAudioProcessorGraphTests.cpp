#include "engine/effects/QBAudioProcessorGraph.h"

#include "EffectSignals.h"
#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Rate and block size both differ from the 44100 Hz and 512 samples a new chain starts with, so
// the first prepare in a test is a real change of settings.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

/** Records the chain's notifications as "selected <slot>" and "graph". */
struct ChainSpy : public QBAudioProcessorGraph::Listener
{
    // Both callbacks append to the same list, so a comparison with an expected list also checks
    // their order relative to each other.
    void selectedSlotChanged (QBAudioProcessorGraph*, juce::uint8 slot) override { calls.push_back ("selected " + std::to_string (slot)); }
    void effectsGraphChanged (QBAudioProcessorGraph*) override                   { calls.push_back ("graph"); }

    std::vector<std::string> calls;
};

using effectsignals::bitIdentical;

// GoogleTest builds a new fixture for each test, so slots, switches and selection start from their
// defaults and nothing carries over between tests.
class AudioProcessorGraphTest : public ::testing::Test
{
protected:
    /** Runs the test signal through the chain; true when it comes out unchanged. */
    bool passesThrough (int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        fillWithTestSignal (buffer);
        // processBlock works in place, so the reference copy has to be taken before the call.
        juce::AudioBuffer<float> input (buffer);
        chain.processBlock (buffer);
        return bitIdentical (buffer, input);
    }

    /** A block of `value` on both channels through the chain; the left channel's last sample. */
    float processConstant (float value)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, blockSize);

        // With an arithmetic effect each output sample is input times gain plus offset, so one
        // sample can stand for the block: 0.25 through a gain of 2 and an offset of 0 reads 0.5.
        chain.processBlock (buffer);
        return buffer.getSample (0, blockSize - 1);
    }

    // Returned by value, so a list taken earlier stays as it was while the graph goes on changing
    // and can be compared with a later one.
    std::vector<juce::AudioProcessorGraph::Connection> connections()
    {
        return chain.getFrameworkGraph().getConnections();
    }

    bool connected (const juce::AudioProcessorGraph::Node* from, const juce::AudioProcessorGraph::Node* to)
    {
        // A missing node counts as not connected. An expected false therefore means something only
        // where both nodes are known to exist.
        return from != nullptr && to != nullptr && chain.getFrameworkGraph().isConnected (from->nodeID, to->nodeID);
    }

    // Must stay above the chain: members are built in order and destroyed in reverse, so JUCE's
    // message manager exists before the chain is made and is still there while it is torn down.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    QBAudioProcessorGraph chain { nullptr, 0 };
};

//==============================================================================
TEST_F (AudioProcessorGraphTest, ANewChainHasItsDefaultsAndNoIONodesAndPassesAudioOncePrepared)
{
    EXPECT_EQ (chain.getSampleRate(), 44100.0);
    EXPECT_EQ (chain.getBlockSize(), 512);
    EXPECT_EQ (chain.getNumChannels(), 2);
    EXPECT_TRUE (chain.isActive());
    EXPECT_EQ (chain.getSelectedSlot(), 0);

    for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
    {
        EXPECT_EQ (chain.getSlotType (slot), 0) << "slot " << slot;
        EXPECT_FALSE (chain.isSlotBypassed (slot)) << "slot " << slot;
        EXPECT_EQ (chain.getSlotNode (slot), nullptr) << "slot " << slot;
    }

    for (int i = 0; i < QBAudioProcessorGraph::numIONodes; ++i)
        EXPECT_EQ (chain.getIONode ((QBAudioProcessorGraph::IONode) i), nullptr) << "I/O node " << i;

    EXPECT_TRUE (chain.getFrameworkGraph().getNodes().isEmpty());

    chain.prepare (sampleRate, blockSize, 2);

    // The loop index picks both the name and the I/O node, so this order has to match the IONode
    // enumeration.
    const char* ioNames[] { "Audio Input", "Audio Output", "MIDI Input", "MIDI Output" };

    for (int i = 0; i < QBAudioProcessorGraph::numIONodes; ++i)
    {
        auto* node = chain.getIONode ((QBAudioProcessorGraph::IONode) i);
        // A fatal assertion, because the next line dereferences the node.
        ASSERT_NE (node, nullptr) << "I/O node " << i;
        EXPECT_EQ (node->getProcessor()->getName(), ioNames[i]);
    }

    EXPECT_TRUE (passesThrough());
    EXPECT_TRUE (connected (chain.getIONode (QBAudioProcessorGraph::midiInputNode), chain.getIONode (QBAudioProcessorGraph::midiOutputNode)));
}

TEST_F (AudioProcessorGraphTest, EachTypeMakesItsOwnEffectAndTheOthersLeaveTheSlotEmpty)
{
    // Types 1 to 11 each have an effect. 0 is the empty type, while 12 and 255 lie beyond the
    // known ones and must behave just like it.
    const std::pair<int, const char*> cases[] {
        { 0, nullptr },         { 1, "REVERB" },    { 2, "DELAY" },     { 3, "EQ" },
        { 4, "FILTER" },        { 5, "DISTORTION" }, { 6, "CHORUS" },   { 7, "PHASER" },
        { 8, "LOFI" },          { 9, "COMPRESSOR" }, { 10, "LIMITER" }, { 11, "NOISE" },
        { 12, nullptr },        { 255, nullptr },
    };

    chain.prepare (sampleRate, blockSize, 2);

    for (const auto& [type, name] : cases)
    {
        SCOPED_TRACE ("type " + std::to_string (type));
        // The same slot is used for each type, so the loop also covers replacing one effect by the
        // next and, going from 11 to 12, removing an effect without leaving a gap in the signal
        // path.
        chain.rebuildSlots (1, type, true);
        auto* node = chain.getSlotNode (1);

        if (name == nullptr)
        {
            EXPECT_EQ (node, nullptr);
            EXPECT_EQ (QBEffectFactory::create (type, nullptr, 0), nullptr);
            EXPECT_TRUE (passesThrough());
        }
        else
        {
            ASSERT_NE (node, nullptr);
            EXPECT_EQ (node->getProcessor()->getName(), name);
            auto* effect = dynamic_cast<QBProcessorBase*> (node->getProcessor());
            ASSERT_NE (effect, nullptr);
            EXPECT_EQ ((int) effect->getEffectType(), type);
            EXPECT_EQ (QBEffectFactory::create (type, nullptr, -1)->getName(), name);
        }
    }
}

TEST_F (AudioProcessorGraphTest, SlotsLoadedBeforeTheFirstPrepareAreWiredAndPlayOncePrepared)
{
    // A host may restore the state before it prepares: the slots are wired for the defaults.
    const ScopedArithmeticEffects effects ({ { effectDelay, { 2.0f, 0.0f } } });
    const auto stored = juce::parseXML (R"(<Effects><S SlotNum="1" type="2"/></Effects>)");
    chain.loadSlots (stored.get());

    ASSERT_NE (chain.getSlotNode (1), nullptr);
    // A new chain has no I/O nodes, so finding one here shows that loading the slots created them
    // without waiting for prepare.
    ASSERT_NE (chain.getIONode (QBAudioProcessorGraph::audioInputNode), nullptr);
    EXPECT_TRUE (connected (chain.getIONode (QBAudioProcessorGraph::audioInputNode), chain.getSlotNode (1)));

    chain.prepare (sampleRate, blockSize, 2);
    EXPECT_FLOAT_EQ (processConstant (0.25f), 0.5f);
}

TEST_F (AudioProcessorGraphTest, AnUnchangedSlotKeepsItsNodeAndItsRunningState)
{
    const ScopedArithmeticEffects effects ({ { effectReverb, { 1.0f, 0.0f } } });
    chain.prepare (sampleRate, blockSize, 2);
    chain.rebuildSlots (1, effectReverb, true);

    auto* effect = arithmeticEffectIn (chain, 1);
    ASSERT_NE (effect, nullptr);
    // The ID is kept as well as the pointer, because a newly allocated node or effect could happen
    // to land at the old address.
    const auto nodeID = chain.getSlotNode (1)->nodeID;

    for (int i = 0; i < 3; ++i)
        processConstant (0.5f);

    // Every way the slots are brought in line again.
    chain.updateGraph();
    chain.setActive (true);
    chain.setSlotBypassed (2, false);
    chain.rebuildSlots (1, effectReverb, true);
    chain.prepare (sampleRate, blockSize, 2);
    // The one call in this group with new settings: 24000 Hz and blocks of 128. The effect must be
    // prepared again for them but not replaced.
    chain.prepare (sampleRate / 2, blockSize * 2, 2);

    ASSERT_NE (chain.getSlotNode (1), nullptr);
    EXPECT_EQ (chain.getSlotNode (1)->nodeID, nodeID);
    EXPECT_EQ (arithmeticEffectIn (chain, 1), effect);

    processConstant (0.5f);
    // Three blocks before the updates and one after make 4 * 64 = 256 samples. A recreated effect
    // would have counted 64.
    EXPECT_EQ (effect->samplesProcessed.load(), 4 * blockSize) << "the count carries on";
    // One preparation came with filling the slot and one with the new rate. The prepare that
    // repeated the current settings added none.
    EXPECT_EQ (effect->preparations.load(), 2) << "prepared again for the new rate";
}

TEST_F (AudioProcessorGraphTest, SwitchingSlotsOrTheChainChangesNoConnection)
{
    chain.prepare (sampleRate, blockSize, 2);
    chain.rebuildSlots (0, effectChorus, true);
    chain.rebuildSlots (2, effectDelay, true);
    const auto before = connections();
    // Two empty lists would compare equal and prove nothing, so there must be connections to begin
    // with.
    ASSERT_FALSE (before.empty());

    // The order matters: the chain goes off and on again while slot 0 is still off, so the
    // switches are also tried in combination. Each step is compared with the first list, not with
    // the step before.
    const std::pair<const char*, std::function<void()>> switches[] {
        { "slot off",  [this] { chain.setSlotBypassed (0, true); } },
        { "chain off", [this] { chain.setActive (false); } },
        { "chain on",  [this] { chain.setActive (true); } },
        { "slot on",   [this] { chain.setSlotBypassed (0, false); } },
    };

    for (const auto& [what, change] : switches)
    {
        change();
        EXPECT_EQ (connections(), before) << what;
    }
}

TEST_F (AudioProcessorGraphTest, OccupiedSlotsRunInSlotOrderAndEmptySlotsAreLeftOut)
{
    // Adding 1 and doubling do not commute: the result shows the order.
    struct Case { int firstType, secondType; float expected; };
    const ScopedArithmeticEffects effects ({ { effectFilter, { 1.0f, 1.0f } }, { effectPhaser, { 2.0f, 0.0f } } });
    chain.prepare (sampleRate, blockSize, 2);

    for (const auto& c : { Case { effectFilter, effectPhaser, 2.0f * (0.25f + 1.0f) },
                           Case { effectPhaser, effectFilter, 2.0f * 0.25f + 1.0f } })
    {
        // The second round swaps the two types in slots that are already filled, so the wiring is
        // also checked after replacing both effects.
        chain.rebuildSlots (0, c.firstType, true);
        chain.rebuildSlots (2, c.secondType, true);

        EXPECT_FLOAT_EQ (processConstant (0.25f), c.expected);

        auto* input = chain.getIONode (QBAudioProcessorGraph::audioInputNode);
        auto* output = chain.getIONode (QBAudioProcessorGraph::audioOutputNode);
        EXPECT_TRUE (connected (input, chain.getSlotNode (0)));
        EXPECT_TRUE (connected (chain.getSlotNode (0), chain.getSlotNode (2)));
        EXPECT_TRUE (connected (chain.getSlotNode (2), output));
        // The direct link of the empty chain has to go once a slot is filled, or the dry signal
        // would be added to the processed one. Both nodes were found connected just above, so
        // false cannot come from a missing node.
        EXPECT_FALSE (connected (input, output));
        // The links are input to slot 0, slot 0 to slot 2 and slot 2 to output: 3 * 2 audio
        // connections plus one for MIDI make 7.
        EXPECT_EQ (connections().size(), 3u * 2u + 1u) << "two channels per link, and MIDI";
    }

    chain.rebuildSlots (0, effectEmpty, true);
    chain.rebuildSlots (2, effectEmpty, true);
    EXPECT_TRUE (passesThrough());
    EXPECT_TRUE (connected (chain.getIONode (QBAudioProcessorGraph::audioInputNode), chain.getIONode (QBAudioProcessorGraph::audioOutputNode)));
}

TEST_F (AudioProcessorGraphTest, ASwitchedOffSlotPassesTheAudioAndResumesWithItsState)
{
    const ScopedArithmeticEffects effects ({ { effectDistortion, { 2.0f, 0.0f } }, { effectLoFi, { 1.0f, 1.0f } } });
    chain.prepare (sampleRate, blockSize, 2);
    chain.rebuildSlots (1, effectDistortion, true);
    chain.rebuildSlots (3, effectLoFi, true);

    auto* doubling = arithmeticEffectIn (chain, 1);
    auto* adding = arithmeticEffectIn (chain, 3);
    ASSERT_TRUE (doubling != nullptr && adding != nullptr);
    // Slot 1 doubles and slot 3 then adds one: 2 * 0.25 + 1 = 1.5. Without the doubling it is
    // 1.25, and with the whole chain off the input's 0.25 comes back.
    EXPECT_FLOAT_EQ (processConstant (0.25f), 1.5f);

    chain.setSlotBypassed (1, true);
    EXPECT_FLOAT_EQ (processConstant (0.25f), 1.25f);
    EXPECT_EQ (doubling->samplesProcessed.load(), blockSize) << "a switched-off slot is not processed";
    EXPECT_EQ (arithmeticEffectIn (chain, 1), doubling) << "and keeps its node";

    chain.setActive (false);
    EXPECT_FLOAT_EQ (processConstant (0.25f), 0.25f);
    // The adding effect ran in the first two blocks and not in the one with the chain off, which
    // leaves it at 128 samples.
    EXPECT_EQ (adding->samplesProcessed.load(), 2 * blockSize);
    EXPECT_TRUE (chain.isSlotBypassed (1)) << "the slots keep their own switches";
    EXPECT_FALSE (chain.isSlotBypassed (3));

    chain.setActive (true);
    // The message counts slots from one: its slot 2 is index 1 in the calls.
    EXPECT_FLOAT_EQ (processConstant (0.25f), 1.25f) << "slot 2 stays off";

    chain.setSlotBypassed (1, false);
    EXPECT_FLOAT_EQ (processConstant (0.25f), 1.5f);
    // Of the five blocks so far, the doubling effect ran in the first and the last, and the adding
    // effect in all but the one with the chain off.
    EXPECT_EQ (doubling->samplesProcessed.load(), 2 * blockSize);
    EXPECT_EQ (adding->samplesProcessed.load(), 4 * blockSize);
}

TEST_F (AudioProcessorGraphTest, ListenersHearTheGraphOnEveryUpdateAndTheSelectionFirst)
{
    ChainSpy spy;
    chain.addListener (&spy);
    chain.prepare (sampleRate, blockSize, 2);

    // The flag of setSelectedSlot decides whether a graph notification follows the selection.
    // Index 4 is one past the last slot, so it must cause no call at all, even with the flag set.
    const std::tuple<const char*, std::function<void()>, std::vector<std::string>> cases[] {
        { "nothing to change",    [this] { chain.updateGraph(); },             { "graph" } },
        { "select without graph", [this] { chain.setSelectedSlot (2, false); }, { "selected 2" } },
        { "select with graph",    [this] { chain.setSelectedSlot (1, true); },  { "selected 1", "graph" } },
        { "no such slot",         [this] { chain.setSelectedSlot (4, true); },  {} },
    };

    for (const auto& [what, change, expected] : cases)
    {
        spy.calls.clear();
        change();
        EXPECT_EQ (spy.calls, expected) << what;
    }

    // The rejected index 4 came last, so the selection must still be the 1 set before it.
    EXPECT_EQ (chain.getSelectedSlot(), 1);
    // The spy is local to the test while the chain belongs to the fixture and outlives it, so it
    // has to be unregistered before it goes out of scope.
    chain.removeListener (&spy);
}

TEST_F (AudioProcessorGraphTest, BothChannelsCarryTheSignalWhenAChainGoesFromOneChannelToTwo)
{
    const ScopedArithmeticEffects passThrough ({ { effectChorus, { 1.0f, 0.0f } } });

    struct Case { const char* what; bool occupiedBefore, occupiedAfter; };

    for (const auto& c : { Case { "empty", false, false },
                           Case { "a slot filled while mono", true, false },
                           Case { "a slot filled once stereo", false, true } })
    {
        SCOPED_TRACE (c.what);
        // Each case needs a chain of its own that has been mono from the start, since the step
        // from one channel to two is what is tested.
        QBAudioProcessorGraph fresh (nullptr, 1);
        fresh.prepare (sampleRate, blockSize, 1);

        if (c.occupiedBefore)
            fresh.rebuildSlots (0, effectChorus, true);

        fresh.prepare (sampleRate, blockSize, 2);

        if (c.occupiedAfter)
            fresh.rebuildSlots (3, effectChorus, true);

        juce::AudioBuffer<float> buffer (2, blockSize);
        fillWithTestSignal (buffer);
        const juce::AudioBuffer<float> input (buffer);
        fresh.processBlock (buffer);
        // The effect has gain 1 and offset 0, so input and output must match bit for bit on both
        // channels. A right channel left unwired after the change would show here.
        EXPECT_TRUE (bitIdentical (buffer, input));

        // The effect's buses carry the chain's channels.
        for (const auto slot : { 0, 3 })
        {
            // Slots that are empty in the current case have no node and are skipped. An effect
            // made while the chain was mono must have been widened to two channels by the second
            // prepare.
            if (auto* node = fresh.getSlotNode (slot))
            {
                EXPECT_EQ (node->getProcessor()->getTotalNumInputChannels(), 2);
                EXPECT_EQ (node->getProcessor()->getTotalNumOutputChannels(), 2);
            }
        }
    }
}

TEST_F (AudioProcessorGraphTest, AMonoChainPlaysTheMonoSumOnEveryChannel)
{
    const ScopedArithmeticEffects effects ({ { effectEQ, { 2.0f, 0.0f } } });
    chain.prepare (sampleRate, blockSize, 1);
    chain.rebuildSlots (0, effectEQ, true);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.1f, blockSize);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.3f, blockSize);
    chain.processBlock (buffer);

    // The sum is an average: (0.1 + 0.3) / 2 = 0.2, doubled by the effect to 0.4. The buffer has
    // two channels although the chain was prepared for one, and both must carry the result.
    for (int c = 0; c < 2; ++c)
        EXPECT_FLOAT_EQ (buffer.getSample (c, blockSize - 1), 2.0f * 0.2f) << "channel " << c;
}

TEST_F (AudioProcessorGraphTest, APrepareOnAnotherThreadSilencesTheChainUntilTheMessageThreadRebuilds)
{
    const ScopedArithmeticEffects effects ({ { effectCompressor, { 2.0f, 0.0f } } });

    // On another thread as a host's audio or preparation thread would do it.
    const auto onAnotherThread = [] (auto&& work) { std::thread thread (work); thread.join(); };
    const auto blockMagnitude = [this] (float value)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, blockSize);

        chain.processBlock (buffer);
        // The peak over all channels, so 0 means the whole block is silent.
        return buffer.getMagnitude (0, blockSize);
    };

    // The very first prepare: the I/O nodes wait for the message thread too.
    onAnotherThread ([this] { chain.prepare (sampleRate, blockSize, 2); });
    EXPECT_EQ (chain.getIONode (QBAudioProcessorGraph::audioInputNode), nullptr);

    // A magnitude cannot be negative, so -1 would show that no block was measured.
    float magnitude = -1.0f;
    onAnotherThread ([&] { magnitude = blockMagnitude (0.25f); });
    EXPECT_EQ (magnitude, 0.0f);

    ASSERT_TRUE (runMessageLoopUntil ([this] { return chain.getIONode (QBAudioProcessorGraph::audioInputNode) != nullptr; }));
    onAnotherThread ([&] { magnitude = blockMagnitude (0.25f); });
    EXPECT_EQ (magnitude, 0.25f);

    // A prepare for another rate with an effect in a slot.
    chain.rebuildSlots (2, effectCompressor, true);
    auto* effect = arithmeticEffectIn (chain, 2);
    ASSERT_NE (effect, nullptr);
    onAnotherThread ([&] { magnitude = blockMagnitude (0.25f); });
    EXPECT_EQ (magnitude, 0.5f);

    onAnotherThread ([this] { chain.prepare (sampleRate * 2, blockSize, 2); });
    onAnotherThread ([&] { magnitude = blockMagnitude (0.25f); });
    EXPECT_EQ (magnitude, 0.0f) << "cleared until the message thread has rebuilt";

    // The node exists throughout this time, so there is no null pointer to wait on as there was
    // after the first prepare. Blocks are processed between turns of the message loop until one is
    // audible, and its exact level is checked afterwards.
    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        onAnotherThread ([&] { magnitude = blockMagnitude (0.25f); });
        return magnitude > 0.0f;
    }));

    EXPECT_EQ (magnitude, 0.5f);
    EXPECT_EQ (arithmeticEffectIn (chain, 2), effect) << "the effect kept its node";
    EXPECT_EQ (effect->getSampleRate(), sampleRate * 2);
}

TEST_F (AudioProcessorGraphTest, ChangesOnAnotherThreadSwitchAtOnceAndReachTheGraphOnTheMessageThread)
{
    const ScopedArithmeticEffects effects ({ { effectChorus, { 2.0f, 0.0f } }, { effectPhaser, { 1.0f, 1.0f } } });
    chain.prepare (sampleRate, blockSize, 2);
    chain.rebuildSlots (0, effectChorus, true);
    auto* doubling = arithmeticEffectIn (chain, 0);
    ASSERT_NE (doubling, nullptr);

    // A state load on a host's thread: slot 1 switched off, a phaser with its values in slot 3.
    std::thread ([this]
    {
        chain.setSlotBypassed (0, true);
        const auto stored = juce::parseXML (R"(<Effects><S SlotNum="0" type="6"/><S SlotNum="3" type="7" DRY_WET="0.6"/></Effects>)");
        chain.loadSlots (stored.get());
    }).join();

    EXPECT_TRUE (chain.getSlotNode (0)->isBypassed()) << "switched at once";
    EXPECT_EQ (chain.getSlotNode (3), nullptr) << "the node waits for the message thread";
    // The doubling is switched off and the phaser has no node yet, so the input comes through as
    // it is. The message loop has not run since the load.
    EXPECT_FLOAT_EQ (processConstant (0.25f), 0.25f);

    ASSERT_TRUE (runMessageLoopUntil ([this] { return chain.getSlotNode (3) != nullptr; }));
    auto* adding = arithmeticEffectIn (chain, 3);
    ASSERT_NE (adding, nullptr);
    // The stored values were read before the effect existed, so they had to be held until the
    // message thread created it, and then applied once.
    EXPECT_EQ (adding->updates, 1) << "the new effect took its stored values";
    EXPECT_DOUBLE_EQ (adding->lastDryWet, 0.6);
    EXPECT_EQ (arithmeticEffectIn (chain, 0), doubling);
    // 0.25 + 1 = 1.25 shows the new slot at work with slot 0 still off. With the doubling on it
    // would be 1.5.
    EXPECT_FLOAT_EQ (processConstant (0.25f), 1.25f);
}

TEST_F (AudioProcessorGraphTest, UnknownTypesLeaveASlotEmptyAndSlotsOutsideTheChainAreIgnored)
{
    ChainSpy spy;
    chain.addListener (&spy);
    chain.prepare (sampleRate, blockSize, 2);
    // The prepare has already notified the spy. Clearing the list leaves just what the calls below
    // cause.
    spy.calls.clear();

    for (const auto slot : { -1, 4, 200 })
    {
        chain.rebuildSlots (slot, effectReverb, true);
        chain.setSlotBypassed (slot, true);
    }

    EXPECT_TRUE (spy.calls.empty());
    EXPECT_EQ (chain.getSelectedSlot(), 0);

    // One element for each kind of bad value: a slot past the end, an unknown type, a negative
    // type and a type too large for eight bits.
    const auto stored = juce::parseXML (R"(<Effects><S SlotNum="5" type="1"/><S SlotNum="0" type="99"/>
                                           <S SlotNum="1" type="-3"/><S SlotNum="2" type="70000"/></Effects>)");
    ASSERT_NE (stored, nullptr);
    chain.loadSlots (stored.get());

    for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
    {
        EXPECT_EQ (chain.getSlotNode (slot), nullptr) << "slot " << slot;
        EXPECT_FALSE (chain.isSlotBypassed (slot)) << "slot " << slot;
    }

    // The type is kept as stored even though no effect exists for it, so an empty node does not
    // imply type 0.
    EXPECT_EQ (chain.getSlotType (0), 99);
    // The low eight bits of 70000 are 112, so 255 shows that the value was clamped to the top of
    // the range.
    EXPECT_EQ (chain.getSlotType (2), 255) << "held beyond the known types, not wrapped onto one";
    EXPECT_TRUE (passesThrough());
    chain.removeListener (&spy);
}

TEST_F (AudioProcessorGraphTest, EveryEffectTakesItsStoredValuesAgainWhenPrepared)
{
    const ScopedArithmeticEffects effects ({ { effectChorus, { 1.0f, 0.0f } } });
    chain.prepare (sampleRate, blockSize, 2);

    const auto stored = juce::parseXML (R"(<Effects><S SlotNum="2" type="6" DRY_WET="0.3"/></Effects>)");
    ASSERT_NE (stored, nullptr);
    chain.loadSlots (stored.get());

    auto* effect = arithmeticEffectIn (chain, 2);
    ASSERT_NE (effect, nullptr);
    EXPECT_EQ (effect->updates, 1);
    EXPECT_DOUBLE_EQ (effect->lastDryWet, 0.3);

    // The settings are the same as before, yet the stored values must be applied once more.
    chain.prepare (sampleRate, blockSize, 2);
    EXPECT_EQ (effect->updates, 2);

    // Elements that name another effect, no effect or another slot are not applied.
    ChainSpy spy;
    chain.addListener (&spy);
    // In order: another type for the occupied slot, the empty type for it, a matching type with no
    // slot number, and a matching type for a slot outside the chain.
    const auto others = juce::parseXML (R"(<Effects><S SlotNum="2" type="7" DRY_WET="0.9"/><S SlotNum="2" type="0"/>
                                           <S type="6"/><S SlotNum="9" type="6"/></Effects>)");
    ASSERT_NE (others, nullptr);

    for (auto* element : others->getChildIterator())
        chain.updateParameterForEffectNode (element, false);

    // A null element must be tolerated, and it must not cause a notification even though the flag
    // asks for one.
    chain.updateParameterForEffectNode (nullptr, true);
    EXPECT_EQ (effect->updates, 2);
    EXPECT_TRUE (spy.calls.empty());

    // The element that filled the slot matches it in number and type, so it is applied, and the
    // true flag adds one graph notification. It still belongs to the parsed document, which has to
    // stay alive up to here.
    chain.updateParameterForEffectNode (stored->getChildElement (0), true);
    EXPECT_EQ (effect->updates, 3);
    EXPECT_EQ (spy.calls, std::vector<std::string> { "graph" });
    chain.removeListener (&spy);
}

} // namespace
