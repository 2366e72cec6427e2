#include "engine/performance/QBMidiOutputDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // The sender sleeps at most this long, so a queue written without a wake-up still goes out.
    constexpr int longestWaitMs = 100;
}

QBMidiOutputDevice::QBMidiOutputDevice (std::unique_ptr<QBMidiDevices::Output> openedOutput)
    : juce::Thread ("MIDI output sender"),
      output (std::move (openedOutput))
{
    pending.reserve ((size_t) fifoCapacity);
}

QBMidiOutputDevice::~QBMidiOutputDevice()
{
    stop();
}

void QBMidiOutputDevice::start()
{
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::high);
}

void QBMidiOutputDevice::stop()
{
    stopThread (stopTimeoutMs);
}

//==============================================================================
void QBMidiOutputDevice::sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecond)
{
    const auto millisecondsPerSample = 1000.0 / samplesPerSecond;

    for (const auto metadata : buffer)
        push (metadata.data, metadata.numBytes, millisecondCounterToStartAt + millisecondsPerSample * metadata.samplePosition);

    notify();
}

void QBMidiOutputDevice::sendMessageNow (const juce::MidiMessage& message)
{
    push (message.getRawData(), message.getRawDataSize(), juce::Time::getMillisecondCounterHiRes());
    notify();
}

void QBMidiOutputDevice::push (const juce::uint8* data, int size, double time)
{
    if (size <= 0 || size > maxMessageBytes || fifo.getFreeSpace() == 0)
    {
        numDropped.fetch_add (1);
        return;
    }

    const auto scope = fifo.write (1);
    auto& event = queued[(size_t) scope.startIndex1];
    event.time = time;
    event.size = size;
    std::copy (data, data + size, event.bytes.begin());
}

//==============================================================================
void QBMidiOutputDevice::run()
{
    while (! threadShouldExit())
    {
        takeQueuedEvents();
        sendEventsDueBy (juce::Time::getMillisecondCounterHiRes());
        wait (millisecondsToNextEvent());
    }

    // What is still queued goes out now: among it may be the note-offs owed before a device
    // change, which must not be lost with the device.
    takeQueuedEvents();
    sendEventsDueBy (std::numeric_limits<double>::max());
}

void QBMidiOutputDevice::takeQueuedEvents()
{
    const auto scope = fifo.read (fifo.getNumReady());

    scope.forEach ([this] (int index)
    {
        const auto& event = queued[(size_t) index];

        if (pending.size() == pending.capacity())
        {
            numDropped.fetch_add (1);
            return;
        }

        // A block's events come in time order, but a note-off placed beyond its block's end can
        // be due after the next block's first events.
        const auto later = std::upper_bound (pending.begin(), pending.end(), event.time,
                                             [] (double time, const Event& e) { return time < e.time; });
        pending.insert (later, event);
    });
}

void QBMidiOutputDevice::sendEventsDueBy (double time)
{
    auto due = pending.begin();

    for (; due != pending.end() && due->time <= time; ++due)
        output->send (juce::MidiMessage (due->bytes.data(), due->size));

    pending.erase (pending.begin(), due);
}

int QBMidiOutputDevice::millisecondsToNextEvent() const
{
    if (pending.empty())
        return longestWaitMs;

    const auto untilNext = pending.front().time - juce::Time::getMillisecondCounterHiRes();
    return juce::jlimit (1, longestWaitMs, (int) std::ceil (untilNext));
}
