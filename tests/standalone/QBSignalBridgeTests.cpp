/*
 * Raises real SIGTERM and SIGHUP in the test process and checks how the bridge passes them on. The
 * callback must not run inside the handler but later, on the message thread, so each test pumps
 * the loop after raising. Destroying the bridge must bring back the handling it had replaced.
 */
#include "standalone/QBSignalBridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

struct Received
{
    int signalNumber;
    bool onMessageThread;
};

/** Runs the message loop until the condition holds, for two seconds at most. */
template <typename Condition>
void runMessageLoopUntil (Condition&& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;

    // Short slices of 5 ms let the condition be looked at again soon after each dispatch. Nothing
    // is returned, so callers must check the outcome themselves.
    while (! condition() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

TEST (QBSignalBridge, TerminationSignalsArriveOnTheMessageThread)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    const struct
    {
        int signalNumber;
        bool fromAnotherThread;
    } cases[] { { SIGTERM, false }, { SIGHUP, false }, { SIGTERM, true }, { SIGHUP, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "signal " << c.signalNumber << (c.fromAnotherThread ? " from a worker" : ""));

        std::vector<Received> received;
        const QBSignalBridge bridge ([&received] (int signalNumber)
        {
            received.push_back ({ signalNumber, juce::MessageManager::existsAndIsCurrentThread() });
        });
        ASSERT_TRUE (bridge.isActive());

        // raise() signals the calling thread, so the handler runs on the worker in the second
        // branch. The join ensures it has finished before the checks below.
        if (c.fromAnotherThread)
            std::thread ([&c] { std::raise (c.signalNumber); }).join();
        else
            std::raise (c.signalNumber);

        EXPECT_TRUE (received.empty()) << "the handler itself must not call back";

        runMessageLoopUntil ([&received] { return ! received.empty(); });
        ASSERT_EQ (received.size(), 1u);
        EXPECT_EQ (received[0].signalNumber, c.signalNumber);
        EXPECT_TRUE (received[0].onMessageThread);
    }
}

// Atomic because it is changed inside a signal handler.
std::atomic<int> previousHandlerCalls { 0 };
void previousHandler (int)  { ++previousHandlerCalls; }

TEST (QBSignalBridge, GivesBackTheHandlingItReplaced)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    previousHandlerCalls = 0;

    struct sigaction own {}, saved {};
    own.sa_handler = previousHandler;
    sigemptyset (&own.sa_mask);
    ASSERT_EQ (::sigaction (SIGHUP, &own, &saved), 0);

    int bridgeCalls = 0;
    {
        const QBSignalBridge bridge ([&bridgeCalls] (int) { ++bridgeCalls; });
        std::raise (SIGHUP);
        runMessageLoopUntil ([&bridgeCalls] { return bridgeCalls > 0; });
    }

    EXPECT_EQ (bridgeCalls, 1);
    EXPECT_EQ (previousHandlerCalls.load(), 0);

    // With the bridge gone this must reach previousHandler; SIGHUP's default action would end the
    // test process.
    std::raise (SIGHUP);
    EXPECT_EQ (previousHandlerCalls.load(), 1);

    ::sigaction (SIGHUP, &saved, nullptr);
}

} // namespace
