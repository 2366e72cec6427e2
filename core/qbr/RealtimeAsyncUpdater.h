#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace qbr
{

/**
    An asynchronous update that an audio thread may trigger without touching the message queue.

    `juce::AsyncUpdater` posts a message when triggered, and on Linux the message queue gives its
    storage back whenever it runs empty, so a post from the audio thread allocates (and takes the
    queue's lock). Triggered on a thread `RealtimeThread` knows as an audio thread, this updater
    only raises a flag; a shared timer on the message thread (every `pollIntervalMs`) turns the flag
    into an ordinary update there. Triggered anywhere else it is an ordinary `juce::AsyncUpdater`.

    Threads: trigger from any thread; construct, destroy and handle on the message thread (as
    `juce::AsyncUpdater`). Derived classes override `handleAsyncUpdate`.
*/
class RealtimeAsyncUpdater : private juce::AsyncUpdater
{
public:
    static constexpr int pollIntervalMs = 10;

    RealtimeAsyncUpdater();
    ~RealtimeAsyncUpdater() override;

    void triggerAsyncUpdate() noexcept;
    void cancelPendingUpdate() noexcept;
    void handleUpdateNowIfNeeded();
    bool isUpdatePending() const noexcept;

protected:
    void handleAsyncUpdate() override = 0;

private:
    class Poller;

    std::atomic<bool> raisedOnAudioThread { false };
    std::shared_ptr<Poller> poller;

    JUCE_DECLARE_NON_COPYABLE (RealtimeAsyncUpdater)
};

} // namespace qbr
