/*
 * Drives the MIDI manager of a complete processor and observes it from outside: through its
 * getters, a listener that logs notifications, the buffer waiting for the host, and fake devices
 * that record what was opened and sent. Most tests share one fixture, which builds the processor,
 * installs the fake devices and then attaches the listener. Incoming MIDI goes in as buffers and
 * is followed to the instruments, the controller mappings or the layers. Device output leaves on
 * sender threads, so tests wait for it before they read it, while the host buffer can be read at
 * once.
 */
#include "engine/performance/QBMidiManager.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSoundsManager.h"
#include "support/FakeMidiDevices.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{


/** Records every notification as text: "bend 9000", "notes off 3 1" (channel, layer), ... */
struct MidiSpy : public QBMidiManager::Listener
{
    void pitchBendChanged (int v) override                          { add ("bend " + std::to_string (v)); }
    void modulationWheelChanged (int v) override                    { add ("wheel " + std::to_string (v)); }
    void mpePitchBendDepthChanged (int d) override                  { add ("mpe depth " + std::to_string (d)); }
    void globalPitchBendDepthChanged (int d) override               { add ("global depth " + std::to_string (d)); }
    void midiInputsChanged() override                               { add ("inputs"); }
    void midiOutputsChanged() override                              { add ("outputs"); }
    void midiSettingsLoaded() override                              { add ("loaded"); }
    void allNotesOffForLayer (juce::uint8 c, juce::uint8 l) override { add ("notes off " + std::to_string (c) + " " + std::to_string (l)); }

    // Calls are kept in the order they arrive, so comparing the whole list also catches a
    // notification that is repeated, extra or out of order.
    void add (std::string call)     { calls.push_back (std::move (call)); }

    // Never cleared during a test: an expectation sees everything since the fixture attached the
    // spy, including what the test's own setup caused.
    std::vector<std::string> calls;
};

/** Waits (briefly) for a sender thread to have sent `count` messages in all. */
bool waitForSent (const FakeMidiSystem& system, size_t count)
{
    // Up to 2000 sleeps of a millisecond give a slow machine about two seconds or more, while the
    // usual case leaves as soon as the count is reached.
    for (int i = 0; i < 2000 && system.sent().size() < count; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // Read once more after the loop, so a message that arrived during the last sleep still counts.
    return system.sent().size() >= count;
}

// Gives each message its own sample position, 0, 1, 2 and so on, which keeps the order of the list
// in the buffer.
juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer buffer;
    int time = 0;

    for (const auto& m : messages)
        buffer.addEvent (m, time++);

    return buffer;
}

// Puts the sample position before each message's text, so a comparison covers timing as well as
// content.
std::vector<std::string> descriptionsOf (const juce::MidiBuffer& buffer)
{
    std::vector<std::string> descriptions;

    for (const auto metadata : buffer)
        descriptions.push_back (std::to_string (metadata.samplePosition) + " " + metadata.getMessage().getDescription().toStdString());

    return descriptions;
}

// The expected text of a note-off with velocity 0 at sample position 0, in the form descriptionsOf
// gives. The notes that a routing change ends are expected at the very start of the pending
// buffer.
std::string noteOffText (int channel, int note)
{
    return "0 " + juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0).getDescription().toStdString();
}

// Offers one input and three outputs, two of which share the name "Synth B" and differ only by
// identifier, so tests can tell a lookup by name from one by list position. Device numbers passed
// to the manager count from 1 in this list; 0 means no device.
class MidiManagerTest : public ::testing::Test
{
protected:
    MidiManagerTest()
    {
        devices.setInputs ({ FakeMidiSystem::device ("Keys", "in-1") });
        devices.setOutputs ({ FakeMidiSystem::device ("Synth A", "out-a"),
                              FakeMidiSystem::device ("Synth B", "out-b"),
                              FakeMidiSystem::device ("Synth B", "out-b2") });
        // The devices go in before the spy is attached, so no notification from this setup can
        // reach the log the tests compare.
        midi().setDevices (devices.makeDevices());
        midi().addListener (&spy);
    }

    ~MidiManagerTest() override
    {
        // The spy is a member declared after the processor and is destroyed before it. Removing it
        // here keeps the manager from holding a dangling listener while the processor shuts down.
        midi().removeListener (&spy);
    }

    QBManager& manager()        { return processor->getManager(); }
    QBMidiManager& midi()       { return manager().getMidiManager(); }
    QBArpEngine& arp (int i)    { return manager().getLayer (i).getArpEngine(); }

    QBMidiMappingsManager& mappings()   { return midi().getMappingsManager(); }
    float volume (int layer)            { return manager().getLayer (layer).getVolume(); }

    /** The arpeggiator of a layer has sent one note that is still sounding. */
    void giveNoteOut (int layer, int note)
    {
        // Sets the counters directly instead of playing the arpeggiator. The total and the count
        // for the note are set together, so they describe the same single note.
        arp (layer).emittedCount = 1;
        arp (layer).noteOnCount[(size_t) note] = 1;
    }

    // Declared first because members are built in order and destroyed in reverse: JUCE is set up
    // before the processor is created and stays up until it is gone.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    FakeMidiSystem devices;
    MidiSpy spy;
};

//==============================================================================
TEST_F (MidiManagerTest, StartsWithTheDefaults)
{
    // Input channel 0 accepts every channel. Arp output 4 lets all four layers feed the plug-in's
    // output, while 0 to 3 choose one layer. A pitch bend of 8192 is the centre of the range 0 to
    // 16383.
    EXPECT_EQ (midi().getInputChannel(), 0);
    EXPECT_EQ (midi().getArpOutput(), 4);
    EXPECT_EQ (midi().getMpePitchBendDepth(), 48);
    EXPECT_EQ (midi().getGlobalPitchBendDepth(), 2);
    EXPECT_EQ (midi().getPitchBend(), 8192);
    EXPECT_EQ (midi().getModulationWheel(), 0);
    EXPECT_EQ (midi().getKeyMappingOctave(), 5);
    EXPECT_EQ (midi().getSampleRate(), 44100.0);
    EXPECT_TRUE (midi().getPendingHostOutput().isEmpty());

    for (int i = 0; i < QBMidiManager::numLayers; ++i)
    {
        const auto& out = midi().getLayerOutput (i);
        // Layers count from 0 and MIDI channels from 1, so layer 0 starts on channel 1 and layer 3
        // on channel 4.
        EXPECT_EQ ((int) out.channel.load(), i + 1);
        EXPECT_TRUE (out.name.isEmpty());
        EXPECT_EQ (out.device, nullptr);
    }
}

TEST_F (MidiManagerTest, AllFiveInstrumentsShareOneLowerZoneWhoseRangesAreTheDepthsHeldWithinTheFrameworksLimit)
{
    // Checks the input instrument and the layers' instruments alike, since a depth that reached
    // only some of them would make the same bend sound different from one to the next. Channel 1
    // is the master and 2 to 16 are the members.
    const auto expectZone = [this] (int perNote, int master)
    {
        std::vector<juce::MPEInstrument*> instruments { &midi().getInputInstrument() };

        for (int i = 0; i < QBMidiManager::numLayers; ++i)
            instruments.push_back (&midi().getLayerInstrument (i));

        for (auto* instrument : instruments)
        {
            const auto layout = instrument->getZoneLayout();
            const auto lower = layout.getLowerZone();
            EXPECT_TRUE (lower.isActive());
            EXPECT_FALSE (layout.getUpperZone().isActive());
            EXPECT_EQ (lower.getMasterChannel(), 1);
            EXPECT_EQ (lower.getFirstMemberChannel(), 2);
            EXPECT_EQ (lower.getLastMemberChannel(), 16);
            EXPECT_EQ (lower.perNotePitchbendRange, perNote);
            EXPECT_EQ (lower.masterPitchbendRange, master);
        }
    };

    expectZone (48, 2);

    // The manager reports the depth as it was set, 100, but the zone holds it at 96 semitones, the
    // most JUCE allows for a per-note range.
    midi().setMpePitchBendDepth (100);
    EXPECT_EQ (midi().getMpePitchBendDepth(), 100);
    expectZone (96, 2);

    midi().setGlobalPitchBendDepth (12);
    // Setting the same depth again must not notify: the log below holds "global depth 12" once.
    midi().setGlobalPitchBendDepth (12);
    EXPECT_EQ (midi().getGlobalPitchBendDepth(), 12);
    expectZone (96, 12);

    EXPECT_EQ (spy.calls, (std::vector<std::string> { "mpe depth 100", "global depth 12" }));
}

TEST_F (MidiManagerTest, TheInputChannelKeepsOtherChannelsFromTheInputInstrumentButNotFromTheMappings)
{
    midi().setInputChannel (3);
    // After this call the next controller message is taken as the assignment and applied at once,
    // so controller 7 with value 99 both binds the volume and sets it to 99/127.
    mappings().learnMidiAssignment ("VOLUME LAYER 1");

    midi().processMidi (midiOf ({ juce::MidiMessage::noteOn (4, 60, (juce::uint8) 100),
                                  juce::MidiMessage::controllerEvent (4, 7, 99) }));

    // The note on channel 4 was dropped by the channel filter, yet the controller on the same
    // channel got through to the mappings.
    EXPECT_EQ (midi().getInputInstrument().getNumPlayingNotes(), 0);
    EXPECT_FLOAT_EQ (volume (0), 99.0f / 127.0f);

    midi().processMidi (midiOf ({ juce::MidiMessage::noteOn (3, 62, (juce::uint8) 100) }));
    EXPECT_EQ (midi().getInputInstrument().getNumPlayingNotes(), 1);

    midi().setInputChannel (0);
    midi().processMidi (midiOf ({ juce::MidiMessage::noteOn (4, 64, (juce::uint8) 100) }));
    // The note on channel 3 is still held, so accepting channel 4 again brings the count to two.
    EXPECT_EQ (midi().getInputInstrument().getNumPlayingNotes(), 2);
}

TEST_F (MidiManagerTest, APitchWheelOnTheMasterChannelBendsEveryLayerByTheGlobalDepth)
{
    midi().processMidi (midiOf ({ juce::MidiMessage::pitchWheel (2, 12000) }));
    EXPECT_EQ (midi().getPitchBend(), 8192) << "a member channel bends its own notes only";

    // The same value is sent twice, but only the change from 8192 to 12000 is announced.
    midi().processMidi (midiOf ({ juce::MidiMessage::pitchWheel (1, 12000), juce::MidiMessage::pitchWheel (1, 12000) }));
    EXPECT_EQ (midi().getPitchBend(), 12000);
    EXPECT_EQ (spy.calls, (std::vector<std::string> { "bend 12000" }));

    // A note started on a layer's instrument now carries the master bend of the global depth.
    const auto expectedSemitones = 2.0f * (12000.0f - 8192.0f) / 8191.0f;

    // The depth is the default of 2 semitones. Above the centre there are 16383 - 8192 = 8191
    // steps, so the bend is 2 * 3808 / 8191, about 0.93 semitones.
    for (int i = 0; i < QBMidiManager::numLayers; ++i)
    {
        auto& instrument = midi().getLayerInstrument (i);
        instrument.noteOn (2, 60, juce::MPEValue::from7BitInt (100));
        EXPECT_NEAR (instrument.getNote (2, 60).totalPitchbendInSemitones, expectedSemitones, 1e-4f) << "layer " << i;
    }

    // Moving the wheel back to the centre also has to reach notes that are already sounding, not
    // just those started later.
    midi().setPitchBend (8192);
    EXPECT_NEAR (midi().getLayerInstrument (3).getNote (2, 60).totalPitchbendInSemitones, 0.0f, 1e-6f);
}

TEST_F (MidiManagerTest, TheModulationWheelReachesTheMappingsAsSourceOneOncePerValue)
{
    mappings().attachToModWheel ("VOLUME LAYER 1", false);
    // Sent on channel 5 to show that the wheel need not come from the master channel. The repeated
    // 40 is announced once.
    midi().processMidi (midiOf ({ juce::MidiMessage::controllerEvent (5, 1, 40), juce::MidiMessage::controllerEvent (5, 1, 40) }));
    EXPECT_FLOAT_EQ (volume (0), 40.0f / 127.0f);

    // A wheel moved from the program takes the same route as one from MIDI: the mapped volume
    // follows and the listener is told.
    midi().setModulationWheel (41);
    EXPECT_EQ (midi().getModulationWheel(), 41);
    EXPECT_FLOAT_EQ (volume (0), 41.0f / 127.0f);
    EXPECT_EQ (spy.calls, (std::vector<std::string> { "wheel 40", "wheel 41" }));
}

TEST_F (MidiManagerTest, ANewSevenBitTimbreGoesToTheSlideMappingsOnce)
{
    // Controller 74 itself drives layer 1, the slide drives layer 2.
    mappings().learnMidiAssignment ("VOLUME LAYER 1");
    mappings().attachToSlide ("VOLUME LAYER 2");
    // The first controller 74 message does two jobs: it completes the pending assignment for layer
    // 1 and, as the note's timbre, moves the slide mapping of layer 2.
    midi().processMidi (midiOf ({ juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100),
                                  juce::MidiMessage::controllerEvent (2, 74, 100),
                                  juce::MidiMessage::controllerEvent (2, 74, 100) }));
    EXPECT_FLOAT_EQ (volume (0), 100.0f / 127.0f);
    EXPECT_FLOAT_EQ (volume (1), 100.0f / 127.0f);

    // Fourteen bits: only the high seven count, so a new low part alone changes nothing.
    manager().getLayer (1).setVolume (0.0f, false, false);
    // Controller 106 is 74 + 32, the low half of the 14-bit pair. The high half stays at 100, so
    // the slide is not applied again and the volume keeps the zero it was just given, where a
    // repeat would have set 100/127.
    midi().processMidi (midiOf ({ juce::MidiMessage::controllerEvent (2, 106, 5), juce::MidiMessage::controllerEvent (2, 74, 100) }));
    EXPECT_EQ (volume (1), 0.0f);

    midi().processMidi (midiOf ({ juce::MidiMessage::controllerEvent (2, 74, 101) }));
    EXPECT_FLOAT_EQ (volume (1), 101.0f / 127.0f);
}

TEST_F (MidiManagerTest, ChannelPressureOfAnyChannelIsTheAftertouchSource)
{
    // Channel 9 would keep channel 4 away from the input instrument; the pressure still has to
    // reach its mapping.
    midi().setInputChannel (9);
    mappings().attachToAftertouch ("VOLUME LAYER 4");
    midi().processMidi (midiOf ({ juce::MidiMessage::channelPressureChange (4, 77) }));
    EXPECT_FLOAT_EQ (volume (3), 77.0f / 127.0f);
}

//==============================================================================
TEST_F (MidiManagerTest, LayersThatLeaveThePlugInsOutputEndTheirArpeggiatorsNotesThere)
{
    // Makes the code act as a plug-in for this scope, because note-offs for the host are queued
    // only in that mode.
    const QBProgramKind::ScopedOverride plugIn { false };

    giveNoteOut (0, 60);
    giveNoteOut (2, 62);
    giveNoteOut (3, 63);

    // Going from all layers to layer 2 alone drops layers 0, 1 and 3. Layer 1 has no note out, so
    // two note-offs are due, on channels 1 and 4, the layers' own channels.
    midi().setArpOutput (2);
    EXPECT_EQ (midi().getArpOutput(), 2);
    EXPECT_EQ (descriptionsOf (midi().getPendingHostOutput()), (std::vector<std::string> { noteOffText (1, 60), noteOffText (4, 63) }));

    // Nothing takes the pending events out during the test, so they are cleared by hand to let the
    // next check see only new ones.
    midi().getPendingHostOutput().clear();
    // Widening the choice from layer 2 to all of them removes no layer from the output, so nothing
    // has to end.
    midi().setArpOutput (4);
    EXPECT_TRUE (midi().getPendingHostOutput().isEmpty());

    // Now layers 0 to 2 leave. The counters set above still stand, as the earlier change did not
    // reset them, so layer 0's note is ended again along with layer 2's.
    midi().setArpOutput (3);
    EXPECT_EQ (descriptionsOf (midi().getPendingHostOutput()), (std::vector<std::string> { noteOffText (1, 60), noteOffText (3, 62) }));
}

TEST_F (MidiManagerTest, AChannelChangeEndsTheArpeggiatorsNotesOnTheOldChannelOnTheDeviceAndThePlugInsOutput)
{
    const QBProgramKind::ScopedOverride plugIn { false };

    midi().setOutputDeviceForLayer (0, 1);
    giveNoteOut (0, 60);
    giveNoteOut (1, 61);

    // The note-off has to carry the old channel, 1: a receiver would not match one on channel 5 to
    // the sounding note, and the note would hang.
    midi().setOutputChannelForLayer (0, 5);

    EXPECT_EQ ((int) midi().getLayerOutput (0).channel.load(), 5);
    EXPECT_EQ (descriptionsOf (midi().getPendingHostOutput()), (std::vector<std::string> { noteOffText (1, 60) }));
    // The device's message leaves on its sender thread, so it is waited for before it is read; the
    // host's copy above needed no wait.
    ASSERT_TRUE (waitForSent (devices, 1));
    EXPECT_EQ (devices.sentTo (0), juce::StringArray (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0).getDescription()));

    // Layer 2 does not feed the plug-in's output now: its note-off goes nowhere (it has no device).
    midi().setArpOutput (0);
    // Choosing layer 0 alone made layer 1 leave the output and queued an end for its note 61.
    // Clearing that first means the check below sees only what the channel change does.
    midi().getPendingHostOutput().clear();
    midi().setOutputChannelForLayer (1, 7);
    EXPECT_TRUE (midi().getPendingHostOutput().isEmpty());
    EXPECT_EQ ((int) midi().getLayerOutput (1).channel.load(), 7);
}

TEST_F (MidiManagerTest, TheStandaloneProgramQueuesNothingForAPlugInOutputItDoesNotHave)
{
    const QBProgramKind::ScopedOverride standalone { true };

    giveNoteOut (0, 60);
    // As a plug-in this would queue a note-off for layer 0, which leaves the output with note 60
    // still out.
    midi().setArpOutput (2);
    midi().setOutputChannelForLayer (2, 9);

    EXPECT_TRUE (midi().getPendingHostOutput().isEmpty());
}

TEST_F (MidiManagerTest, ALayerOutputOpensTheListedDeviceOrNone)
{
    // This is the third device in the list: it can be found there but not opened.
    devices.setFailingIdentifier ("out-b2");

    struct Case
    {
        juce::uint8 deviceNumber;
        const char* name;           // empty: no device afterwards
        const char* identifier;
    };

    // The order matters, because each case starts from the result of the one before: 0 closes an
    // open "Synth B", and 4 comes straight after "Synth A" so that a number past the end must also
    // close what was open.
    const std::vector<Case> cases {
        { 1, "Synth A", "out-a" },
        { 2, "Synth B", "out-b" },
        { 0, "",        "" },
        { 1, "Synth A", "out-a" },
        { 4, "",        "" },       // beyond the list
        { 3, "",        "" },       // listed, but it cannot be opened
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.deviceNumber);

        midi().setOutputDeviceForLayer (2, c.deviceNumber);
        const auto& out = midi().getLayerOutput (2);

        EXPECT_EQ (out.name, juce::String (c.name));
        EXPECT_EQ (out.identifier, juce::String (c.identifier));
        // Name, identifier and device go together: a layer without an open device must not keep
        // the name of the one it tried or had before.
        EXPECT_EQ (out.device != nullptr, juce::String (c.name).isNotEmpty());
    }

    // Every device opened was closed again by the next choice.
    for (const auto& opened : devices.opened())
        EXPECT_TRUE (opened.closed) << opened.identifier;
}

TEST_F (MidiManagerTest, ADeviceThatIsSlowToStopDoesNotKeepBlocksWaiting)
{
    midi().setOutputDeviceForLayer (0, 1);
    giveNoteOut (0, 60);
    // Closed before the change begins, so the sender is sure to stop at the gate with its note-off
    // and the old device cannot finish early.
    devices.closeGate();

    std::atomic<bool> done { false };
    // The change runs on a thread of its own because it blocks until the gate opens, which this
    // thread does later.
    std::thread change ([this, &done]
    {
        midi().setOutputDeviceForLayer (0, 0);
        done = true;
    });

    // The owed note-off hangs in the old device's sender, so the change waits for it to stop.
    // Meanwhile the callback lock, which every block runs under, comes free.
    for (int i = 0; i < 2000 && devices.numWaitingAtGate() == 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // From here on the old device is known to be stuck in its send, so the lock check below
    // happens while the change is still waiting.
    ASSERT_EQ (devices.numWaitingAtGate(), 1);

    auto& callbackLock = processor->getCallbackLock();
    auto taken = false;

    // Retried because the change may still hold the lock for a moment. tryEnter is used so that a
    // lock held throughout ends in a failed expectation and not in a hang.
    for (int i = 0; i < 2000 && ! taken; ++i)
    {
        taken = callbackLock.tryEnter();

        if (! taken)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    EXPECT_TRUE (taken);
    // Shows that the lock came free during the wait and not because the change had already
    // finished.
    EXPECT_FALSE (done.load()) << "the old device is still stopping";

    // The lock is given back only if it was taken, and before the change is allowed to go on, in
    // case it needs the lock again.
    if (taken)
        callbackLock.exit();

    // The gate has to open before the join, as the change cannot end while the sender is held
    // there.
    devices.openGate();
    change.join();

    EXPECT_TRUE (done.load());
    // Although the device was being replaced, the note-off it was owed still went out before it
    // closed.
    EXPECT_EQ (devices.sentTo (0), juce::StringArray (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0).getDescription()));
    EXPECT_TRUE (devices.opened().front().closed);
}

//==============================================================================
TEST_F (MidiManagerTest, AllNotesOffForALayerReleasesItsInstrumentsAndItsArpeggiatorsHeldNotes)
{
    // Notes are set up in four places: the arpeggiator and instrument of layer 1, the instrument
    // of layer 2, and the input instrument. Only layer 2's may survive the call.
    auto& a = arp (1);

    for (int note : { 60, 64, 67 })
        a.noteOn (note, 100);

    midi().getLayerInstrument (1).noteOn (2, 60, juce::MPEValue::from7BitInt (100));
    midi().getLayerInstrument (1).noteOn (3, 64, juce::MPEValue::from7BitInt (100));
    midi().getLayerInstrument (2).noteOn (2, 60, juce::MPEValue::from7BitInt (100));
    midi().processMidi (midiOf ({ juce::MidiMessage::noteOn (5, 72, (juce::uint8) 100) }));

    midi().allNotesOffForLayer (1);

    EXPECT_TRUE (a.getHeldNotes().empty());
    EXPECT_EQ (midi().getLayerInstrument (1).getNumPlayingNotes(), 0);
    EXPECT_EQ (midi().getLayerInstrument (2).getNumPlayingNotes(), 1) << "another layer keeps its notes";
    // The input instrument is shared by the layers, yet it is released too, even though the call
    // names just one layer.
    EXPECT_EQ (midi().getInputInstrument().getNumPlayingNotes(), 0);

    std::vector<std::string> expected;

    // Listeners are told once per MIDI channel, from "notes off 1 1" to "notes off 16 1", with the
    // layer number last.
    for (int channel = 1; channel <= 16; ++channel)
        expected.push_back ("notes off " + std::to_string (channel) + " 1");

    EXPECT_EQ (spy.calls, expected);
}

//==============================================================================
class MidiManagerKeyboardStripTest : public MidiManagerTest
{
protected:
    // Leaves each layer with a single voice and adds a sound with a wide key range, so a key that
    // reaches a layer shows up in voice 0, the one place activeNote looks.
    MidiManagerKeyboardStripTest()
    {
        for (int i = 0; i < QBMidiManager::numLayers; ++i)
        {
            engine (i).clearVoices();
            engine (i).addVoice (new ConstantVoice());

            QBSamplerSound::Ptr sound (new QBSamplerSound (0, 60, 0));
            sound->setKeyRange (0, 128);
            engine (i).getSounds().addSound (sound);
        }
    }

    // Gives access to a layer's sampler engine, where the effect of a strip key shows first.
    QBSamplerEngineMPE& engine (int i)  { return manager().getLayer (i).getSamplerEngine(); }

    /** The note of the engine's active voice, if it has one. */
    std::optional<juce::MPENote> activeNote (int layer)
    {
        if (auto* voice = engine (layer).getVoice (0); voice->isActive())
            return voice->getCurrentlyPlayingNote();

        return std::nullopt;
    }
};

TEST_F (MidiManagerKeyboardStripTest, PlaysTheSoundEditorsLayerOnlyWhileItIsOpen)
{
    auto& strip = midi().getKeyboardState();

    strip.noteOn (1, 60, 1.0f);
    EXPECT_FALSE (activeNote (0).has_value()) << "sound editor closed";
    strip.noteOff (1, 60, 0.0f);

    // The layer is chosen before the editor opens, so the first key already goes to layer 2.
    manager().setSoundEditorLayer (2);
    manager().setSoundEditorVisible (true);
    strip.noteOn (1, 62, 1.0f);

    for (int layer : { 0, 1, 3 })
        EXPECT_FALSE (activeNote (layer).has_value()) << "layer " << layer;

    const auto note = activeNote (2);
    ASSERT_TRUE (note.has_value());
    EXPECT_EQ (note->initialNote, 62);
    // A strip velocity of 1.0 becomes the 14-bit maximum, 16383. Pressure and timbre start at
    // their maximum as well, while the bend starts at its centre, 8192, so the key sounds at its
    // own pitch.
    EXPECT_EQ (note->noteOnVelocity.as14BitInt(), 16383);
    EXPECT_EQ (note->pitchbend.as14BitInt(), 8192);
    EXPECT_EQ (note->pressure.as14BitInt(), 16383);
    EXPECT_EQ (note->timbre.as14BitInt(), 16383);

    for (int i = 0; i < QBMidiManager::numLayers; ++i)
        for (int note : { 62, 70 })
            arp (i).noteOn (note, 100);

    // The release goes further than the key press did: it ends the voice of layer 2 and also takes
    // note 62 out of every layer's arpeggiator. Note 70 was added to show that other held notes
    // stay.
    strip.noteOff (1, 62, 0.0f);
    EXPECT_FALSE (activeNote (2).has_value()) << "the key's release reaches its voice";

    for (int i = 0; i < QBMidiManager::numLayers; ++i)
        EXPECT_EQ (arp (i).getHeldNotes(), std::vector<int> { 70 }) << "arpeggiator " << i;

    strip.noteOn (1, 64, 0.5f);
    ASSERT_TRUE (activeNote (2).has_value());
    // 0.5 * 16383 is 8191.5, which is rounded up to 8192.
    EXPECT_EQ (activeNote (2)->noteOnVelocity.as14BitInt(), 8192);
}

//==============================================================================
TEST_F (MidiManagerTest, PollingTellsOfChangedListsButIgnoresAnEmptyInputList)
{
    midi().setOutputDeviceForLayer (1, 2);

    midi().timerCallback();
    EXPECT_TRUE (spy.calls.empty()) << "nothing changed";

    // An empty input list is not taken over: the known input stays listed and nobody is told.
    devices.setInputs ({});
    midi().timerCallback();
    EXPECT_TRUE (spy.calls.empty());
    EXPECT_EQ (midi().getMidiInputs().size(), 1);

    // Both lists change before one poll, which reports inputs first and then outputs. The second
    // poll finds them unchanged and must stay silent.
    devices.setInputs ({ FakeMidiSystem::device ("Keys", "in-1"), FakeMidiSystem::device ("Pads", "in-2") });
    devices.setOutputs ({});
    midi().timerCallback();
    midi().timerCallback();

    EXPECT_EQ (spy.calls, (std::vector<std::string> { "inputs", "outputs" }));
    EXPECT_EQ (midi().getMidiInputs().size(), 2);
    // Unlike the inputs, an empty list of outputs is accepted.
    EXPECT_TRUE (midi().getMidiOutputs().isEmpty());

    // The list only says what can be chosen. Layer 1 opened its device earlier and keeps it after
    // the device has left the list.
    EXPECT_NE (midi().getLayerOutput (1).device, nullptr) << "an open device stays open";
    EXPECT_FALSE (devices.opened().front().closed);
}

//==============================================================================
TEST_F (MidiManagerTest, TheStoredFormRoundTripsWithDevicesByName)
{
    midi().setInputChannel (3);
    midi().setKeyMappingOctave (4);
    midi().setArpOutput (2);
    midi().setOutputDeviceForLayer (2, 1);
    midi().setOutputChannelForLayer (2, 9);

    juce::XmlElement element ("MidiManager");
    midi().saveToXml (&element);

    EXPECT_EQ (element.getStringAttribute ("input-channel"), "3");
    EXPECT_EQ (element.getStringAttribute ("keyMappingOctave"), "4");

    const auto* outputs = element.getChildByName ("Outputs");
    ASSERT_NE (outputs, nullptr);
    EXPECT_EQ (outputs->getStringAttribute ("output-arp"), "2");

    for (int i = 0; i < 4; ++i)
    {
        // Devices are stored by name, not by list number or identifier, and a layer without one
        // stores an empty text. Channels are written for every layer, even those left at their
        // default.
        EXPECT_EQ (outputs->getStringAttribute ("output-device" + juce::String (i)), i == 2 ? "Synth A" : "");
        EXPECT_EQ (outputs->getStringAttribute ("output-channel" + juce::String (i)), juce::String (i == 2 ? 9 : i + 1));
    }

    // Loads into a fresh processor, so matching values can come only from the stored element. Its
    // devices must be set before loading, because the stored name is looked up in the current
    // list.
    auto restored = createProcessor();
    auto& other = restored->getManager().getMidiManager();
    other.setDevices (devices.makeDevices());
    other.loadFromXml (&element);

    EXPECT_EQ (other.getInputChannel(), 3);
    EXPECT_EQ (other.getKeyMappingOctave(), 4);
    EXPECT_EQ (other.getArpOutput(), 2);
    EXPECT_EQ (other.getLayerOutput (2).name, "Synth A");
    EXPECT_EQ (other.getLayerOutput (2).identifier, "out-a");
    EXPECT_EQ ((int) other.getLayerOutput (2).channel.load(), 9);
    EXPECT_EQ (other.getLayerOutput (0).device, nullptr);
}

TEST_F (MidiManagerTest, LoadingFindsDevicesByNameTheLaterOfTwoAndKeepsTheDeviceForAnUnknownName)
{
    midi().setOutputDeviceForLayer (1, 1);

    juce::XmlElement element ("Midi");
    auto* outputs = element.createNewChildElement ("Outputs");
    // No listed device has this name, so layer 1 must keep "Synth A", while the channel stored
    // beside it is still applied.
    outputs->setAttribute ("output-device1", "Unplugged");
    outputs->setAttribute ("output-channel1", 6);
    // Two devices match this name, and the later one, "out-b2", is chosen. No channel is stored
    // for layer 2, so it takes its own, 2 + 1 = 3.
    outputs->setAttribute ("output-device2", "Synth B");

    midi().loadFromXml (&element);

    EXPECT_EQ (midi().getLayerOutput (1).identifier, "out-a");
    EXPECT_EQ ((int) midi().getLayerOutput (1).channel.load(), 6);
    EXPECT_EQ (midi().getLayerOutput (2).identifier, "out-b2");
    EXPECT_EQ ((int) midi().getLayerOutput (2).channel.load(), 3);
    EXPECT_EQ (midi().getArpOutput(), 4);
    // Loading reports "inputs" and "loaded"; the device and channel changes it makes on the way
    // send nothing of their own.
    EXPECT_EQ (spy.calls, (std::vector<std::string> { "inputs", "loaded" }));
}

TEST_F (MidiManagerTest, WithoutOutputsOnlyTheInputChannelAndOctaveLoad)
{
    // These two values differ from the defaults, so the checks below can tell settings left alone
    // from settings that were reset.
    midi().setArpOutput (1);
    midi().setOutputChannelForLayer (0, 12);

    juce::XmlElement element ("Midi");
    element.setAttribute ("keyMappingOctave", 2);
    midi().setInputChannel (7);
    midi().loadFromXml (&element);

    EXPECT_EQ (midi().getInputChannel(), 0) << "missing: 0";
    EXPECT_EQ (midi().getKeyMappingOctave(), 2);
    EXPECT_EQ (midi().getArpOutput(), 1);
    EXPECT_EQ ((int) midi().getLayerOutput (0).channel.load(), 12);
    // Without an "Outputs" child the load ends early: "inputs" is sent, "loaded" is not.
    EXPECT_EQ (spy.calls, (std::vector<std::string> { "inputs" }));

    element.removeAttribute ("keyMappingOctave");
    midi().loadFromXml (&element);
    EXPECT_EQ (midi().getKeyMappingOctave(), 2) << "missing: kept";

    // A null element has to be accepted; the test asks only that the call returns.
    midi().loadFromXml (nullptr);
}

TEST_F (MidiManagerTest, StoredNumbersOutsideTheirRangesAreHeldWithinThem)
{
    struct Case
    {
        const char* inputChannel;
        const char* arpOutput;
        const char* channel;
        int expectedInput, expectedArp, expectedChannel;
    };

    // Input channels are held within 0 to 16, arp outputs within 0 to 4 and output channels within
    // 1 to 16. Text is read up to the first character that does not fit a whole number, so "12x"
    // gives 12 and "3.7" gives 3; text without leading digits counts as 0, which an output channel
    // then raises to 1.
    const std::vector<Case> cases {
        { "40",  "9",   "99",  16, 4, 16 },
        { "-3",  "-1",  "0",   0,  0, 1 },
        { "abc", "x",   "",    0,  0, 1 },
        { "12x", "3.7", "5 ",  12, 3, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.inputChannel);

        juce::XmlElement element ("Midi");
        element.setAttribute ("input-channel", c.inputChannel);
        auto* outputs = element.createNewChildElement ("Outputs");
        outputs->setAttribute ("output-arp", c.arpOutput);
        outputs->setAttribute ("output-channel3", c.channel);

        midi().loadFromXml (&element);

        EXPECT_EQ (midi().getInputChannel(), c.expectedInput);
        EXPECT_EQ ((int) midi().getArpOutput(), c.expectedArp);
        EXPECT_EQ ((int) midi().getLayerOutput (3).channel.load(), c.expectedChannel);
        // A missing channel is a different case from an empty text: it gives the layer's own
        // number plus one and not the lower limit.
        EXPECT_EQ ((int) midi().getLayerOutput (0).channel.load(), 1) << "missing: the layer's own channel";
    }
}

//==============================================================================
TEST (QBMidiManagerNoteNameTest, ReadsNamesAndNumbers)
{
    // With C3 at 60, a note is (octave + 2) * 12 plus its place in the octave: G8 is 120 + 7 =
    // 127, and "bb-1" is 12 + 11 - 1 = 22, where the first b is the note and the second a flat.
    // Case and leading spaces do not matter. Without an octave, 1 is used, so "E" is 36 + 4 = 40,
    // and an empty text gives 36. "H3" gives 59, one below C3.
    const std::vector<std::pair<const char*, int>> cases {
        { "60", 60 }, { "-5", -5 }, { "C3", 60 }, { " C3", 60 }, { "d#3", 63 }, { "EB3", 63 }, { "Db3", 61 },
        { "C-2", 0 }, { "G8", 127 }, { "E", 40 }, { "H3", 59 }, { "", 36 }, { "bb-1", 22 },
    };

    for (const auto& [text, note] : cases)
        EXPECT_EQ (QBMidiManager::parseNoteName (text), note) << "\"" << text << "\"";
}

} // namespace
