#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class QBLibraryManager;

/**
    A background task of one library manager, run on the shared pool. The job carries its owner,
    so an owner cancels and waits for exactly its own jobs (other instances share the pool and
    may run jobs of the same name); see QBLibraryManager::addJob and its destructor.

    A job runs once and always reports itself finished; the pool deletes it afterwards. Long jobs
    poll shouldExit() and stop early when asked. Give the work as a task or override run().

    Threads: made on any thread, run on a pool thread. The owner outlives the job's run: its
    destructor waits for its jobs before anything else of it goes. So a job never waits for the
    message thread (which may be the one waiting for it); it reports through the owner's
    listeners, callOnMessageThread and the popup controller, which post.
*/
class QBLibraryJob : public juce::ThreadPoolJob
{
public:
    using Task = std::function<void (QBLibraryJob&)>;

    QBLibraryJob (const juce::String& name, QBLibraryManager& owner, Task task = {});

    QBLibraryManager& getOwner() const noexcept     { return owner; }

    JobStatus runJob() final;

    /** Selects the jobs of one owner, and of one name too when the name is not empty. */
    class OwnerSelector : public juce::ThreadPool::JobSelector
    {
    public:
        explicit OwnerSelector (const QBLibraryManager& owner, juce::String jobName = {});

        bool isJobSuitable (juce::ThreadPoolJob* job) override;

    private:
        const QBLibraryManager& owner;
        juce::String jobName;
    };

protected:
    /** The work; by default the task given at construction. */
    virtual void run();

private:
    QBLibraryManager& owner;
    Task task;

    JUCE_DECLARE_NON_COPYABLE (QBLibraryJob)
};
