#pragma once

#include "core/qbr/RealtimeAsyncUpdater.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

/**
    Hands what an MPE instrument reports to a listener on the message thread only.

    The MIDI manager's input instrument is played on the audio thread (incoming MIDI) and on the
    message thread (the on-screen keyboards). A call that arrives on the message thread reaches
    the target at once, after whatever is still queued; a call from any other thread is copied
    into a fixed queue and delivered, oldest first, by one asynchronous update. So the calling
    thread never allocates, never waits for the message thread and never runs the target.

    Zone changes are not passed on: the framework's keyboard answers them with a call to itself
    that may outlive it. The instrument's zone keeps its member channels, so a keyboard built on
    it stays valid.

    Threads: built and destroyed on the message thread; the instrument's callbacks on any thread
    (it calls them under its own lock, one at a time). `writeLock` guards the queue's writing
    end, which only those callbacks use.
*/
class QBMPENoteRelay : public juce::MPEInstrument::Listener,
                       private qbr::RealtimeAsyncUpdater
{
public:
    /** Listens to `instrument` until destroyed; `target` must outlive the relay. */
    QBMPENoteRelay (juce::MPEInstrument& instrument, juce::MPEInstrument::Listener& target);
    ~QBMPENoteRelay() override;

    static constexpr int queueSize = 1024;

    void noteAdded (juce::MPENote note) override;
    void notePressureChanged (juce::MPENote note) override;
    void notePitchbendChanged (juce::MPENote note) override;
    void noteTimbreChanged (juce::MPENote note) override;
    void noteKeyStateChanged (juce::MPENote note) override;
    void noteReleased (juce::MPENote note) override;

    /** Delivers what is queued now; the asynchronous update does the same. Message thread. */
    void deliverQueued();

    /** Calls dropped because the queue was full (the message thread stalled for long). */
    int getNumDropped() const noexcept      { return dropped.load(); }

private:
    enum class Kind { added, pressure, pitchbend, timbre, keyState, released };

    struct Call
    {
        Kind kind = Kind::added;
        juce::MPENote note;
    };

    void relay (Kind kind, const juce::MPENote& note);
    void deliver (const Call& call);
    void handleAsyncUpdate() override;

    juce::MPEInstrument& instrument;
    juce::MPEInstrument::Listener& target;
    juce::AbstractFifo fifo { queueSize };
    std::array<Call, (size_t) queueSize> queue;
    juce::SpinLock writeLock;
    std::atomic<int> dropped { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBMPENoteRelay)
};
