/*
 * Passes the pool's runJob() call on to run(), by default the stored task, and picks out jobs by
 * owner.
 */
#include "library/QBLibraryJob.h"

QBLibraryJob::QBLibraryJob (const juce::String& name, QBLibraryManager& jobOwner, Task jobTask)
    : juce::ThreadPoolJob (name),
      owner (jobOwner),
      task (std::move (jobTask))
{
}

juce::ThreadPoolJob::JobStatus QBLibraryJob::runJob()
{
    run();
    return jobHasFinished;
}

void QBLibraryJob::run()
{
    // Calling an empty std::function would throw; without a task the job simply finishes.
    if (task)
        task (*this);
}

QBLibraryJob::OwnerSelector::OwnerSelector (const QBLibraryManager& jobOwner, juce::String name)
    : owner (jobOwner),
      jobName (std::move (name))
{
}

bool QBLibraryJob::OwnerSelector::isJobSuitable (juce::ThreadPoolJob* job)
{
    const auto* libraryJob = dynamic_cast<QBLibraryJob*> (job);

    // Owners match by address; an empty name accepts all of that owner's jobs.
    return libraryJob != nullptr
        && &libraryJob->getOwner() == &owner
        && (jobName.isEmpty() || libraryJob->getJobName() == jobName);
}
