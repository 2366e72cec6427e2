/*
 * Runs a whole QBProcessor block by block, much as a host would, and checks its audio, MIDI
 * buffers, meters, program loads, saved state and heap allocations. The fixture builds a
 * processor, prepares it at 48 kHz with 512-sample blocks and renders into a shared `output`
 * buffer that the assertions read after each block. Known audio comes from a voice of constant
 * level, and a load in progress is imitated by holding the state lock on a second thread. Work
 * that the processor defers to the message thread happens only when a test runs the dispatch loop,
 * so the order of block, loop and check matters.
 */
#include "core/QBProcessor.h"

#include "core/QBDataFolders.h"
#include "core/QBManager.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBPopupController.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/effects/QBNoiseSampler.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBChordEngine.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "core/QBIdentifiers.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/performance/QBXYPadEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "engine/sampler/QBSamplerEngineBase.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "library/QBLibraryManager.h"
#include "support/AllocationCounter.h"
#include "support/EffectChains.h"
#include "support/FakeMidiDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// At this rate 48 samples last 1 ms, so one 512-sample block covers about 10.7 ms.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numOutputChannels = 10;   // five stereo buses

// Returns an empty pointer when the factory makes something other than a QBProcessor; `created`
// then still owns that object and deletes it. The identity test asserts on the result before it
// uses it.
std::unique_ptr<QBProcessor> createProcessor()
{
    // This is the factory function that JUCE's own plug-in wrappers call, so the tests start from
    // the same entry point as a host.
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());

    if (dynamic_cast<QBProcessor*> (created.get()) == nullptr)
        return {};

    // Ownership is released only after the dynamic_cast has proved the type, so the static_cast is
    // valid and no path drops the object.
    return std::unique_ptr<QBProcessor> (static_cast<QBProcessor*> (created.release()));
}

/** A host transport that stays where the test puts it. */
class FakeHostPlayHead : public juce::AudioPlayHead
{
public:
    // Hands out a copy of `info`, even while no time in samples has been set in it. A test
    // therefore changes the transport by writing to `info` between blocks.
    juce::Optional<PositionInfo> getPosition() const override   { return info; }

    PositionInfo info;
};

/** A preview voice that adds a constant level to each of its channels while its note is held:
    a known sound where the engines cannot play samples yet. */
class ConstantVoice : public QBSamplerVoiceMPE
{
public:
    // The levels stay fixed for the life of the voice: element 0 goes to channel 0 and element 1
    // to channel 1.
    explicit ConstantVoice (std::array<float, 2> channelLevels) : QBSamplerVoiceMPE (nullptr), levels (channelLevels) {}

    void noteStarted() override                 {}
    // Frees the voice at once, whatever the flag says, so there is no release tail. The meter
    // tests rely on this: the first block after the note-off is already silent.
    void noteStopped (bool) override            { clearCurrentNote(); }

    using QBSamplerVoiceMPE::renderNextBlock;

    // Adds to the buffer instead of overwriting it, and touches just the requested range. In a
    // pre-roll block the samples ahead of that range stay as they were.
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override
    {
        // The smaller count bounds the loop, so a mono buffer receives only the first level and a
        // wider one keeps its further channels unchanged.
        for (int c = 0; c < juce::jmin (output.getNumChannels(), (int) levels.size()); ++c)
            juce::FloatVectorOperations::add (output.getWritePointer (c, startSample), levels[(size_t) c], numSamples);
    }

private:
    std::array<float, 2> levels;
};

/** Holds a lock on its own thread, as a state or preset load does, until destroyed. */
class LockHolder
{
public:
    // Returns only when the other thread owns the lock. The second thread is essential: a
    // juce::CriticalSection is re-entrant, so a lock taken by the test's own thread would not keep
    // a block processed on that thread out.
    explicit LockHolder (juce::CriticalSection& lockToHold)
        : thread ([this, &lockToHold]
          {
              const juce::ScopedLock sl (lockToHold);
              // Signalled after the lock is taken; signalling earlier would let the constructor
              // return while the lock was still free.
              held.signal();
              release.wait();
          })
    {
        // Blocks the creating thread until the lock is held, so the next block a test processes is
        // certain to meet it.
        held.wait();
    }

    // Lets the thread's function end, which unlocks the section, and then joins. Once the
    // destructor returns the lock is free again; destroying a std::thread that is still joinable
    // would terminate the program.
    ~LockHolder()
    {
        release.signal();
        thread.join();
    }

private:
    // Declared before `thread` because members are built in this order: the thread's function uses
    // both events as soon as it starts, and they must also outlive it.
    juce::WaitableEvent held, release;
    std::thread thread;
};

//==============================================================================
using Event = std::pair<int, std::string>;

// Turns a message into its text description, since juce::MidiMessage has no equality operator.
// Vectors of these pairs can be compared directly, and a failed check prints readable text.
Event event (int time, const juce::MidiMessage& message)
{
    return { time, message.getDescription().toStdString() };
}

// Keeps the buffer's order, so a comparison also checks the sequence of events that share a sample
// position.
std::vector<Event> eventsOf (const juce::MidiBuffer& buffer)
{
    std::vector<Event> events;

    for (const auto metadata : buffer)
        events.push_back (event (metadata.samplePosition, metadata.getMessage()));

    return events;
}

// MidiBuffer sorts by time as events are added and places an event after those already at the same
// position, so the list may be in any order, but equal times keep the order of the list.
juce::MidiBuffer midiOf (const std::vector<std::pair<int, juce::MidiMessage>>& timedMessages)
{
    juce::MidiBuffer buffer;

    for (const auto& [time, message] : timedMessages)
        buffer.addEvent (message, time);

    return buffer;
}

// Demands exact zeros, with no tolerance. An empty range counts as silent, which lets callers ask
// about the rest of a block when nothing of it is left.
bool isSilent (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples)
{
    return numSamples <= 0 || buffer.getMagnitude (channel, start, numSamples) == 0.0f;
}

// Stops at the first channel with a non-zero sample; a buffer without channels counts as silent.
bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        if (! isSilent (buffer, c, 0, buffer.getNumSamples()))
            return false;

    return true;
}

//==============================================================================
class ProcessorTest : public ::testing::Test
{
protected:
    // Fills in tempo and play state only. The play head is not attached to the processor here, so
    // a test that never calls setHostPosition runs without a host transport.
    ProcessorTest()
    {
        hostPlayHead.info.setBpm (120.0);
        hostPlayHead.info.setIsPlaying (true);
    }

    /** As a host does it: the rate and block size first, then the preparation. */
    void prepare()
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        // Sized from the processor's current bus layout, so a test that changes the layout must do
        // that before it calls prepare().
        output.setSize (processor->getTotalNumOutputChannels(), blockSize);
    }

    // The processor may rewrite `midi` as well as `output`: after the call the buffer holds what
    // the plug-in sends out, not necessarily what the test put in.
    void process (juce::MidiBuffer& midi)     { processor->processBlock (output, midi); }

    void process()
    {
        juce::MidiBuffer none;
        process (none);
    }

    // Sets the position of the next block's first sample and attaches the play head. A negative
    // time places the block in pre-roll: at -100, the host's zero falls on sample 100 of the
    // block. The position does not advance by itself between blocks.
    void setHostPosition (juce::int64 timeInSamples)
    {
        hostPlayHead.info.setTimeInSamples (timeInSamples);
        processor->setPlayHead (&hostPlayHead);
    }

    /** Holds a note on the preview engine with a voice of constant levels, playing a sound
        mapped over the whole keyboard. */
    void startPreviewSound (float left, float right)
    {
        auto& engine = manager().getPreviewEngine();
        // With the existing voices gone, the constant voice is the only one that can answer the
        // note, so the level in the output can be predicted exactly.
        engine.clearVoices();
        engine.addVoice (new ConstantVoice ({ left, right }));

        QBSamplerSound::Ptr sound (new QBSamplerSound (0, 60, 0));
        sound->setKeyRange (0, 128);
        engine.getSounds().addSound (sound);

        // Played straight into the preview instrument, past processBlock's MIDI input, so this
        // note does not appear in the played or other MIDI that tests compare. Channel 2 is the
        // first member channel of a lower MPE zone.
        manager().getPreviewInstrument().noteOn (2, 60, juce::MPEValue::from7BitInt (100));
    }

    // Uses the same channel and key as startPreviewSound, as the instrument finds the note to
    // release by both.
    void stopPreviewSound()
    {
        manager().getPreviewInstrument().noteOff (2, 60, juce::MPEValue::from7BitInt (0));
    }

    // Dispatches messages for 50 ms and then returns. Deferred preset loads, resets and popups
    // take effect here, so checks made before this call see the old state and checks made after it
    // see the new one.
    static void runMessageLoop()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    // Looks the manager up through the current processor each time. Several tests replace
    // `processor` in a loop, and a reference kept from before the replacement would dangle.
    QBManager& manager()    { return processor->getManager(); }

    // Declared first so that JUCE's message manager exists before the processor is created and is
    // shut down only after it is destroyed. It also makes the test's thread the message thread.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // Stands ahead of `processor` so that it is destroyed later: the processor keeps a plain
    // pointer to it once setHostPosition has run.
    FakeHostPlayHead hostPlayHead;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    juce::AudioBuffer<float> output;
};

// For tests that need a processor ready to play from their first line. Only the processor made by
// the fixture is prepared: a test that assigns a new one has to call prepare() again.
class PreparedProcessorTest : public ProcessorTest
{
protected:
    PreparedProcessorTest()     { prepare(); }
};

//==============================================================================
using QBProcessorIdentityTest = ProcessorTest;

TEST_F (QBProcessorIdentityTest, ReportsTheInstrumentsNameBusesAndMidi)
{
    // Asserted, not just expected, because the remaining checks dereference the pointer.
    ASSERT_NE (processor, nullptr);

    EXPECT_EQ (processor->getName(), "Brindlex");
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_TRUE (processor->producesMidi());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);

    EXPECT_EQ (processor->getBusCount (true), 0);
    // The loop below dereferences buses 0 to 4, so a wrong count has to end the test here.
    ASSERT_EQ (processor->getBusCount (false), 5);
    EXPECT_EQ (processor->getTotalNumOutputChannels(), numOutputChannels);

    // The order is part of the check: bus 0 is the main output, and layer n, counted from one,
    // sits at bus n.
    const char* names[] { "Output", "Layer 1", "Layer 2", "Layer 3", "Layer 4" };

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (names[i]);
        const auto* bus = processor->getBus (false, i);
        EXPECT_EQ (bus->getName(), names[i]);
        EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE (bus->isEnabled());
        EXPECT_TRUE (bus->isEnabledByDefault());
    }
}

TEST_F (QBProcessorIdentityTest, OffersOneHundredTwentyEightNumberedPrograms)
{
    EXPECT_EQ (processor->getNumPrograms(), 128);
    EXPECT_EQ (processor->getCurrentProgram(), 0);

    struct Case { int index; const char* name; };

    // Program 0 has a name of its own; the other sampled programs are named after their index, so
    // index 12 gives "Preset 12" with no shift by one.
    const std::vector<Case> cases {
        { 0,   "INIT" },
        { 1,   "Preset 1" },
        { 12,  "Preset 12" },
        { 127, "Preset 127" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        EXPECT_EQ (processor->getProgramName (c.index), c.name);
    }
}

TEST (QBProcessorIdentifierTest, OnlyTheInstrumentsOwnIdentifierCreatesAProcessor)
{
    struct Case { const char* identifier; bool own; };

    // The match has to be exact: a different letter case, a longer string and a mere prefix are
    // refused, and so are a null pointer and an empty string.
    const std::vector<Case> cases {
        { "com.Quillbright.Brindlex",  true },
        { nullptr,                     false },
        { "",                          false },
        { "com.Quillbright.brindlex",  false },
        { "com.Quillbright.Brindlex2", false },
        { "com.Quillbright",           false },
    };

    for (const auto& c : cases)
    {
        // A null identifier gets a printable label, so that the trace does not depend on how a
        // null C string is streamed.
        SCOPED_TRACE (c.identifier == nullptr ? "(null)" : c.identifier);
        EXPECT_EQ (QBProcessor::isOwnPluginIdentifier (c.identifier), c.own);
    }
}

//==============================================================================
using QBProcessorLayoutTest = ProcessorTest;

// The accepted cases share these rules: no input bus, one or five output buses, and a mono or
// stereo main bus. The four layer buses must equal each other, as mono, stereo or disabled, but
// need not equal the main bus: a mono main with stereo layers passes.
TEST_F (QBProcessorLayoutTest, AcceptsOnlyTheMainBusAloneOrWithFourMatchingLayerBuses)
{
    using Set = juce::AudioChannelSet;
    const auto stereo = Set::stereo();
    const auto mono = Set::mono();
    const auto off = Set::disabled();

    struct Case
    {
        const char* what;
        std::vector<Set> inputs, outputs;
        bool accepted;
    };

    const std::vector<Case> cases {
        { "stereo main alone",                      {},         { stereo },                                         true },
        { "mono main alone",                        {},         { mono },                                           true },
        { "five stereo buses",                      {},         { stereo, stereo, stereo, stereo, stereo },         true },
        { "stereo main, layer buses off",           {},         { stereo, off, off, off, off },                     true },
        { "mono main, mono layer buses",            {},         { mono, mono, mono, mono, mono },                   true },
        { "mono main, stereo layer buses",          {},         { mono, stereo, stereo, stereo, stereo },           true },
        { "no bus",                                 {},         {},                                                 false },
        { "two buses",                              {},         { stereo, stereo },                                 false },
        { "three buses",                            {},         { stereo, stereo, stereo },                         false },
        { "four buses",                             {},         { stereo, stereo, stereo, stereo },                 false },
        { "six buses",                              {},         { stereo, stereo, stereo, stereo, stereo, stereo }, false },
        { "layer 1 stereo, layer 2 mono",           {},         { stereo, stereo, mono, stereo, stereo },           false },
        { "layer 1 off, layer 2 stereo",            {},         { stereo, off, stereo, off, off },                  false },
        { "quadraphonic layer buses",               {},         { stereo, Set::quadraphonic(), Set::quadraphonic(),
                                                                  Set::quadraphonic(), Set::quadraphonic() },       false },
        { "5.1 main",                               {},         { Set::create5point1() },                           false },
        { "5.1 main with layer buses",              {},         { Set::create5point1(), stereo, stereo, stereo, stereo }, false },
        { "main off",                               {},         { off },                                            false },
        { "stereo input",                           { stereo }, { stereo },                                         false },
        { "input with five stereo outputs",         { mono },   { stereo, stereo, stereo, stereo, stereo },         false },
        { "disabled input",                         { off },    { stereo },                                         false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Built from nothing for each case, so the number of buses is exactly the number listed.
        // That is how a disabled input bus, which is refused, differs from having no input bus.
        juce::AudioProcessor::BusesLayout layout;

        for (const auto& set : c.inputs)
            layout.inputBuses.add (set);

        for (const auto& set : c.outputs)
            layout.outputBuses.add (set);

        EXPECT_EQ (processor->isBusesLayoutSupported (layout), c.accepted);
    }
}

//==============================================================================
using QBProcessorMidiTest = PreparedProcessorTest;

// Channel 1 is the master channel of a lower MPE zone, so its note is moved to channel 2. A note
// that already sits on member channel 3 stays there, and the note-off has to follow its note-on to
// channel 2 or the note would hang.
TEST_F (QBProcessorMidiTest, NotesOnChannelOneMoveToTheFirstMemberChannel)
{
    auto midi = midiOf ({
        { 0,  juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
        { 10, juce::MidiMessage::noteOn (3, 64, (juce::uint8) 90) },
        { 20, juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0) },
    });

    process (midi);

    const std::vector<Event> expected {
        event (0,  juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100)),
        event (10, juce::MidiMessage::noteOn (3, 64, (juce::uint8) 90)),
        event (20, juce::MidiMessage::noteOff (2, 60, (juce::uint8) 0)),
    };

    EXPECT_EQ (eventsOf (processor->getPlayedMidi()), expected);
    EXPECT_TRUE (processor->getOtherMidi().isEmpty());
}

TEST_F (QBProcessorMidiTest, AllNotesOffKeepsItsChannelWhereTheRemapperMovesOtherControllers)
{
    // The channel-1 note claims channel 2 for source 0. A controller of source 1 on channel 2 is
    // then moved by the remapper to the first member channel it has not handed out, channel 3.
    auto midi = midiOf ({
        { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
        { 5, juce::MidiMessage::controllerEvent (2, 7, 100) },
        { 6, juce::MidiMessage::allNotesOff (2) },
    });

    process (midi);

    // The note-on is absent here because notes go to the played MIDI; only the two controllers
    // belong to this buffer.
    const std::vector<Event> expected {
        event (5, juce::MidiMessage::controllerEvent (3, 7, 100)),
        event (6, juce::MidiMessage::allNotesOff (2)),
    };

    EXPECT_EQ (eventsOf (processor->getOtherMidi()), expected);

    // The framework's remapper, fed the same messages, would have moved All Notes Off as well.
    juce::MPEZoneLayout layout;
    // A lower zone with 15 member channels: channel 1 is the master and channels 2 to 16 carry the
    // notes.
    layout.setLowerZone (15);
    juce::MPEChannelRemapper remapper (layout.getLowerZone());

    auto note = juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100);
    auto volume = juce::MidiMessage::controllerEvent (2, 7, 100);
    auto allNotesOff = juce::MidiMessage::allNotesOff (2);
    // The remapper rewrites the channel inside the message it is given, so these messages cannot
    // be const. The second argument is the source: 0 claims channel 2 first, which pushes source 1
    // to channel 3 for both of its messages.
    remapper.remapMidiChannelIfNeeded (note, 0);
    remapper.remapMidiChannelIfNeeded (volume, 1);
    remapper.remapMidiChannelIfNeeded (allNotesOff, 1);

    EXPECT_EQ (volume.getChannel(), 3);
    EXPECT_EQ (allNotesOff.getChannel(), 3);
}

// Notes, sustain and pitch wheel count as played; volume, program change, SysEx and clock go to
// the other MIDI. The played messages are kept twice, once with their times in the block and once
// counted from the host's zero.
TEST_F (QBProcessorMidiTest, PlayedMessagesAreShiftedByTheStartOffsetAndTheRestGoesToOtherMidi)
{
    const juce::uint8 sysExData[] { 0x7d, 0x01, 0x02, 0x03 };

    const auto noteOn = juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100);
    const auto sustain = juce::MidiMessage::controllerEvent (3, 64, 127);
    const auto bend = juce::MidiMessage::pitchWheel (3, 9000);
    const auto noteOff = juce::MidiMessage::noteOff (3, 60, (juce::uint8) 0);
    const auto volume = juce::MidiMessage::controllerEvent (3, 7, 90);
    const auto program = juce::MidiMessage::programChange (1, 5);
    const auto sysEx = juce::MidiMessage::createSysExMessage (sysExData, (int) sizeof (sysExData));
    const auto clock = juce::MidiMessage::midiClock();

    struct Case
    {
        const char* what;
        std::optional<juce::int64> hostPosition;
        int startOffset;
    };

    // The offset is the number of samples in the block that lie before the host's zero. At
    // position -100 it is 100, so the note at sample 120 appears at 20 in the shifted buffer.
    // Without a play head nothing is shifted.
    const std::vector<Case> cases {
        { "no host play head",        std::nullopt, 0 },
        { "host at sample 0",         0,            0 },
        { "host 100 samples before",  -100,         100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // A new processor for each case keeps sustain, bend and the play head of the previous case
        // out of this one.
        processor = createProcessor();
        prepare();

        if (c.hostPosition.has_value())
            setHostPosition (*c.hostPosition);

        auto midi = midiOf ({ { 120, noteOn }, { 130, sustain }, { 140, bend }, { 150, noteOff },
                              { 160, volume }, { 170, program }, { 180, sysEx }, { 190, clock } });
        process (midi);

        const std::vector<Event> played { event (120, noteOn), event (130, sustain), event (140, bend), event (150, noteOff) };
        const std::vector<Event> shifted { event (120 - c.startOffset, noteOn), event (130 - c.startOffset, sustain),
                                           event (140 - c.startOffset, bend),   event (150 - c.startOffset, noteOff) };
        // These keep their original times in all cases; the start offset applies only to the
        // shifted copy of the played messages.
        const std::vector<Event> other { event (160, volume), event (170, program), event (180, sysEx), event (190, clock) };

        EXPECT_EQ (eventsOf (processor->getPlayedMidi()), played);
        EXPECT_EQ (eventsOf (processor->getShiftedPlayedMidi()), shifted);
        EXPECT_EQ (eventsOf (processor->getOtherMidi()), other);
    }
}

TEST_F (QBProcessorMidiTest, TheInputChannelIsMatchedAgainstTheChannelAMessageArrivedOn)
{
    // The first note arrives on channel 1 and leaves on channel 2. Matching after the remapping
    // would compare 2 with 1 and reject it, so its presence in the played list shows the order of
    // the two steps.
    manager().getMidiManager().setInputChannel (1);

    auto midi = midiOf ({
        { 0,  juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
        { 10, juce::MidiMessage::noteOn (5, 62, (juce::uint8) 100) },
        { 20, juce::MidiMessage::controllerEvent (1, 64, 127) },
        { 30, juce::MidiMessage::pitchWheel (5, 9000) },
    });

    process (midi);

    const std::vector<Event> played {
        event (0,  juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100)),
        event (20, juce::MidiMessage::controllerEvent (1, 64, 127)),
    };

    // Messages from a channel that does not match are passed on, not dropped, and their channel
    // stays 5.
    const std::vector<Event> other {
        event (10, juce::MidiMessage::noteOn (5, 62, (juce::uint8) 100)),
        event (30, juce::MidiMessage::pitchWheel (5, 9000)),
    };

    EXPECT_EQ (eventsOf (processor->getPlayedMidi()), played);
    EXPECT_EQ (eventsOf (processor->getOtherMidi()), other);
}

TEST_F (QBProcessorMidiTest, MpeTimbreAndPressureReachTheMappingsWhileTheLayersPlayNotesAndBends)
{
    auto& mappings = manager().getMidiManager().getMappingsManager();
    // Target names count layers from one while getLayer counts from zero, so "VOLUME LAYER 2" is
    // checked through getLayer (1).
    mappings.attachToSlide ("VOLUME LAYER 2");
    mappings.attachToAftertouch ("VOLUME LAYER 3");

    // Timbre is controller 74 and arrives on the note's member channel, as does the pressure. The
    // bend comes on the master channel 1 and so applies to the whole zone.
    auto midi = midiOf ({
        { 0,  juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100) },
        { 10, juce::MidiMessage::controllerEvent (2, 74, 90) },
        { 20, juce::MidiMessage::channelPressureChange (2, 70) },
        { 30, juce::MidiMessage::pitchWheel (1, 12000) },
    });

    process (midi);

    auto& midiManager = manager().getMidiManager();
    EXPECT_FLOAT_EQ (manager().getLayer (1).getVolume(), 90.0f / 127.0f) << "member-channel timbre is the slide source";
    EXPECT_FLOAT_EQ (manager().getLayer (2).getVolume(), 70.0f / 127.0f) << "channel pressure is the aftertouch source";
    EXPECT_EQ (midiManager.getPitchBend(), 12000);
    EXPECT_EQ (midiManager.getInputInstrument().getNote (2, 60).timbre, juce::MPEValue::from7BitInt (90));

    // The layer plays the note and follows the bend; the timbre is not its business.
    const auto played = midiManager.getLayerInstrument (0).getNote (2, 60);
    EXPECT_EQ (played.keyState, juce::MPENote::keyDown);
    // 8192 is the centre of the 14-bit range: the layer's copy of the note kept its neutral timbre
    // although the input instrument recorded 90.
    EXPECT_EQ (played.timbre.as14BitInt(), 8192);
    // The master bend spans two semitones: (12000 - 8192) / 8191 is about 0.465, which gives
    // roughly 0.93 semitones.
    EXPECT_NEAR (played.totalPitchbendInSemitones, 2.0f * (12000.0f - 8192.0f) / 8191.0f, 1e-4f);
}

TEST_F (QBProcessorMidiTest, WithAnInputChannelOtherChannelsStillDriveTheMappings)
{
    auto& midiManager = manager().getMidiManager();
    midiManager.setInputChannel (3);
    // Arms learning for this target. The next suitable controller completes the assignment and, as
    // the volume check shows, also sets the value at once.
    midiManager.getMappingsManager().learnMidiAssignment ("VOLUME LAYER 1");

    auto midi = midiOf ({
        { 0, juce::MidiMessage::noteOn (4, 60, (juce::uint8) 100) },
        { 1, juce::MidiMessage::controllerEvent (4, 7, 100) },
    });

    process (midi);

    // The note on channel 4 is kept from the input instrument because the input channel is 3,
    // while the controller on the same channel still reaches the mappings: 100 / 127 is about
    // 0.787.
    EXPECT_EQ (midiManager.getInputInstrument().getNumPlayingNotes(), 0);
    EXPECT_FALSE (midiManager.getMappingsManager().isLearning());
    EXPECT_TRUE (midiManager.getMappingsManager().isMapped ("VOLUME LAYER 1"));
    EXPECT_FLOAT_EQ (manager().getLayer (0).getVolume(), 100.0f / 127.0f);
}

TEST_F (QBProcessorMidiTest, ALayersMidiGoesToItsDeviceAtItsTimeInTheBlock)
{
    FakeMidiSystem devices;
    devices.setOutputs ({ FakeMidiSystem::device ("Synth", "synth") });
    auto& midiManager = manager().getMidiManager();
    midiManager.setDevices (devices.makeDevices());
    // The first argument is a layer index from zero, so this is the second layer; the second is
    // the device number, where the only output in the list counts as 1.
    midiManager.setOutputDeviceForLayer (1, 1);

    // 480 samples are 10 ms at 48 kHz.
    auto midi = midiOf ({
        { 0,   juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100) },
        { 480, juce::MidiMessage::noteOff (2, 60, (juce::uint8) 0) },
    });

    // Read before the block is processed, which makes it the earliest moment the block can have
    // started and the bound below a fair one.
    const auto blockStart = juce::Time::getMillisecondCounterHiRes();
    process (midi);

    // The messages reach the device some time after processBlock returns. The loop stops as soon
    // as both have arrived and gives up after 2000 sleeps of 1 ms, so a lost message fails the
    // size check instead of hanging the test.
    for (int i = 0; i < 2000 && devices.sent().size() < 2; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    const auto sent = devices.sent();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_TRUE (sent[0].message.isNoteOn());
    EXPECT_TRUE (sent[1].message.isNoteOff());
    // Only an early send fails, with half a millisecond of tolerance. There is no upper bound, so
    // a busy machine that delivers late does not break the test.
    EXPECT_GE (sent[1].time, blockStart + 10.0 - 0.5) << "never before its time";
}

TEST_F (QBProcessorMidiTest, BankSelectAndProgramChangeAreRememberedOnAnyChannel)
{
    // -1 means that no bank select has arrived yet, which is different from bank 0.
    EXPECT_EQ (processor->getPendingBank(), -1);

    // Controller 0 is the bank select. It comes on channel 7 and the program change on channel 4,
    // so neither the channel itself nor a match between the two matters.
    auto midi = midiOf ({
        { 0, juce::MidiMessage::controllerEvent (7, 0, 3) },
        { 1, juce::MidiMessage::programChange (4, 9) },
    });

    process (midi);

    EXPECT_EQ (processor->getPendingBank(), 3);
    EXPECT_EQ (processor->getCurrentProgram(), 9);
}

//==============================================================================
using QBProcessorPreRollTest = PreparedProcessorTest;

TEST_F (QBProcessorPreRollTest, SamplesBeforeTheHostsZeroStaySilent)
{
    constexpr float level = 0.25f;
    // The voice's level passes through the master volume and the fixed preview gain on its way to
    // the main bus, so the expected level is the product of the three.
    const auto expected = level * QBMaster::defaultVolume * QBProcessor::previewGainFactor;

    setHostPosition (-100);
    startPreviewSound (level, level);

    auto midi = midiOf ({ { 150, juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100) } });
    process (midi);

    // The reported position keeps the negative time of the host; it is not clamped to zero.
    EXPECT_EQ (processor->getPlayhead().samplePosition, -100);

    for (int c = 0; c < output.getNumChannels(); ++c)
        EXPECT_TRUE (isSilent (output, c, 0, 100)) << "channel " << c;

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        // When minimum and maximum both equal the expected level, each sample between them does
        // too. This also shows that the sound starts exactly at sample 100, with no fade.
        const auto range = output.findMinMax (c, 100, blockSize - 100);
        EXPECT_NEAR (range.getStart(), expected, 1e-6);
        EXPECT_NEAR (range.getEnd(), expected, 1e-6);
    }

    // The note at sample 150 lies 50 samples after the host's zero.
    const std::vector<Event> shifted { event (50, juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100)) };
    EXPECT_EQ (eventsOf (processor->getShiftedPlayedMidi()), shifted);
}

TEST_F (QBProcessorPreRollTest, ABlockWhollyBeforeTheHostsZeroIsSilent)
{
    // The block covers -600 to -89, so it ends before zero and no sample of it may sound, although
    // a voice is held.
    setHostPosition (-600);
    startPreviewSound (0.25f, 0.25f);

    process();

    EXPECT_TRUE (isSilent (output));
}

TEST_F (QBProcessorPreRollTest, ModulationEnginesAndTheXYPadAdvanceByTheWholeBlock)
{
    struct Case
    {
        const char* what;
        std::optional<juce::int64> hostPosition;
    };

    // At -100 only 412 samples of the block are rendered and at -600 none, yet the phases must
    // move by 512 samples in all three cases.
    const std::vector<Case> cases {
        { "no host play head",           std::nullopt },
        { "100 samples before zero",     -100 },
        { "600 samples before zero",     -600 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        processor = createProcessor();
        prepare();

        if (c.hostPosition.has_value())
            setHostPosition (*c.hostPosition);

        std::array<float, QBManager::numModulationEngines> phases {};

        // An engine moves only with a target; a free-running one shows its phase.
        for (int i = 0; i < QBManager::numModulationEngines; ++i)
        {
            auto& engine = manager().getModulationEngine (i);
            engine.addModulationToParamsList ("VOLUME MASTER", {}, false);
            engine.setSyncActive (false, false);
            // Checks that the free-running increment is cycles per sample. The expected phase
            // further down is built from it, so a wrong increment has to stop the test here.
            ASSERT_FLOAT_EQ (engine.getPhaseIncrement(), engine.getFrequency() / (float) sampleRate);
            ASSERT_GT (engine.getPhaseIncrement(), 0.0f);
            phases[(size_t) i] = engine.getPhase();
        }

        // The pad moves only while it is on and its movement runs.
        auto& pad = manager().getXYPad();
        ASSERT_FLOAT_EQ (pad.getPhaseIncrement(), pad.getMovementFrequency() / (float) sampleRate);
        pad.setActive (true);
        pad.setMovementActive (true);

        process();

        for (int i = 0; i < QBManager::numModulationEngines; ++i)
        {
            auto& engine = manager().getModulationEngine (i);
            // Summed sample by sample in single precision, within four cycles.
            EXPECT_NEAR (engine.getPhase(), phases[(size_t) i] + engine.getPhaseIncrement() * blockSize, 1e-4) << "engine " << i;
        }

        // The pad starts at phase 0, so no starting value has to be added as it is for the
        // engines.
        EXPECT_NEAR (pad.getPhase(), pad.getPhaseIncrement() * blockSize, 1e-6);
    }
}

//==============================================================================
using QBProcessorMeterTest = ProcessorTest;

TEST_F (QBProcessorMeterTest, MetersShowThePeakOfTheMainBusInDecibels)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* what;
        Set main, layers;
        float leftPeak, rightPeak;
        float leftDb, rightDb;
    };

    // The decibels are 20 * log10 of the peak: 0.5 gives -6.0206 and 0.25 gives -12.0412. A peak
    // of 1e-6 would be -120 and is held at the floor of -100. With a mono main bus the right meter
    // stays at the floor, even when the layer buses are stereo.
    const std::vector<Case> cases {
        { "silence",                    Set::stereo(), Set::stereo(),   0.0f,  0.0f,   -100.0f,   -100.0f },
        { "half scale on the left",     Set::stereo(), Set::stereo(),   0.5f,  0.0f,   -6.0206f,  -100.0f },
        { "both sides",                 Set::stereo(), Set::stereo(),   0.5f,  0.25f,  -6.0206f,  -12.0412f },
        { "full scale",                 Set::stereo(), Set::stereo(),   1.0f,  1.0f,   0.0f,      0.0f },
        { "below the floor",            Set::stereo(), Set::stereo(),   1e-6f, 1e-6f,  -100.0f,   -100.0f },
        { "mono main bus",              Set::mono(),   Set::disabled(), 0.5f,  0.5f,   -6.0206f,  -100.0f },
        { "mono main, stereo layers",   Set::mono(),   Set::stereo(),   0.5f,  0.5f,   -6.0206f,  -100.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        processor = createProcessor();

        // The layout is changed on a fresh processor before prepare(), so that both the
        // preparation and the size of the output buffer follow the new channel counts.
        auto layout = processor->getBusesLayout();
        layout.getChannelSet (false, 0) = c.main;

        for (int bus = 1; bus < 5; ++bus)
            layout.getChannelSet (false, bus) = c.layers;

        ASSERT_TRUE (processor->setBusesLayout (layout));
        prepare();

        // With the master at full volume the preview reaches the main bus at 0.75 of its level.
        manager().getMaster().setVolume (1.0f, false);
        const auto previewGain = QBProcessor::previewGainFactor;

        // Dividing by the preview gain cancels it: for a peak of 0.5 the voice plays at 0.5 /
        // 0.75, about 0.667. In the silent case no note is started at all.
        if (c.leftPeak > 0.0f || c.rightPeak > 0.0f)
            startPreviewSound (c.leftPeak / previewGain, c.rightPeak / previewGain);

        process();

        EXPECT_NEAR (processor->getOutputLevelLeft(), c.leftDb, 1e-3);
        EXPECT_NEAR (processor->getOutputLevelRight(), c.rightDb, 1e-3);
    }
}

// The meters have no decay of their own: a single block after the note-off takes them from -6 dB
// straight to the floor. The final comparison is exact because the floor is a fixed value, not a
// computed one.
TEST_F (QBProcessorMeterTest, MetersFallToALowerLevelAtOnce)
{
    prepare();
    manager().getMaster().setVolume (1.0f, false);
    startPreviewSound (0.5f / QBProcessor::previewGainFactor, 0.5f / QBProcessor::previewGainFactor);

    process();
    ASSERT_NEAR (processor->getOutputLevelLeft(), -6.0206f, 1e-3);

    stopPreviewSound();
    process();

    EXPECT_EQ (processor->getOutputLevelLeft(), -100.0f);
    EXPECT_EQ (processor->getOutputLevelRight(), -100.0f);
}

TEST_F (QBProcessorMeterTest, WhateverTheHostLeftInTheBufferIsClearedFirst)
{
    prepare();

    // Fills all the channels, layer buses included, with a level that would read -6 dB. If the
    // block added to the old contents, both the silence check and the meters would show it.
    for (int c = 0; c < output.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill (output.getWritePointer (c), 0.5f, output.getNumSamples());

    process();

    EXPECT_TRUE (isSilent (output));
    EXPECT_EQ (processor->getOutputLevelLeft(), -100.0f);
    EXPECT_EQ (processor->getOutputLevelRight(), -100.0f);
}

//==============================================================================
class QBProcessorFadeTailTest : public PreparedProcessorTest
{
protected:
    static constexpr int tailChannels = numOutputChannels;
    // Longer than one block but shorter than two: 512 samples play in the first block and 188 in
    // the second, so the tail ends in the middle of a block.
    static constexpr int tailLength = 700;

    // Encodes channel and index in the value: channel 3, sample 20 gives 3020. As the index stays
    // below 1000 the values do not collide, so a swapped channel or a wrong read position is
    // noticed. Whole numbers of this size are exact in a float.
    static float tailSample (int channel, int index)    { return (float) (channel * 1000 + index); }

    // Writes the tail directly from the test's thread, so call it only while no block is being
    // processed.
    void fillFadeTail()
    {
        auto& tail = processor->getFadeTail();
        tail.buffer.setSize (tailChannels, tailLength);

        for (int c = 0; c < tailChannels; ++c)
            for (int i = 0; i < tailLength; ++i)
                tail.buffer.setSample (c, i, tailSample (c, i));

        tail.readPosition = 0;
        tail.active = true;
    }

    /** Whether `output` holds tail samples from `tailStart` at [start, start + numSamples). */
    ::testing::AssertionResult holdsTail (int start, int numSamples, int tailStart) const
    {
        // Compares exactly, because the tail has to come through unscaled, without master volume
        // or any other gain.
        for (int c = 0; c < tailChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                if (output.getSample (c, start + i) != tailSample (c, tailStart + i))
                    return ::testing::AssertionFailure() << "channel " << c << " sample " << start + i
                                                         << " is " << output.getSample (c, start + i);

        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult silentFrom (int start) const
    {
        // When `start` equals the block size the range is empty and passes.
        for (int c = 0; c < output.getNumChannels(); ++c)
            if (! isSilent (output, c, start, blockSize - start))
                return ::testing::AssertionFailure() << "channel " << c << " is not silent from " << start;

        return ::testing::AssertionSuccess();
    }
};

TEST_F (QBProcessorFadeTailTest, ALoadInProgressPlaysTheTailThenSilenceAndLeavesTheMidiAlone)
{
    fillFadeTail();

    const auto original = midiOf ({
        { 0,  juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
        { 64, juce::MidiMessage::controllerEvent (1, 7, 90) },
    });

    // process() may rewrite its buffer, so the blocks get a copy and `original` stays available
    // for comparison.
    auto midi = original;

    // From here to the end of the test another thread owns the state lock, so each of the three
    // blocks finds a load in progress.
    const LockHolder load (processor->getStateLock());

    process (midi);
    EXPECT_TRUE (holdsTail (0, blockSize, 0));
    EXPECT_EQ (eventsOf (midi), eventsOf (original));
    EXPECT_TRUE (processor->getFadeTail().active);

    process (midi);
    // The second block carries on at tail sample 512 and plays the remaining 188 samples; from
    // sample 188 on it is silent, and the tail switches itself off.
    EXPECT_TRUE (holdsTail (0, tailLength - blockSize, blockSize));
    EXPECT_TRUE (silentFrom (tailLength - blockSize));
    EXPECT_EQ (eventsOf (midi), eventsOf (original));
    EXPECT_FALSE (processor->getFadeTail().active);

    process (midi);
    EXPECT_TRUE (silentFrom (0));
    EXPECT_EQ (eventsOf (midi), eventsOf (original));

    // Neither buffer was filled, which confirms that the MIDI was left alone as a whole and not
    // parsed and then put back.
    EXPECT_TRUE (processor->getPlayedMidi().isEmpty());
    EXPECT_TRUE (processor->getOtherMidi().isEmpty());
}

TEST_F (QBProcessorFadeTailTest, InPreRollTheTailStartsAtTheStartOffset)
{
    fillFadeTail();
    setHostPosition (-100);

    const LockHolder load (processor->getStateLock());
    process();

    EXPECT_TRUE (isSilent (output, 0, 0, 100));
    EXPECT_TRUE (isSilent (output, 1, 0, 100));
    // The first tail sample lands on sample 100, not on tail sample 100: the pre-roll delays the
    // tail instead of skipping part of it.
    EXPECT_TRUE (holdsTail (100, blockSize - 100, 0));
    // Only the 412 samples actually played count as read, so the next block would continue from
    // there without a gap.
    EXPECT_EQ (processor->getFadeTail().readPosition, blockSize - 100);
}

TEST_F (QBProcessorFadeTailTest, ALoadInProgressLeavesTheMetersAsTheyWere)
{
    manager().getMaster().setVolume (1.0f, false);
    startPreviewSound (0.5f / QBProcessor::previewGainFactor, 0.0f);
    process();
    ASSERT_NEAR (processor->getOutputLevelLeft(), -6.0206f, 1e-3);

    // Ending the note first gives the check its force: a block that measured anything would now
    // drop the left meter to -100.
    stopPreviewSound();

    const LockHolder load (processor->getStateLock());
    process();

    EXPECT_NEAR (processor->getOutputLevelLeft(), -6.0206f, 1e-3);
    EXPECT_EQ (processor->getOutputLevelRight(), -100.0f);
}

//==============================================================================
class QBProcessorProgramTest : public PreparedProcessorTest
{
protected:
    ~QBProcessorProgramTest() override
    {
        // The favourites these tests make are saved; the next test starts without them.
        const auto libraryFile = library().getLibraryFile();
        // The path has been read while the library still exists, and the processor goes before the
        // file does, so this library can no longer write the file again after its deletion.
        processor.reset();
        libraryFile.deleteFile();

        for (auto& file : presetFiles)
            file.deleteFile();
    }

    /** Writes a user preset file and returns its reference. */
    juce::String writeUserPreset (const juce::String& name)
    {
        const auto file = getUserDocumentsFolders().presetsFolder.getChildFile ("User").getChildFile (name + ".qvset");
        // The directory may not exist on a fresh machine, and writing the preset would then fail.
        EXPECT_TRUE (file.getParentDirectory().createDirectory());

        juce::XmlElement preset ("Quillbright.Brindlex_Preset");
        preset.setAttribute ("v", 1);
        EXPECT_TRUE (preset.writeTo (file));

        presetFiles.push_back (file);
        // A reference is the letter U followed by the preset's name. Favourites, packs and the
        // loaded preset name are all compared in this form.
        return "U" + name;
    }

    /** One block carrying an optional bank select and a program change, both on channel 1. */
    void sendProgramChange (std::optional<int> bank, int program)
    {
        juce::MidiBuffer midi;

        // The bank select sits at sample 0 and the program change at sample 1, so the bank is
        // known when the program is handled. Without a bank the program change travels alone.
        if (bank.has_value())
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 0, *bank), 0);

        midi.addEvent (juce::MidiMessage::programChange (1, program), 1);
        process (midi);
    }

    QBLibraryManager& library()     { return manager().getLibraryManager(); }

    // The presets are kept in a std::set, so their order in the pack is alphabetical by reference,
    // whatever order the caller lists them in.
    static std::unique_ptr<QBLibraryManager::Pack> makePack (const juce::String& name, std::set<juce::String> presets)
    {
        auto pack = std::make_unique<QBLibraryManager::Pack>();
        pack->name = name;
        pack->presets = std::move (presets);
        return pack;
    }

    std::vector<juce::File> presetFiles;
};

TEST_F (QBProcessorProgramTest, BankZeroLoadsTheFavouriteAtTheProgramsPositionOnTheMessageThread)
{
    // Inserted out of order: the set keeps them sorted, and "UEcho" is the fifth.
    for (const auto* name : { "Echo", "Alpha", "Charlie" })
        library().setFavorite (writeUserPreset (name), true);

    // These two have no files behind them; they only take up positions in the sorted favourites,
    // between the presets that do.
    library().setFavorite ("UDelta", true);
    library().setFavorite ("UBravo", true);

    sendProgramChange (0, 5);

    EXPECT_EQ (processor->getCurrentProgram(), 5);
    EXPECT_EQ (processor->getPendingBank(), 0);
    // The block has noted the program but loaded nothing, even though this test calls it on the
    // message thread: a program change that arrives as MIDI is deferred in any case.
    EXPECT_EQ (library().getLoadedPresetName(), "");

    runMessageLoop();

    EXPECT_EQ (library().getLoadedPresetName(), "UEcho");
}

TEST_F (QBProcessorProgramTest, ProgramZeroRestoresTheInitialStateWhateverTheBank)
{
    // No packs are added, so banks 1, 5 and 127 point at nothing; program 0 has to work without
    // looking for a pack.
    for (const auto bank : { 0, 1, 5, 127 })
    {
        SCOPED_TRACE (bank);

        manager().getMaster().setVolume (0.3f, false);
        library().setLoadedPreset ("USomething");

        sendProgramChange (bank, 0);
        // The volume is still the altered one right after the block, so the reset waits for the
        // message loop.
        EXPECT_EQ (manager().getMaster().getVolume(), 0.3f);

        runMessageLoop();

        EXPECT_EQ (manager().getMaster().getVolume(), QBMaster::defaultVolume);
        EXPECT_EQ (library().getLoadedPresetName(), "");
    }
}

TEST_F (QBProcessorProgramTest, BanksFromOneSelectThePacksFromTheEndOfTheList)
{
    const auto a1 = writeUserPreset ("PackA1");
    const auto a2 = writeUserPreset ("PackA2");
    const auto b1 = writeUserPreset ("PackB1");
    const auto b2 = writeUserPreset ("PackB2");
    const auto b3 = writeUserPreset ("PackB3");

    // Banks count back from the end of the list: with A and then B added, bank 1 is B and bank 2
    // is A. Program numbers start at 1 within the sorted presets, so bank 1, program 3 is
    // "UPackB3".
    library().getPacks().push_back (makePack ("A", { a2, a1 }));
    library().getPacks().push_back (makePack ("B", { b3, b1, b2 }));

    struct Case { int bank, program; juce::String loaded; };

    const std::vector<Case> cases {
        { 1, 1, b1 },
        { 1, 3, b3 },
        { 2, 1, a1 },
        { 2, 2, a2 },
        { 2, 3, "" },     // beyond the pack's presets
        { 3, 1, "" },     // beyond the pack list
        { 0, 1, "" },     // no favourites
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("bank " + juce::String (c.bank) + ", program " + juce::String (c.program));

        // Clears the name left by the previous case; otherwise a case that loads nothing would
        // still show the old preset.
        library().setLoadedPreset ({});
        sendProgramChange (c.bank, c.program);
        runMessageLoop();

        EXPECT_EQ (library().getLoadedPresetName(), c.loaded);
    }
}

TEST_F (QBProcessorProgramTest, WithoutABankSelectSinceTheLastStateRestoreAProgramChangeDoesNothing)
{
    // Gives program 1 something to load from bank 0, so an unwanted load would be visible.
    library().setFavorite (writeUserPreset ("Only"), true);

    // A fresh processor has seen no bank select at all.
    manager().getMaster().setVolume (0.3f, false);
    // Program 0 would reset the volume and program 1 would load the favourite; with no bank select
    // seen, both have to be ignored.
    sendProgramChange (std::nullopt, 0);
    sendProgramChange (std::nullopt, 1);
    runMessageLoop();

    EXPECT_EQ (manager().getMaster().getVolume(), 0.3f);
    EXPECT_EQ (library().getLoadedPresetName(), "");

    // A bank select followed by a state restore is forgotten.
    juce::MidiBuffer bankSelect;
    bankSelect.addEvent (juce::MidiMessage::controllerEvent (1, 0, 0), 0);
    process (bankSelect);

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // Restoring the processor's own state is enough to reset the pending bank to -1 and the
    // program to 0.
    processor->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (processor->getPendingBank(), -1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);

    // Set again after the restore, to a value away from the default, so that a reset by the next
    // program change could not go unnoticed.
    manager().getMaster().setVolume (0.3f, false);
    sendProgramChange (std::nullopt, 0);
    sendProgramChange (std::nullopt, 1);
    runMessageLoop();

    EXPECT_EQ (manager().getMaster().getVolume(), 0.3f);
    EXPECT_EQ (library().getLoadedPresetName(), "");
}

TEST_F (QBProcessorProgramTest, TheHostsProgramChangeActsAtOnceOnlyOnTheMessageThread)
{
    const auto reference = writeUserPreset ("Hosted");
    library().setFavorite (reference, true);

    juce::MidiBuffer bankSelect;
    bankSelect.addEvent (juce::MidiMessage::controllerEvent (1, 0, 0), 0);
    // Without this bank select the program changes below would have no effect.
    process (bankSelect);

    // The call comes from a thread that is not the message thread, so it may only record the
    // program. The join makes sure it has finished before the checks, which still find nothing
    // loaded.
    std::thread hostThread ([this] { processor->setCurrentProgram (1); });
    hostThread.join();

    EXPECT_EQ (processor->getCurrentProgram(), 1);
    EXPECT_EQ (library().getLoadedPresetName(), "");
    runMessageLoop();
    EXPECT_EQ (library().getLoadedPresetName(), reference);

    manager().getMaster().setVolume (0.3f, false);
    // On the message thread the reset happens inside the call: the volume is checked without
    // running the message loop in between.
    processor->setCurrentProgram (0);
    EXPECT_EQ (manager().getMaster().getVolume(), QBMaster::defaultVolume);
    EXPECT_EQ (library().getLoadedPresetName(), "");
}

//==============================================================================
using QBProcessorStateTest = PreparedProcessorTest;

TEST_F (QBProcessorStateTest, EditorSizeSurvivesARoundTripIntoAFreshProcessor)
{
    manager().setEditorSize (900, 700);

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Quillbright.Brindlex_State");
    EXPECT_EQ (xml->getIntAttribute ("e-width"), 900);
    EXPECT_EQ (xml->getIntAttribute ("e-height"), 700);

    // This processor is never prepared, so the restore has to work before prepareToPlay, as when a
    // host loads a session.
    auto restored = createProcessor();
    restored->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (restored->getManager().getEditorWidth(), 900);
    EXPECT_EQ (restored->getManager().getEditorHeight(), 700);
}

TEST_F (QBProcessorStateTest, AStateFromANewerVersionIsRefusedWithAMessage)
{
    manager().setEditorSize (900, 700);
    // Size and volume both differ from their defaults, so a refusal that had already applied part
    // of the state would be caught below.
    manager().getMaster().setVolume (0.4f, false);

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    // Only the version attribute changes; the rest of the document stays as the processor wrote
    // it, so the refusal can only come from the version.
    xml->setAttribute ("v", 2);

    juce::MemoryBlock newerState;
    juce::AudioProcessor::copyXmlToBinary (*xml, newerState);

    auto restored = createProcessor();
    restored->setStateInformation (newerState.getData(), (int) newerState.getSize());
    // Gives deferred work its turn before the popup queue is read.
    runMessageLoop();

    const auto& popups = restored->getManager().getPopupController().getPopupQueue();
    ASSERT_EQ (popups.size(), 1u);
    EXPECT_EQ (popups.front()->getType(), QBPopupType::newerVersion);

    EXPECT_EQ (restored->getManager().getEditorWidth(), QBManager::defaultEditorWidth);
    EXPECT_EQ (restored->getManager().getEditorHeight(), QBManager::defaultEditorHeight);
    EXPECT_EQ (restored->getManager().getMaster().getVolume(), QBMaster::defaultVolume);
}

TEST_F (QBProcessorStateTest, DataThatIsNotAStateIsIgnored)
{
    manager().setEditorSize (900, 700);

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    auto restored = createProcessor();
    auto& restoredManager = restored->getManager();

    // Untouched means that the editor size is still the default and that no popup was raised: such
    // data is dropped silently, unlike a state from a newer version.
    const auto isUntouched = [&]
    {
        return restoredManager.getEditorWidth() == QBManager::defaultEditorWidth
            && restoredManager.getEditorHeight() == QBManager::defaultEditorHeight
            && restoredManager.getPopupController().getPopupQueue().empty();
    };

    restored->setStateInformation (nullptr, 0);
    EXPECT_TRUE (isUntouched());

    // The blob ends with the text's terminating zero: every shorter prefix cuts the text.
    ASSERT_EQ (static_cast<const char*> (state.getData())[state.getSize() - 1], 0);

    // The longest prefix tested lacks the zero and the last character of the text. Removing the
    // zero alone would leave the document complete, so that length is left out.
    for (size_t length = 0; length < state.getSize() - 1; ++length)
    {
        restored->setStateInformation (state.getData(), (int) length);
        ASSERT_TRUE (isUntouched()) << "prefix of " << length << " bytes";
    }

    // The fixed seed makes the same bytes on each run, so a failure can be repeated.
    juce::Random random (20240611);

    // JUCE's binary form of XML starts with 8 bytes, a marker and a length. The short sizes fall
    // below that header, exactly on it and one byte past it.
    for (const auto length : { 1, 8, 9, 64, 1000, 4096 })
    {
        juce::MemoryBlock noise ((size_t) length);

        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) random.nextInt (256);

        restored->setStateInformation (noise.getData(), (int) noise.getSize());
        EXPECT_TRUE (isUntouched()) << length << " random bytes";
    }

    // This blob is well formed and carries a size attribute the state also uses; only its root tag
    // differs, so the tag has to be checked before any attribute is applied.
    juce::XmlElement otherDocument ("Quillbright.Brindlex_Preset");
    otherDocument.setAttribute ("e-width", 900);
    juce::MemoryBlock otherState;
    juce::AudioProcessor::copyXmlToBinary (otherDocument, otherState);

    restored->setStateInformation (otherState.getData(), (int) otherState.getSize());
    EXPECT_TRUE (isUntouched()) << "a preset document";

    // A popup posted to the message thread would appear only now, so the check is repeated after
    // the loop.
    runMessageLoop();
    EXPECT_TRUE (isUntouched());
}

//==============================================================================
class QBProcessorAllocationTest : public PreparedProcessorTest
{
protected:
    static constexpr int numSteadyBlocks = 100;
    // Two note-ons, two note-offs and one bend. Counting the warm-up block, the device should
    // receive 5 * 101 = 505 messages.
    static constexpr size_t layerEventsPerBlock = 5;   // the notes and the pitch wheel

    QBProcessorAllocationTest()
    {
        // A SysEx far longer than a message object keeps without the heap, controllers and
        // expression for the mappings and the input instrument, and notes that layer 1 sends to
        // a MIDI output device.
        std::vector<juce::uint8> sysExData (300);

        // Data bytes inside a SysEx message must stay below 128, because a set top bit marks a
        // status byte.
        for (size_t i = 0; i < sysExData.size(); ++i)
            sysExData[i] = (juce::uint8) (i % 128);

        // The notes come one after the other: the framework's MPE instrument shrinks its note
        // list at every release, so a block holding more notes at once than after the last
        // release would grow it again.
        messages = {
            { 0,   juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
            { 40,  juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0) },
            { 50,  juce::MidiMessage::noteOn (3, 64, (juce::uint8) 100) },
            { 100, juce::MidiMessage::controllerEvent (1, 1, 64) },
            { 120, juce::MidiMessage::controllerEvent (5, 7, 90) },
            { 140, juce::MidiMessage::controllerEvent (3, 74, 70) },
            { 160, juce::MidiMessage::channelPressureChange (3, 50) },
            { 200, juce::MidiMessage::pitchWheel (1, 9000) },
            { 300, juce::MidiMessage::createSysExMessage (sysExData.data(), (int) sysExData.size()) },
            { 410, juce::MidiMessage::noteOff (3, 64, (juce::uint8) 0) },
        };

        // Reserved up front, as the buffer is refilled inside the counted stretch: the 300-byte
        // SysEx and the nine short messages have to fit without growing it.
        hostMidi.ensureSize (4096);

        devices.setOutputs ({ FakeMidiSystem::device ("Synth", "synth") });
        auto& midiManager = manager().getMidiManager();
        midiManager.setDevices (devices.makeDevices());
        midiManager.setOutputDeviceForLayer (0, 1);
    }

    /** What layer 1's device was sent, once its sender has caught up. */
    size_t sentToDevice() const
    {
        // Waits until the expected total has arrived or 2000 sleeps of 1 ms have passed. The
        // caller compares the number returned, so missing messages fail there.
        for (int i = 0; i < 2000 && devices.sent().size() < layerEventsPerBlock * (numSteadyBlocks + 1); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        return devices.sent().size();
    }

    /** Runs one warm-up block and then the steady blocks on a thread of their own, as an audio
        thread would, and returns what the steady blocks allocated. */
    std::size_t allocationsOfSteadyBlocks()
    {
        std::size_t allocations = 0;

        std::thread audioThread ([this, &allocations]
        {
            // The warm-up block runs before the counter exists, so anything that is allocated once
            // at first use is not counted.
            processBlockWithMidi();

            // Created inside the thread's function, after the thread has started, so that starting
            // the thread is left out of the count.
            const ScopedAllocationCounter counter;

            for (int block = 0; block < numSteadyBlocks; ++block)
                processBlockWithMidi();

            allocations = counter.count();
        });

        // The result is written by the other thread; it may be read only after the join.
        audioThread.join();
        return allocations;
    }

    /** As `allocationsOfSteadyBlocks`, with the framework's string pool collected between the
        two halves of the steady blocks, as it collects itself every 30 s on whatever thread
        then asks it for a string: a name a block builds from text would be made again. */
    std::size_t allocationsOfSteadyBlocksAcrossACollection()
    {
        std::size_t allocations = 0;

        std::thread audioThread ([this, &allocations]
        {
            processBlockWithMidi();

            for (int half = 0; half < 2; ++half)
            {
                // The collection comes before the counter is created, so its own work is not
                // counted, only what the 50 blocks after it have to build again.
                juce::StringPool::getGlobalPool().garbageCollect();
                const ScopedAllocationCounter counter;

                for (int block = 0; block < numSteadyBlocks / 2; ++block)
                    processBlockWithMidi();

                allocations += counter.count();
            }
        });

        audioThread.join();
        return allocations;
    }

    // Refills the host's buffer from `messages` on each call, because process() may have replaced
    // its contents with the plug-in's output. The `beforeBlock` hook runs inside the counted
    // stretch too, so what it does must not allocate either.
    void processBlockWithMidi()
    {
        // What the host delivers before the block: the VST3 wrapper sets parameters here.
        if (beforeBlock)
            beforeBlock (blockCount);

        // The hook receives numbers from 0, and the count goes up afterwards, so once a run is
        // over the last block had the number blockCount - 1.
        ++blockCount;
        // Clearing keeps the storage reserved in the constructor, so refilling the buffer needs no
        // heap.
        hostMidi.clear();

        for (const auto& [time, message] : messages)
            hostMidi.addEvent (message, time);

        process (hostMidi);
    }

    // Tests may replace this list between runs. Changing its size inside the counted stretch would
    // itself allocate.
    std::vector<std::pair<int, juce::MidiMessage>> messages;
    juce::MidiBuffer hostMidi;
    FakeMidiSystem devices;
    std::function<void (int block)> beforeBlock;
    int blockCount = 0;
};

TEST_F (QBProcessorAllocationTest, SteadyBlocksAllocateNothing)
{
    startPreviewSound (0.1f, 0.1f);
    EXPECT_EQ (allocationsOfSteadyBlocks(), 0u);
    EXPECT_EQ (sentToDevice(), layerEventsPerBlock * (numSteadyBlocks + 1));
    // A full queue to the device would drop messages instead of allocating, so the absence of
    // allocations alone would not prove that they were all delivered.
    EXPECT_EQ (manager().getMidiManager().getLayerOutput (0).device->getNumDropped(), 0);
}

TEST_F (QBProcessorAllocationTest, SteadyBlocksThroughFullEffectChainsAllocateNothing)
{
    std::vector<QBAudioProcessorGraph*> chains { &manager().getMaster().getEffectChain() };

    for (int i = 0; i < QBManager::numLayers; ++i)
        chains.push_back (&manager().getLayer (i).getEffectChain());

    int type = 0;

    for (auto* chain : chains)
    {
        // Cycles through the effect types from 1 upwards and skips type 0: the remainder runs from
        // 0 to numEffectTypes - 2 and one is added. The counter carries on from chain to chain, so
        // the chains start with different types. The slots are built before counting begins.
        for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
            chain->rebuildSlots (slot, 1 + type++ % (numEffectTypes - 1), true);

        // One slot of each chain, the second, is bypassed so that the bypass path is counted as
        // well.
        chain->setSlotBypassed (1, true);
    }

    startPreviewSound (0.1f, 0.1f);
    EXPECT_EQ (allocationsOfSteadyBlocks(), 0u);
}

TEST_F (QBProcessorAllocationTest, ArpeggiatorBlocksAllocateNothing)
{
    // On every layer the arpeggiator ratchets a held key at "1/64T" into a voice of the layer,
    // with the pedal going down and up in every block. One key at a time: the framework's MPE
    // instruments regrow their note lists when more notes overlap than after their last release.
    messages = { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } };

    for (int i = 0; i < QBManager::numLayers; ++i)
    {
        auto& engine = manager().getLayer (i).getSamplerEngine();
        engine.clearVoices();
        engine.addVoice (new ConstantVoice ({ 0.1f, 0.1f }));

        QBSamplerSound::Ptr sound (new QBSamplerSound (0, 60, 0));
        sound->setKeyRange (0, 128);
        engine.getSounds().addSound (sound);

        auto& arp = manager().getLayer (i).getArpEngine();
        arp.setSequencerActive (true, false);
        arp.setArpeggiatorNoteLength (QBNoteLength::sixtyFourthTriplet, false);
        arp.setSwing (40, false);

        for (int step = 0; step < QBArpEngine::numSteps; ++step)
            arp.setDensityForStep (step, QBArpEngine::maxDensity);
    }

    // Starts the held key. Its note-off is never sent, so it goes on feeding the arpeggiators
    // after the list is replaced by the pedal messages.
    processBlockWithMidi();
    messages = {
        { 10, juce::MidiMessage::controllerEvent (1, 64, 127) },
        { 20, juce::MidiMessage::controllerEvent (1, 64, 0) },
    };

    EXPECT_EQ (allocationsOfSteadyBlocks(), 0u);

    // The input of this block is only the pedal going down and up, so a note-on found in the
    // buffer afterwards has to come from the arpeggiators. Without this check, idle arpeggiators
    // would pass the allocation test too.
    processBlockWithMidi();
    EXPECT_TRUE (std::any_of (hostMidi.begin(), hostMidi.end(), [] (const auto& m) { return m.getMessage().isNoteOn(); }))
        << "the arpeggiators play to the plug-in's output";
}

TEST_F (QBProcessorAllocationTest, ChordBlocksWithStrumAndGlidesAllocateNothing)
{
    // Every block on every layer: a five-note chord strummed in random order, a second key that
    // makes it glide while its later notes still wait, and the release of the root, with its
    // centre bends, before the last note sounds. The chords feed the arpeggiators.
    messages = {
        { 0,   juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
        { 50,  juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90) },
        { 100, juce::MidiMessage::controllerEvent (1, 1, 64) },
        { 450, juce::MidiMessage::noteOff (1, 64, (juce::uint8) 0) },
        { 500, juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0) },
    };

    for (int i = 0; i < QBManager::numLayers; ++i)
    {
        auto& layer = manager().getLayer (i);
        layer.getArpEngine().setActive (true, false);

        auto& chords = layer.getChordEngine();
        chords.enabled = true;
        chords.bendEnabled = true;
        chords.chordType = 3;           // Major9: five notes
        chords.velocityOffset = 50;
        chords.strumOffset = 1;         // 120 samples apart at 48 kHz
        chords.strumOffsetMode = 2;
    }

    // Four keys held throughout. The MIDI manager's input instrument (the framework's
    // MPEInstrument) shrinks its note list when notes end and grows it again at the next notes,
    // which allocates whenever two keys are held and let go; held keys keep its list from
    // shrinking, so that this test sees the chord generator's own blocks.
    const auto steadyMessages = messages;
    messages.clear();

    for (int key = 30; key < 34; ++key)
        messages.push_back ({ 0, juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) });

    // Sounds the four held keys once, before the original messages return; later blocks do not
    // send them again and do not release them.
    processBlockWithMidi();
    messages = steadyMessages;

    EXPECT_EQ (allocationsOfSteadyBlocks(), 0u);

    // The same block without the releases: every layer's chord is gliding, its last note waits.
    messages.resize (3);
    processBlockWithMidi();

    for (int i = 0; i < QBManager::numLayers; ++i)
    {
        const auto& chords = manager().getLayer (i).getChordEngine();
        // Five sounding notes and five bend ramps, one for each note of the chord, prove that the
        // counted blocks really had chords and glides to work on.
        EXPECT_EQ (chords.getSoundingNotes().size(), 5u);
        EXPECT_EQ (chords.getBendRamps().size(), 5u);
    }
}

TEST_F (QBProcessorAllocationTest, SteadyBlocksWithEveryEffectParameterModulatedAllocateNothing)
{
    // The second member is the part of a target's name that tells the chain: " Master" or a layer
    // number from one, each with a leading space.
    std::vector<std::pair<QBAudioProcessorGraph*, juce::String>> chains { { &manager().getMaster().getEffectChain(), " Master" } };

    for (int i = 0; i < QBManager::numLayers; ++i)
        chains.push_back ({ &manager().getLayer (i).getEffectChain(), " " + juce::String (i + 1) });

    int type = 0;

    for (const auto& [chain, layerPart] : chains)
    {
        for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
        {
            const auto slotType = 1 + type++ % (numEffectTypes - 1);
            chain->rebuildSlots (slot, slotType, true);

            // Every engine moves every parameter of the slot's effect (those that never move too).
            for (const auto& id : QBIds::modulationTargets)
                if (id.startsWith (QBIds::effectIds[(size_t) slotType] + " "))
                    for (int e = 0; e < QBManager::numModulationEngines; ++e)
                        manager().getModulationEngine (e).addModulationToParamsList (id + layerPart + " (" + juce::String (slot + 1) + ")",
                                                                                      QBModulationParameter (0.8f, 0.1f * (float) e, false), false);
        }

        chain->setSlotBypassed (2, true);
    }

    startPreviewSound (0.1f, 0.1f);
    // Targets are named by text, so this run collects the string pool between its halves to expose
    // names that would be rebuilt while a block is processed.
    EXPECT_EQ (allocationsOfSteadyBlocksAcrossACollection(), 0u);
}

TEST_F (QBProcessorAllocationTest, FourEffectParametersAutomatedEveryBlockAllocateNothing)
{
    fillEveryEffectSlot (manager());
    std::vector<QBExposedParameter*> automated;

    // A delay, a filter, a compressor and a phaser, in four chains.
    for (const auto* name : { "DELAY FEEDBACK Master (2)", "FILTER FREQUENCY 3 (3)", "COMPRESSOR THRESHOLD 2 (1)", "PHASER RATE 4 (2)" })
        automated.push_back (&findEffectHostParameter (manager(), name));

    // Confirms the slot layout that the names above assume: "COMPRESSOR THRESHOLD 2 (1)" is layer
    // index 1, slot index 0.
    ASSERT_EQ (manager().getLayer (1).getEffectChain().getSlotType (0), effectCompressor);

    // Moves each parameter to a new value before each block. The sine keeps the values between 0.1
    // and 0.9, inside the 0 to 1 range of a host parameter, and `i` shifts the phase so that the
    // four differ.
    beforeBlock = [&automated] (int block)
    {
        for (size_t i = 0; i < automated.size(); ++i)
            automated[i]->setValue (0.5f + 0.4f * std::sin (0.1f * (float) (block + (int) i)));
    };

    startPreviewSound (0.1f, 0.1f);
    EXPECT_EQ (allocationsOfSteadyBlocksAcrossACollection(), 0u);
    EXPECT_NEAR (automated[0]->getValue(), 0.5f + 0.4f * std::sin (0.1f * (float) (blockCount - 1)), 1.0e-6f)
        << "the host reads the last value";

    // The stored form catches up when it is read.
    const auto stored = manager().getMaster().getEffectChain().getSlotElement (1);
    EXPECT_FLOAT_EQ ((float) stored->getDoubleAttribute ("FEEDBACK"), 0.5f + 0.4f * std::sin (0.1f * (float) (blockCount - 1)));
}

TEST_F (QBProcessorAllocationTest, AControllerMappedToAnEffectParameterAllocatesNothing)
{
    fillEveryEffectSlot (manager());
    const juce::String target ("CHORUS DEPTH 1 (2)");
    ASSERT_EQ (manager().getLayer (0).getEffectChain().getSlotType (1), effectChorus);
    auto& mappings = manager().getMidiManager().getMappingsManager();
    mappings.learnMidiAssignment (target);
    // Completes the learning before any block runs, so the assignment itself, which happens once,
    // is not part of the count.
    mappings.processMidiMessage (juce::MidiMessage::controllerEvent (1, 20, 0));

    for (const auto messagesPerBlock : { 1, 32 })
    {
        SCOPED_TRACE (std::to_string (messagesPerBlock) + " messages a block");
        messages.clear();

        // Makes the list as long as it will be; the hook then only overwrites entries in place.
        // With 32 messages the last one sits at 31 * 15 = 465, still inside the block.
        for (int i = 0; i < messagesPerBlock; ++i)
            messages.push_back ({ i * 15, juce::MidiMessage::controllerEvent (1 + i % 16, 20, 0) });

        // Every message a new value, as a knob turned fast.
        beforeBlock = [this] (int block)
        {
            // Each message carries a value one above the previous one, wrapping at 128, and a
            // block starts 7 higher than the last. The channels run through 1 to 16, although the
            // controller was learned on channel 1.
            for (size_t i = 0; i < messages.size(); ++i)
                messages[i].second = juce::MidiMessage::controllerEvent (1 + (int) i % 16, 20, (block * 7 + (int) i) % 128);
        };

        EXPECT_EQ (allocationsOfSteadyBlocksAcrossACollection(), 0u);

        // Rebuilds the value of the last message sent. After the first run, of 101 blocks with one
        // message each, that is 100 * 7 % 128 = 60, so the parameter reads 60 / 127.
        const auto last = (float) (((blockCount - 1) * 7 + messagesPerBlock - 1) % 128) / 127.0f;
        EXPECT_FLOAT_EQ (manager().getLayer (0).getEffectChain().getParameter (target)->getValue(), last);
    }
}

TEST_F (QBProcessorAllocationTest, ALearnedControllerTellsTheHostWithoutAllocatingWhileTheMessageThreadKeepsUp)
{
    // Applies for the rest of this test and is undone when the object leaves scope.
    const QBProgramKind::ScopedOverride plugIn { false };
    auto& mappings = manager().getMidiManager().getMappingsManager();
    mappings.learnMidiAssignment ("VOLUME LAYER 1");
    mappings.processMidiMessage (juce::MidiMessage::controllerEvent (1, 21, 0));

    juce::AudioProcessorParameter* volume = nullptr;

    // The host's parameter is found by name, since its index in the list is no fixed part of this
    // test.
    for (auto* parameter : processor->getParameters())
        if (parameter->getName (64) == "VOLUME LAYER 1")
            volume = parameter;

    ASSERT_NE (volume, nullptr);

    struct HostSide : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float value) override  { heard = value; }
        void parameterGestureChanged (int, bool) override {}
        // Starts outside the 0 to 1 range of a parameter, so the first report cannot be mistaken
        // for the starting value.
        float heard = -1.0f;
    } host;

    volume->addListener (&host);

    // The message thread empties its queue between the blocks, as in a host: a report or a
    // listener call the block posted would have to allocate its place in the queue.
    for (const auto controllerValue : { 20, 90, 45 })
    {
        SCOPED_TRACE ("controller " + std::to_string (controllerValue));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        // Starts at 1 so that the test fails if the thread never stores its count.
        std::size_t allocations = 1;

        std::thread audioThread ([&]
        {
            // The first block takes a value one lower, so the counted block brings a real change
            // and not a repeat. Both edits of the list are made before the counter exists.
            messages = { { 10, juce::MidiMessage::controllerEvent (1, 21, controllerValue - 1) } };
            processBlockWithMidi();
            messages[0].second = juce::MidiMessage::controllerEvent (1, 21, controllerValue);
            const ScopedAllocationCounter counter;
            processBlockWithMidi();
            allocations = counter.count();
        });

        audioThread.join();
        EXPECT_EQ (allocations, 0u);

        // The report to the host goes through the message thread, so the loop runs in 5 ms steps
        // until the listener has the new value, for about 2 s at most.
        for (int i = 0; i < 400 && host.heard != volume->getValue(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        EXPECT_FLOAT_EQ (host.heard, volume->getValue()) << "the host hears the value the layer took";
    }

    // `host` is a local object, so it has to be detached before the test ends and the processor
    // outlives it.
    volume->removeListener (&host);
}

TEST_F (QBProcessorAllocationTest, AHostChangingTheNoiseRecordingAllocatesNothing)
{
    auto& chain = manager().getMaster().getEffectChain();
    // Builds the noise effect in the first slot, the one that "(1)" in the parameter's name refers
    // to.
    chain.rebuildSlots (0, effectNoise, true);
    auto* generator = dynamic_cast<QBNoiseSampler*> (chain.getSlotNode (0)->getProcessor());
    ASSERT_NE (generator, nullptr);
    auto& recording = findEffectHostParameter (manager(), "NOISE NOISE Master (1)");

    // Runs the message loop in steps of 5 ms until the generator reports the recording as loaded,
    // and gives up after 1000 steps, about 5 s. The last comparison tells success from giving up.
    const auto loads = [generator] (int index)
    {
        for (int i = 0; i < 1000 && generator->getLoadedRecording() != index; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        return generator->getLoadedRecording() == index;
    };

    ASSERT_TRUE (loads (0));
    messages.clear();

    // The message thread empties its queue between the changes, as in a host: a message the
    // block posted would have to allocate its place in the queue.
    for (const auto index : { 1, 0, 1 })
    {
        SCOPED_TRACE ("recording " + std::to_string (index));
        std::size_t allocations = 1;

        std::thread audioThread ([&]
        {
            processBlockWithMidi();
            const ScopedAllocationCounter counter;
            // The change is made inside the counted stretch, on the thread that runs the block, as
            // a host does when it automates the parameter.
            recording.setValue ((float) index);
            processBlockWithMidi();
            allocations = counter.count();
        });

        audioThread.join();
        EXPECT_EQ (allocations, 0u);
        // The new choice is in force as soon as the block is done, while the recording itself
        // arrives later through the message thread.
        EXPECT_EQ (generator->getNoiseType(), index);
        EXPECT_TRUE (loads (index)) << "the message thread starts the load";
    }
}

TEST_F (QBProcessorAllocationTest, SteadyBlocksInPreRollAllocateNothing)
{
    // The fake transport does not advance, so each of the blocks starts at -100 and takes the
    // pre-roll path with a start offset of 100.
    setHostPosition (-100);
    startPreviewSound (0.1f, 0.1f);
    EXPECT_EQ (allocationsOfSteadyBlocks(), 0u);
}

TEST_F (QBProcessorAllocationTest, BlocksPlayingTheFadeTailAllocateNothing)
{
    // Long enough that the tail runs out during the steady blocks.
    auto& tail = processor->getFadeTail();
    // 512 * 100 / 2 = 25600 samples, or 50 blocks: the warm-up and the first 49 steady blocks play
    // the tail, and the remaining 51 find it used up.
    tail.buffer.setSize (numOutputChannels, blockSize * numSteadyBlocks / 2);
    tail.buffer.clear();
    // A cleared JUCE buffer remembers that it is clear, and copying from it takes a shortcut.
    // Writing one sample removes that mark, so the blocks do the real copying.
    tail.buffer.setSample (0, 0, 0.5f);
    tail.readPosition = 0;
    tail.active = true;

    // Held through the warm-up and the steady blocks, so all of them take the path of a load in
    // progress.
    const LockHolder load (processor->getStateLock());
    EXPECT_EQ (allocationsOfSteadyBlocks(), 0u);
    // Shows that the tail ran out during the run, so both the playing and the silent blocks were
    // counted.
    EXPECT_FALSE (tail.active);
}

} // namespace
