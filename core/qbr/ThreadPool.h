#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qbr
{

/**
    The process-wide pool on which background work runs as named jobs: one thread named "Pool"
    per logical processor. It owns only the framework's threads and job list; every instance in
    the process shares it through getShared(), and it lives as long as one of them holds it. Jobs
    are added and removed from any thread; they run on the pool's threads.
*/
class ThreadPool : public juce::ThreadPool
{
public:
    explicit ThreadPool (int numThreads);

    /** Returns the shared pool, creating it when nobody holds it. Any thread. */
    static std::shared_ptr<ThreadPool> getShared();

    /**
        Selects the jobs whose name equals one name exactly, with case: "LoadNoiseJob1" does not
        select "LoadNoiseJob10". Holds only the name; asked on the thread that removes jobs.
    */
    class JobSelectorByName : public juce::ThreadPool::JobSelector
    {
    public:
        explicit JobSelectorByName (juce::String jobNameToSelect);

        bool isJobSuitable (juce::ThreadPoolJob* job) override;

    private:
        juce::String jobName;
    };

    /** Removes the waiting jobs named `jobName`, asks the running ones to stop and blocks until
        every one of them has returned, however long that takes. Returns at once when the pool
        holds no job. */
    static void removeJobsByName (juce::ThreadPool& pool, const juce::String& jobName);
};

} // namespace qbr
