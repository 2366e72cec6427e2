/*
 * Each updater is registered with one shared Poller for its whole life. A trigger on a marked
 * thread sets the updater's flag, which the Poller's next tick clears and turns into an ordinary
 * post; other triggers post directly. Cancelling, flushing and asking therefore cover both the
 * flag and the base class.
 */
#include "core/qbr/RealtimeAsyncUpdater.h"

#include "core/qbr/RealtimeThread.h"
#include "core/qbr/SharedInstance.h"

namespace qbr
{

/** The one timer that passes the audio threads' flags on to the message thread. */
class RealtimeAsyncUpdater::Poller : private juce::Timer
{
public:
    Poller()    { startTimer (pollIntervalMs); }
    ~Poller() override  { stopTimer(); }

    void add (RealtimeAsyncUpdater& updater)
    {
        const juce::ScopedLock sl (lock);
        updaters.add (&updater);
    }

    void remove (RealtimeAsyncUpdater& updater)
    {
        const juce::ScopedLock sl (lock);
        updaters.removeFirstMatchingValue (&updater);
    }

private:
    void timerCallback() override
    {
        // Posting runs none of the updaters' code, so the list can't change under the loop.
        const juce::ScopedLock sl (lock);

        // The exchange reads and clears in one step: several raises between ticks make one post,
        // and a raise after it waits for the next tick.
        for (auto* updater : updaters)
            if (updater->raisedOnAudioThread.exchange (false))
                updater->juce::AsyncUpdater::triggerAsyncUpdate();
    }

    juce::CriticalSection lock;
    juce::Array<RealtimeAsyncUpdater*> updaters;
};

RealtimeAsyncUpdater::RealtimeAsyncUpdater()
    : poller (SharedInstance<Poller>::getOrCreate ([] { return std::make_shared<Poller>(); }))
{
    poller->add (*this);
}

RealtimeAsyncUpdater::~RealtimeAsyncUpdater()
{
    poller->remove (*this);
}

void RealtimeAsyncUpdater::triggerAsyncUpdate() noexcept
{
    if (RealtimeThread::isCurrent())
        raisedOnAudioThread.store (true);
    else
        juce::AsyncUpdater::triggerAsyncUpdate();
}

void RealtimeAsyncUpdater::cancelPendingUpdate() noexcept
{
    // A flag left up would post the cancelled update at the next tick.
    raisedOnAudioThread.store (false);
    juce::AsyncUpdater::cancelPendingUpdate();
}

void RealtimeAsyncUpdater::handleUpdateNowIfNeeded()
{
    // The base class runs the handler only when an update is pending, so a raised flag becomes one
    // first.
    if (raisedOnAudioThread.exchange (false))
        juce::AsyncUpdater::triggerAsyncUpdate();

    juce::AsyncUpdater::handleUpdateNowIfNeeded();
}

bool RealtimeAsyncUpdater::isUpdatePending() const noexcept
{
    return raisedOnAudioThread.load() || juce::AsyncUpdater::isUpdatePending();
}

} // namespace qbr
