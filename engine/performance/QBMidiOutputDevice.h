#pragma once

#include "engine/performance/QBMidiDevices.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/**
    One open MIDI output device of a layer, with the queue that feeds it in time.

    The audio thread must not send to a device itself (the framework's timed sending allocates
    every message, and a device may block): the block puts its layer's MIDI into a fixed FIFO,
    each event stamped with its time (block start plus its sample position at the block's rate),
    and the sender thread sends each event when its time comes. A full FIFO drops the event and
    counts it; the writer never waits and never allocates.

    Owns the opened output and the sender thread. Threads: one writer at a time puts events in,
    the processor's block or a MIDI routing setter, which the processor's callback lock keeps
    apart. `start`, `stop` and destruction on the message thread (or a state load's thread);
    `stop` waits for the sender thread for up to 5 s, so callers do it outside every lock the
    audio thread takes. The sender thread alone touches `pending` and calls the output.
*/
class QBMidiOutputDevice : private juce::Thread
{
public:
    /** Events the FIFO holds between two runs of the sender thread. */
    static constexpr int fifoCapacity = 4096;

    /** The longest message queued: the channel messages of a layer's MIDI. */
    static constexpr int maxMessageBytes = 3;

    static constexpr int stopTimeoutMs = 5000;

    explicit QBMidiOutputDevice (std::unique_ptr<QBMidiDevices::Output> output);
    ~QBMidiOutputDevice() override;

    /** Starts the sender thread (high priority); nothing when it runs already. */
    void start();

    /** Stops the sender thread after it has sent everything still queued, at once. */
    void stop();

    bool isRunning() const                                  { return isThreadRunning(); }

    /** Queues a block's events, each at `millisecondCounterToStartAt` + its sample position x
        1000 / `samplesPerSecond` (the framework's high-resolution millisecond counter). */
    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecond);

    /** Queues one message to go out at once. */
    void sendMessageNow (const juce::MidiMessage& message);

    /** Events dropped because the queue was full or the message too long. */
    int getNumDropped() const noexcept                      { return numDropped.load(); }

private:
    struct Event
    {
        double time = 0.0;
        int size = 0;
        std::array<juce::uint8, maxMessageBytes> bytes {};
    };

    void push (const juce::uint8* data, int size, double time);
    void run() override;
    void takeQueuedEvents();
    void sendEventsDueBy (double time);
    int millisecondsToNextEvent() const;

    std::unique_ptr<QBMidiDevices::Output> output;
    juce::AbstractFifo fifo { fifoCapacity + 1 };   // the framework's FIFO keeps one slot free
    std::array<Event, fifoCapacity + 1> queued;
    std::vector<Event> pending;                     // sender thread only; kept in time order
    std::atomic<int> numDropped { 0 };

    JUCE_DECLARE_NON_COPYABLE (QBMidiOutputDevice)
};
