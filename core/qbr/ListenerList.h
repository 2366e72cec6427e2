#pragma once

#include <juce_events/juce_events.h>

#include "core/qbr/InlineCall.h"
#include "core/qbr/RealtimeAsyncUpdater.h"

#include <vector>

namespace qbr
{

/**
    A list of listeners that are only ever called on the message thread.

    A call made on the message thread reaches every listener before `call` returns, in the order
    the listeners were added. A call made on any other thread (the audio thread, a cache or pool
    thread) is queued under a spin lock and delivered later, oldest first, by one asynchronous
    update on the message thread; an audio thread's call never posts to the message queue itself
    (see `RealtimeAsyncUpdater`). Nothing of the listeners runs on the calling thread.

    Threads: `add`, `remove`, delivery and destruction happen on the message thread; `call` may
    come from any thread. `pendingCallsLock` guards `pendingCalls` and nothing else; listeners
    never run under it.

    Destroying the list drops whatever is still queued, so no entry of a destroyed list runs.
*/
template <typename ListenerType>
class ListenerList : private RealtimeAsyncUpdater
{
public:
    ListenerList()
    {
        pendingCalls.reserve (initialQueueCapacity);
    }

    ~ListenerList() override
    {
        {
            const juce::SpinLock::ScopedLockType sl (pendingCallsLock);
            pendingCalls.clear();
        }
        cancelPendingUpdate();
    }

    /** Adds a listener at the end; a null pointer or one already present is ignored. */
    void add (ListenerType* listener)
    {
        if (listener != nullptr && ! listeners.contains (listener))
            listeners.add (listener);
    }

    void remove (ListenerType* listener)
    {
        const auto index = listeners.indexOf (listener);

        if (index < 0)
            return;

        listeners.remove (index);
        ++removalCount;
    }

    int size() const noexcept                       { return listeners.size(); }
    bool isEmpty() const noexcept                   { return listeners.isEmpty(); }
    bool contains (ListenerType* listener) const    { return listeners.contains (listener); }

    /** Calls `callback (listener)` for every listener: at once on the message thread, otherwise
        queued with a copy of the callback. */
    template <typename Callback>
    void call (Callback&& callback)
    {
        if (isOnMessageThread())
        {
            callNow (callback);
            return;
        }

        enqueue ([this, cb = std::forward<Callback> (callback)] { callNow (cb); });
    }

    /** Calls a member function of every listener. When the call is queued, the arguments are
        copied at the time of this call. */
    template <typename... MethodArgs, typename... Args>
    void call (void (ListenerType::*method) (MethodArgs...), Args&&... args)
    {
        if (isOnMessageThread())
        {
            callNow ([&] (ListenerType& l) { (l.*method) (args...); });
            return;
        }

        enqueue ([this, method, ... copies = std::decay_t<Args> (std::forward<Args> (args))]
                 {
                     callNow ([&] (ListenerType& l) { (l.*method) (copies...); });
                 });
    }

private:
    static bool isOnMessageThread()
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        return mm != nullptr && mm->isThisTheMessageThread();
    }

    /** Calls every listener present when the call starts, in the order of adding. A listener
        removed during the call is skipped; one added during the call is not called by it. */
    template <typename Callback>
    void callNow (Callback&& callback)   // by reference: the method form passes a temporary
    {
        const auto snapshot = listeners;   // small: a few pointers
        const auto removalsAtStart = removalCount;

        for (auto* listener : snapshot)
        {
            if (removalCount != removalsAtStart && ! listeners.contains (listener))
                continue;

            callback (*listener);
        }
    }

    template <typename Entry>
    void enqueue (Entry&& entry)
    {
        {
            const juce::SpinLock::ScopedLockType sl (pendingCallsLock);
            pendingCalls.emplace_back (std::forward<Entry> (entry));
        }

        triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        std::vector<InlineCall> delivering;
        delivering.reserve (initialQueueCapacity);

        {
            const juce::SpinLock::ScopedLockType sl (pendingCallsLock);
            delivering.swap (pendingCalls);   // the queue keeps a fresh reserve for other threads
        }

        for (auto& entry : delivering)
            entry();
    }

    juce::Array<ListenerType*> listeners;
    juce::uint32 removalCount = 0;

    // Enough that threads other than the message thread never grow the queue in practice.
    static constexpr size_t initialQueueCapacity = 64;

    std::vector<InlineCall> pendingCalls;
    juce::SpinLock pendingCallsLock;

    JUCE_DECLARE_NON_COPYABLE (ListenerList)
};

} // namespace qbr
