/*
 * Checks a relay that stands between an MPE instrument and a listener and hands note events over
 * on the message thread. Calls made on that thread pass straight through; calls from another
 * thread wait in a queue of fixed size until the message loop runs, deliverQueued is called or the
 * message thread makes a call of its own. The tests play the instrument from either thread and
 * compare the recorder's list of strings, which shows order and thread together.
 */
#include "editor/framework/QBMPENoteRelay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** Writes down what reaches it and whether it came on the message thread. */
struct Recorder : juce::MPEInstrument::Listener
{
    void noteAdded (juce::MPENote n) override               { record ("added", n); }
    void notePitchbendChanged (juce::MPENote n) override    { record ("bend", n); }
    void noteTimbreChanged (juce::MPENote n) override       { record ("timbre", n); }
    void noteReleased (juce::MPENote n) override            { record ("released", n); }
    void zoneLayoutChanged() override                       { calls.add ("zone"); }

    void record (const char* what, juce::MPENote n)
    {
        const auto onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        // A note-on for key 60 gives "added 60" on the message thread and "added 60 elsewhere" on
        // another, so comparing the strings also checks the thread.
        calls.add (juce::String (what) + " " + juce::String (n.initialNote) + (onMessageThread ? "" : " elsewhere"));
    }

    juce::StringArray calls;
};

class QBMPENoteRelayTest : public ::testing::Test
{
protected:
    QBMPENoteRelayTest()
    {
        juce::MPEZoneLayout layout;
        // A lower zone with 15 members has channel 1 as its master and 2 to 16 for notes, which is
        // why the tests play on channels 2 and 3.
        layout.setLowerZone (15);
        instrument.setZoneLayout (layout);
    }

    /** Runs `play` on a thread of its own, as the audio thread plays the instrument. */
    static void onAnotherThread (const std::function<void()>& play)
    {
        std::thread thread (play);
        // Waiting here means every call on the instrument is over before the test goes on, while
        // the blocked message thread can't deliver anything yet.
        thread.join();
    }

    static void runMessageLoop()      { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    // Each test makes its relay as a local, so the relay is gone before the instrument and the
    // recorder it refers to.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::MPEInstrument instrument;
    Recorder recorder;
};

TEST_F (QBMPENoteRelayTest, CallsOnTheMessageThreadArriveAtOnce)
{
    QBMPENoteRelay relay (instrument, recorder);
    instrument.noteOn (2, 60, juce::MPEValue::from7BitInt (100));
    instrument.noteOff (2, 60, juce::MPEValue::minValue());

    EXPECT_EQ (recorder.calls, juce::StringArray ({ "added 60", "released 60" }));
}

TEST_F (QBMPENoteRelayTest, CallsFromAnotherThreadArriveInOrderOnTheMessageThreadLater)
{
    QBMPENoteRelay relay (instrument, recorder);

    onAnotherThread ([this]
    {
        instrument.noteOn (2, 60, juce::MPEValue::from7BitInt (100));
        instrument.pitchbend (2, juce::MPEValue::from14BitInt (9000));
        instrument.noteOff (2, 60, juce::MPEValue::minValue());
    });

    EXPECT_TRUE (recorder.calls.isEmpty()) << "nothing ran on the calling thread";
    runMessageLoop();
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "added 60", "bend 60", "released 60" }));

    // What another thread queued comes before what the message thread does next.
    recorder.calls.clear();
    onAnotherThread ([this] { instrument.noteOn (3, 62, juce::MPEValue::from7BitInt (100)); });
    // The note-on is still queued at this point. The direct call has to empty the queue first, or
    // the listener would see key 62 released before it was added.
    instrument.noteOff (3, 62, juce::MPEValue::minValue());
    EXPECT_EQ (recorder.calls, juce::StringArray ({ "added 62", "released 62" }));
}

TEST_F (QBMPENoteRelayTest, AFullQueueDropsAndCountsAndADestroyedRelayDeliversNothing)
{
    {
        QBMPENoteRelay relay (instrument, recorder);

        onAnotherThread ([this]
        {
            // More changes than the queue can hold, but the instrument reports timbre per sounding
            // note, so with no note nothing reaches the queue.
            for (int i = 0; i < QBMPENoteRelay::queueSize + 9; ++i)
                instrument.timbre (2, juce::MPEValue::from7BitInt (i % 128));

            instrument.noteOn (2, 60, juce::MPEValue::from7BitInt (100));
        });

        EXPECT_EQ (relay.getNumDropped(), 0) << "timbre without a note reports nothing";

        onAnotherThread ([this]
        {
            // Neighbouring values differ, because the instrument doesn't report a timbre that
            // stays the same.
            for (int i = 0; i < QBMPENoteRelay::queueSize + 9; ++i)
                instrument.timbre (2, juce::MPEValue::from7BitInt (i % 128));
        });

        // The note-on and the timbre changes make queueSize + 10 events for queueSize - 1 places,
        // so 11 are lost.
        EXPECT_EQ (relay.getNumDropped(), 11) << "the queue holds one less than its size, the note-on took one";
        relay.deliverQueued();
        EXPECT_EQ (recorder.calls.size(), QBMPENoteRelay::queueSize - 1);
        // The oldest event survives: a full queue turns away new events rather than overwriting
        // waiting ones.
        EXPECT_EQ (recorder.calls[0], "added 60");

        // Leaves one event waiting when the relay is destroyed at the end of this block; the
        // message loop below must not deliver it.
        onAnotherThread ([this] { instrument.noteOff (2, 60, juce::MPEValue::minValue()); });
    }

    recorder.calls.clear();
    runMessageLoop();
    EXPECT_TRUE (recorder.calls.isEmpty());

    // The relay no longer listens.
    instrument.noteOn (2, 64, juce::MPEValue::from7BitInt (100));
    EXPECT_TRUE (recorder.calls.isEmpty());
}

TEST_F (QBMPENoteRelayTest, ZoneChangesAreNotPassedOn)
{
    QBMPENoteRelay relay (instrument, recorder);
    juce::MPEZoneLayout layout;
    // A bend range of 24 in place of the default 48 makes this layout differ from the fixture's,
    // so the instrument has a change to report.
    layout.setLowerZone (15, 24, 2);
    instrument.setZoneLayout (layout);
    runMessageLoop();

    EXPECT_FALSE (recorder.calls.contains ("zone"));
}
} // namespace
