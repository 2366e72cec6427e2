#include "core/qbr/ThreadPool.h"

#include <mutex>

namespace qbr
{

ThreadPool::ThreadPool (int numThreads)
    : juce::ThreadPool (numThreads)
{
}

std::shared_ptr<ThreadPool> ThreadPool::getShared()
{
    static std::mutex mutex;
    static std::weak_ptr<ThreadPool> shared;

    const std::scoped_lock lock (mutex);

    if (auto existing = shared.lock())
        return existing;

    auto created = std::make_shared<ThreadPool> (juce::SystemStats::getNumCpus());
    shared = created;
    return created;
}

} // namespace qbr
