#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qbr
{

/**
    The process-wide pool "Pool" on which background work runs as named jobs, one thread per
    logical processor. Every instance in the process shares it; it lives as long as one of them
    holds it.
*/
class ThreadPool : public juce::ThreadPool
{
public:
    explicit ThreadPool (int numThreads);

    /** Returns the shared pool, creating it when nobody holds it. */
    static std::shared_ptr<ThreadPool> getShared();
};

} // namespace qbr
