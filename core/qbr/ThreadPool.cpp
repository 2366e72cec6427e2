#include "core/qbr/ThreadPool.h"

#include "core/qbr/SharedInstance.h"

namespace qbr
{

ThreadPool::ThreadPool (int numThreads)
    : juce::ThreadPool (numThreads)
{
}

std::shared_ptr<ThreadPool> ThreadPool::getShared()
{
    return SharedInstance<ThreadPool>::getOrCreate ([] { return std::make_shared<ThreadPool> (juce::SystemStats::getNumCpus()); });
}

ThreadPool::JobSelectorByName::JobSelectorByName (juce::String jobNameToSelect)
    : jobName (std::move (jobNameToSelect))
{
}

bool ThreadPool::JobSelectorByName::isJobSuitable (juce::ThreadPoolJob* job)
{
    return job != nullptr && job->getJobName() == jobName;
}

void ThreadPool::removeJobsByName (juce::ThreadPool& pool, const juce::String& jobName)
{
    JobSelectorByName selector (jobName);

    if (pool.getNumJobs() == 0)
        return;

    // Each round drops the waiting jobs, signals the running ones and waits up to a second;
    // a job that takes longer to notice shouldExit() is simply waited for again.
    while (! pool.removeAllJobs (true, 1000, &selector))
    {
    }
}

} // namespace qbr
