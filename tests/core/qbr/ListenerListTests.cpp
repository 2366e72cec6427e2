/*
 * Checks whom a qbr::ListenerList calls, in which order and on which thread. The test body runs on
 * the message thread, where a call reaches the listeners before it returns; a call from a worker
 * waits until deliverQueuedCalls pumps the loop. Owner offers both forms of call: a method pointer
 * with a copied argument, and a callback that reads the owner's state when it runs. Tests change
 * the list or destroy its owner between these two moments to see what a waiting call still does.
 */
#include "core/qbr/ListenerList.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{

// The methods have empty bodies so that a listener overrides just what its test observes.
struct ValueListener
{
    virtual ~ValueListener() = default;
    virtual void valueChanged (int) {}
    virtual void latestValue (int) {}
};

/** Records what it hears, and whether it heard it on the message thread. */
struct Recorder : ValueListener
{
    void valueChanged (int value) override  { record (value); }
    void latestValue (int value) override   { latest.push_back (value); }

    void record (int value)
    {
        values.push_back (value);
        // Once false it stays false, so a single call on a wrong thread is not hidden by later
        // correct ones.
        allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }

    std::vector<int> values, latest;
    bool allOnMessageThread = true;
};

/** An owner of the kind the engine objects are: a value and the list that reports it. */
struct Owner
{
    void notifyCopy (int v)    { listeners.call (&ValueListener::valueChanged, v); }
    // The callback holds a plain pointer to this owner, so a waiting call must not run once the
    // owner is gone. The list is a member and is destroyed with it, which is what lets the list
    // drop such calls.
    void notifyReading()       { listeners.call ([this] (ValueListener& l) { l.latestValue (value); }); }

    int value = 0;
    qbr::ListenerList<ValueListener> listeners;
};

// Differs from the values the test sends through the list, so its place in the record is
// unmistakable.
constexpr int marker = -1;

class ListenerListTest : public ::testing::Test
{
protected:
    void deliverQueuedCalls()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    template <typename Fn>
    void onWorkerThread (Fn&& fn)
    {
        // The worker is joined before this returns, so the plain vectors and ints are never used
        // by two threads at once.
        std::thread worker (std::forward<Fn> (fn));
        worker.join();
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
};

TEST_F (ListenerListTest, CallOnMessageThreadReachesEveryListenerInOrderBeforeReturning)
{
    Owner owner;
    std::vector<int> order;

    struct Tagged : ValueListener
    {
        Tagged (int t, std::vector<int>& o) : tag (t), order (o) {}
        void valueChanged (int) override { order.push_back (tag); }
        int tag;
        std::vector<int>& order;
    };

    Tagged first (1, order), second (2, order), third (3, order);
    // Added in an order that differs from the tags, so the expected 2, 1, 3 can come only from the
    // order of adding.
    owner.listeners.add (&second);
    owner.listeners.add (&first);
    owner.listeners.add (&third);
    owner.listeners.add (&first);   // already present: ignored
    owner.listeners.add (nullptr);

    owner.notifyCopy (7);

    EXPECT_EQ (order, (std::vector<int> { 2, 1, 3 }));
}

TEST_F (ListenerListTest, CallsFromWorkerAreDeliveredLaterInOrderByOneUpdate)
{
    Owner owner;
    Recorder recorder;
    owner.listeners.add (&recorder);

    onWorkerThread ([&]
    {
        owner.notifyCopy (1);
        // A message posted between the calls: one update, posted by the first call, carries all
        // three, so the marker arrives after them.
        juce::MessageManager::callAsync ([&] { recorder.record (marker); });
        owner.notifyCopy (2);
        owner.notifyCopy (3);
    });

    // The worker has finished but the loop has not run yet, so nothing may have been delivered.
    EXPECT_TRUE (recorder.values.empty());

    deliverQueuedCalls();

    EXPECT_EQ (recorder.values, (std::vector<int> { 1, 2, 3, marker }));
    EXPECT_TRUE (recorder.allOnMessageThread);
}

TEST_F (ListenerListTest, DestroyedListCallsNobody)
{
    Recorder recorder;
    auto owner = std::make_unique<Owner>();
    owner->listeners.add (&recorder);

    // One waiting call of each form; the reading one would touch the destroyed owner if it still
    // ran.
    onWorkerThread ([&] { owner->notifyCopy (1); owner->notifyReading(); });
    owner.reset();
    deliverQueuedCalls();

    EXPECT_TRUE (recorder.values.empty());
    EXPECT_TRUE (recorder.latest.empty());
}

TEST_F (ListenerListTest, WaitingCallReachesTheListenersPresentAtDelivery)
{
    Owner owner;
    Recorder removed, added;
    owner.listeners.add (&removed);

    onWorkerThread ([&] { owner.notifyCopy (5); });
    // The swap happens after the call was made and before it is delivered, so the list must look
    // up its listeners at delivery.
    owner.listeners.remove (&removed);
    owner.listeners.add (&added);
    deliverQueuedCalls();

    EXPECT_TRUE (removed.values.empty());
    EXPECT_EQ (added.values, std::vector<int> { 5 });
}

TEST_F (ListenerListTest, NestedNotificationRunsAtOnceInsideTheOuterOne)
{
    Owner owner;
    std::vector<juce::String> log;

    struct Logger : ValueListener
    {
        Logger (juce::String n, std::vector<juce::String>& l, Owner* renotify)
            : name (std::move (n)), log (l), owner (renotify) {}

        void valueChanged (int v) override
        {
            log.push_back (name + juce::String (v));

            // Renotifies for the value 1 alone; without that condition the nested call would start
            // another one endlessly.
            if (owner != nullptr && v == 1)
            {
                owner->notifyCopy (2);
                log.push_back (name + " done");
            }
        }

        juce::String name;
        std::vector<juce::String>& log;
        Owner* owner;
    };

    Logger a ("A", log, &owner), b ("B", log, nullptr);
    owner.listeners.add (&a);
    owner.listeners.add (&b);

    owner.notifyCopy (1);

    // A hears 1 and starts the nested call, which goes through the whole list (A2, B2) before A
    // carries on; only then does the outer call get to B.
    EXPECT_EQ (log, (std::vector<juce::String> { "A1", "A2", "B2", "A done", "B1" }));
}

TEST_F (ListenerListTest, ListenerRemovedDuringACallIsNotCalledByIt)
{
    Owner owner;
    Recorder later;

    struct Remover : ValueListener
    {
        Remover (Owner& o, ValueListener& v) : owner (o), victim (v) {}
        // After the removal and the addition the list is as long as before, with the newcomer in
        // the victim's place. A loop that merely went on to the next index would call the
        // newcomer, so both recorders have to stay empty.
        void valueChanged (int) override { owner.listeners.remove (&victim); owner.listeners.add (&newcomer); }
        Owner& owner;
        ValueListener& victim;
        Recorder newcomer;
    };

    Remover remover (owner, later);
    owner.listeners.add (&remover);
    owner.listeners.add (&later);

    owner.notifyCopy (1);

    EXPECT_TRUE (later.values.empty());
    EXPECT_TRUE (remover.newcomer.values.empty());
}

TEST_F (ListenerListTest, QueuedMethodFormCopiesValuesWhileReadingCallbackSeesTheLatest)
{
    Owner owner;
    Recorder recorder;
    owner.listeners.add (&recorder);

    onWorkerThread ([&]
    {
        for (int v : { 1, 2 })
        {
            owner.value = v;
            owner.notifyCopy (owner.value);
            owner.notifyReading();
        }
    });

    deliverQueuedCalls();

    EXPECT_EQ (recorder.values, (std::vector<int> { 1, 2 }));
    // Four calls wait: copy 1, read, copy 2, read. By the time they run the value is 2, so both
    // reads report 2 while the copies keep 1 and 2.
    EXPECT_EQ (recorder.latest, (std::vector<int> { 2, 2 }));
}

} // namespace
