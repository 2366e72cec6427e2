/*
 * Checks that the shared pool is one object for as long as somebody holds it, that it runs one
 * thread per logical processor, and that jobs are picked for removal by their exact name. The
 * sharing and thread-count tests go through getShared(), while the removal tests build their own
 * pools of two threads so that they control what is running and what is queued. StoppableJob
 * reports when it starts and returns, and the tests wait for those starts before they remove
 * anything.
 */
#include "core/qbr/ThreadPool.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

/** A job that runs until it is asked to stop, then lingers before it returns. */
class StoppableJob : public juce::ThreadPoolJob
{
public:
    explicit StoppableJob (const juce::String& name, int lingerMs = 0)
        : juce::ThreadPoolJob (name), linger (lingerMs)
    {
    }

    JobStatus runJob() override
    {
        started.signal();

        // Only a request to stop ends this loop, so a test that starts such a job must also remove
        // it with interruption.
        while (! shouldExit())
            juce::Thread::sleep (1);

        juce::Thread::sleep (linger);
        // Set as the last step, after the linger, so true means the job really came to its end and
        // was not just asked to stop.
        returned = true;
        return jobHasFinished;
    }

    // Manual reset: once signalled it stays so, and a later wait (0) still tells whether the job
    // ever started.
    juce::WaitableEvent started { true };
    std::atomic<bool> returned { false };

private:
    const int linger;
};

juce::String nameOfThisThread()
{
    // The kernel ends the comm file with a newline, which trim() takes off before names are
    // compared.
    return juce::File ("/proc/self/task/" + juce::String (gettid()) + "/comm").loadFileAsString().trim();
}

// These tests assume nothing else in the test process holds the shared pool while they run.
TEST (ThreadPool, HoldersShareOnePoolUntilTheLastLetsGo)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;

    // Each thread writes only its own element and the vector keeps its size until all are joined,
    // so no lock is needed.
    std::vector<std::shared_ptr<qbr::ThreadPool>> holders (8);
    {
        std::vector<std::thread> threads;

        for (auto& holder : holders)
            threads.emplace_back ([&holder] { holder = qbr::ThreadPool::getShared(); });

        for (auto& t : threads)
            t.join();
    }

    ASSERT_NE (holders.front(), nullptr);

    for (const auto& holder : holders)
        EXPECT_EQ (holder, holders.front());

    const std::weak_ptr<qbr::ThreadPool> first = holders.front();
    // Drops seven of the eight holders; the one left must be enough to keep the pool alive.
    holders.resize (1);
    EXPECT_FALSE (first.expired());
    holders.clear();
    EXPECT_TRUE (first.expired()) << "the shared record never keeps the pool alive";

    const auto next = qbr::ThreadPool::getShared();
    ASSERT_NE (next, nullptr);
    // A count of one shows that getShared() keeps no owning reference of its own.
    EXPECT_EQ (next.use_count(), 1);
    EXPECT_EQ (qbr::ThreadPool::getShared(), next);
}

TEST (ThreadPool, OneThreadNamedPoolPerLogicalProcessor)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;

    const auto pool = qbr::ThreadPool::getShared();
    const auto numCpus = juce::SystemStats::getNumCpus();
    // Stops the test here on a mismatch, since with fewer threads the jobs below could never all
    // meet.
    ASSERT_EQ (pool->getNumThreads(), numCpus);

    // Each job waits until all of them run at once, so every thread of the pool holds one. The
    // jobs share the meeting, so a failed wait here leaves them nothing dangling.
    struct Meeting
    {
        std::mutex mutex;
        std::condition_variable allArrived;
        // Keyed by thread id, so two jobs run by the same thread would share one entry and the
        // size would fall short of numCpus.
        std::map<pid_t, juce::String> namesByThread;
        int arrived = 0;
    };

    const auto meeting = std::make_shared<Meeting>();
    const auto everyoneIsHere = [meeting, numCpus] { return meeting->arrived >= numCpus; };

    for (int i = 0; i < numCpus; ++i)
    {
        pool->addJob ([meeting, everyoneIsHere]
        {
            std::unique_lock lock (meeting->mutex);
            meeting->namesByThread[gettid()] = nameOfThisThread();
            ++meeting->arrived;
            meeting->allArrived.notify_all();
            // Waiting releases the mutex, which lets the next job in to arrive. The time limit
            // frees the thread even if the others never come.
            meeting->allArrived.wait_for (lock, std::chrono::seconds (10), everyoneIsHere);
        });
    }

    {
        // The lock ends with this block, before the jobs are removed: each job needs the mutex
        // again to leave its wait, so holding it during the removal would block them.
        std::unique_lock lock (meeting->mutex);
        ASSERT_TRUE (meeting->allArrived.wait_for (lock, std::chrono::seconds (10), everyoneIsHere));
        EXPECT_EQ ((int) meeting->namesByThread.size(), numCpus);

        for (const auto& [thread, name] : meeting->namesByThread)
            EXPECT_EQ (name, "Pool") << "thread " << thread;
    }

    EXPECT_TRUE (pool->removeAllJobs (false, 10000));
}

TEST (ThreadPool, SelectorMatchesTheWholeNameWithCase)
{
    struct Case
    {
        const char* jobName;
        bool selected;
    };

    const std::vector<Case> cases {
        { "LoadNoiseJob1",  true },
        { "LoadNoiseJob10", false },
        { "loadnoisejob1",  false },
        { "LOADNOISEJOB1",  false },
        { "LoadNoiseJob",   false },
        { "LoadNoiseJob1 ", false },
        { " LoadNoiseJob1", false },
        { "",               false },
    };

    qbr::ThreadPool::JobSelectorByName selector ("LoadNoiseJob1");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.jobName);
        // The job never enters a pool; it only carries the name to be judged.
        StoppableJob job (c.jobName);
        EXPECT_EQ (selector.isJobSuitable (&job), c.selected);
    }
}

TEST (ThreadPool, RemovingANameNobodyRunsReturnsAtOnce)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> runningJobs;
    };

    const std::vector<Case> cases {
        { "no job at all",           {} },
        { "only other names run",    { "LoadNoiseJob10", "loadnoisejob1" } },
    };

    const juce::ScopedJuceInitialiser_GUI juceInit;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Declared before the pool so that it is destroyed after it, also when an assertion leaves
        // the test early.
        std::vector<std::unique_ptr<StoppableJob>> jobs;

        for (auto* name : c.runningJobs)
            jobs.push_back (std::make_unique<StoppableJob> (name));

        qbr::ThreadPool pool (2);

        for (auto& job : jobs)
        {
            // With false the pool does not delete the job, which stays owned by the unique_ptr.
            pool.addJob (job.get(), false);
            ASSERT_TRUE (job->started.wait (5000));
        }

        const auto start = Clock::now();
        qbr::ThreadPool::removeJobsByName (pool, "LoadNoiseJob1");
        EXPECT_LT (Clock::now() - start, std::chrono::milliseconds (200));

        for (auto& job : jobs)
        {
            EXPECT_TRUE (pool.isJobRunning (job.get()));
            EXPECT_FALSE (job->shouldExit());
        }

        // The jobs loop until told to stop, so they have to be interrupted here.
        EXPECT_TRUE (pool.removeAllJobs (true, 5000));
    }
}

TEST (ThreadPool, RemovingANameWaitsForItsRunningJobAndSparesTheOthers)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;

    // The running job takes longer than one round of removal to return after it is asked to
    // stop, so the removal has to keep waiting.
    StoppableJob runningMatch ("LoadNoiseJob1", 1300);
    StoppableJob runningOther ("LoadNoiseJob10");
    StoppableJob waitingMatch ("LoadNoiseJob1");
    StoppableJob waitingOther ("loadnoisejob1");

    // Declared after the jobs, so the pool is gone before the objects it points to.
    qbr::ThreadPool pool (2);

    pool.addJob (&runningMatch, false);
    pool.addJob (&runningOther, false);
    ASSERT_TRUE (runningMatch.started.wait (5000));
    ASSERT_TRUE (runningOther.started.wait (5000));

    // Both threads are busy, so these two wait in the queue.
    pool.addJob (&waitingMatch, false);
    pool.addJob (&waitingOther, false);

    qbr::ThreadPool::removeJobsByName (pool, "LoadNoiseJob1");

    // Checked right after the removal: had it come back before the 1300 ms linger was over, this
    // would still be false.
    EXPECT_TRUE (runningMatch.returned);
    EXPECT_FALSE (pool.contains (&runningMatch));

    EXPECT_FALSE (pool.contains (&waitingMatch));
    EXPECT_FALSE (waitingMatch.started.wait (0)) << "a waiting job of that name never runs";

    EXPECT_TRUE (pool.isJobRunning (&runningOther));
    EXPECT_FALSE (runningOther.shouldExit());

    // The freed thread may have picked it up by now; either way it is still in the pool.
    EXPECT_TRUE (pool.contains (&waitingOther));
    EXPECT_FALSE (waitingOther.shouldExit());

    EXPECT_TRUE (pool.removeAllJobs (true, 5000));
}

} // namespace
