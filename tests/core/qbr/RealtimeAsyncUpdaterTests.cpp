/*
 * Checks that a marked audio thread can raise updates and listener calls without allocating, and
 * that they arrive later on the message thread. Each test raises on a short-lived thread that is
 * joined at once, then pumps the loop on its own thread, which is the message thread. Allocations
 * are counted inside the audio thread, around the calls under test alone. Draining the loop
 * between rounds makes each round start from an idle queue.
 */
#include "core/qbr/RealtimeAsyncUpdater.h"

#include "core/qbr/ListenerList.h"
#include "core/qbr/RealtimeThread.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The plain members need no lock: the handler is meant to run on the message thread, which is also
// where the tests read them.
struct CountingUpdater : qbr::RealtimeAsyncUpdater
{
    void handleAsyncUpdate() override
    {
        ++updates;
        onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    }

    int updates = 0;
    bool onMessageThread = false;
};

struct LevelListener
{
    virtual ~LevelListener() = default;
    virtual void levelChanged (int) = 0;
};

struct LevelRecorder : LevelListener
{
    void levelChanged (int level) override  { heard.push_back (level); }
    std::vector<int> heard;
};

class RealtimeAsyncUpdaterTest : public ::testing::Test
{
protected:
    /** Runs `fn` on a thread marked as an audio thread, as the processor marks its own. */
    template <typename Fn>
    static void onAudioThread (Fn&& fn)
    {
        std::thread audio ([&]
        {
            qbr::RealtimeThread::markCurrent();
            fn();
        });
        // Returns after fn has ended, so what it wrote through references can be read at once.
        audio.join();
    }

    /** Lets the message thread run until it has nothing left, as a host's does between blocks:
        its queue then holds no storage, so a post into it would allocate. */
    static void drainMessageQueue()
    {
        // Several poll intervals rather than one, so that an update raised just after a poll is
        // still picked up.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * qbr::RealtimeAsyncUpdater::pollIntervalMs);
    }

    template <typename Condition>
    static bool deliveredWithin (int milliseconds, Condition&& done)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (! done() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

        // Asks once more after the deadline, so a result that came with the last slice still
        // counts.
        return done();
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
};

TEST_F (RealtimeAsyncUpdaterTest, OnlyThreadsThatMarkThemselvesCountAsAudioThreads)
{
    qbr::RealtimeThread::markCurrent();
    EXPECT_FALSE (qbr::RealtimeThread::isCurrent()) << "the message thread is never an audio thread";

    // Both start with the opposite of the expected answer, so a thread that did not write its
    // result would fail the test.
    bool plainWorker = true, markedWorker = false;
    std::thread ([&] { plainWorker = qbr::RealtimeThread::isCurrent(); }).join();
    onAudioThread ([&] { markedWorker = qbr::RealtimeThread::isCurrent(); });

    EXPECT_FALSE (plainWorker);
    EXPECT_TRUE (markedWorker);
}

TEST_F (RealtimeAsyncUpdaterTest, AnAudioThreadTriggersWithoutAllocatingAndTheUpdateArrivesOnTheMessageThread)
{
    CountingUpdater updater;

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        drainMessageQueue();
        // Starts at a failing value, so the zero below must come from the counter.
        std::size_t allocations = 1;

        onAudioThread ([&]
        {
            const ScopedAllocationCounter counter;
            // The second trigger comes while the first is still pending, and the two must lead to
            // a single update.
            updater.triggerAsyncUpdate();
            updater.triggerAsyncUpdate();
            allocations = counter.count();
        });

        EXPECT_EQ (allocations, 0u);
        EXPECT_TRUE (updater.isUpdatePending());
        EXPECT_TRUE (deliveredWithin (2000, [&] { return updater.updates == round + 1; }));
        EXPECT_TRUE (updater.onMessageThread);
    }

    // The wait above stops as soon as the count is reached, so the loop runs on here to let a
    // surplus update show itself.
    drainMessageQueue();
    EXPECT_EQ (updater.updates, 3) << "two triggers before an update make one update";
}

TEST_F (RealtimeAsyncUpdaterTest, ARaisedUpdateCanBeCancelledOrHandledAtOnce)
{
    CountingUpdater cancelled, handled;
    onAudioThread ([&] { cancelled.triggerAsyncUpdate(); handled.triggerAsyncUpdate(); });

    cancelled.cancelPendingUpdate();
    handled.handleUpdateNowIfNeeded();
    EXPECT_EQ (handled.updates, 1);

    drainMessageQueue();
    EXPECT_EQ (cancelled.updates, 0);
    // Handling the update at once must also have cleared it, or the loop would have delivered it a
    // second time.
    EXPECT_EQ (handled.updates, 1);
}

TEST_F (RealtimeAsyncUpdaterTest, AnUpdaterDestroyedWhileRaisedIsNeverCalled)
{
    auto updater = std::make_unique<CountingUpdater>();
    onAudioThread ([&] { updater->triggerAsyncUpdate(); });
    updater.reset();

    // Its delivery proves that raised updates were processed after the first updater had died, so
    // a leftover entry for the dead one would have been met.
    CountingUpdater survivor;
    onAudioThread ([&] { survivor.triggerAsyncUpdate(); });
    EXPECT_TRUE (deliveredWithin (2000, [&] { return survivor.updates == 1; }));
}

TEST_F (RealtimeAsyncUpdaterTest, ListenerCallsFromAnAudioThreadAllocateNothingOnceTheQueueHasItsReserve)
{
    qbr::ListenerList<LevelListener> listeners;
    LevelRecorder recorder;
    listeners.add (&recorder);

    for (int round = 0; round < 3; ++round)
    {
        drainMessageQueue();
        std::size_t allocations = 1;

        onAudioThread ([&]
        {
            const ScopedAllocationCounter counter;

            // Four calls a round with distinct levels: round 1 sends 10 to 13. The twelve values
            // heard at the end therefore show any loss, repeat or change of order.
            for (int level = 0; level < 4; ++level)
                listeners.call (&LevelListener::levelChanged, round * 10 + level);

            allocations = counter.count();
        });

        EXPECT_EQ (allocations, 0u) << "round " << round;
    }

    EXPECT_TRUE (deliveredWithin (2000, [&] { return recorder.heard.size() == 12; }));
    EXPECT_EQ (recorder.heard, (std::vector<int> { 0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23 }));
}

} // namespace
