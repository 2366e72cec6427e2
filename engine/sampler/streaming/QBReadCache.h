#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class QBPreloadCache;

/**
    Reads sample blocks ahead of the voices on its worker threads ("Read cache thread") and keeps
    them in a block cache. The workers run from construction to destruction.
*/
class QBReadCache
{
public:
    explicit QBReadCache (QBPreloadCache& preloadCache, int numWorkerThreads = 1);
    ~QBReadCache();

    int getNumWorkerThreads() const noexcept    { return (int) workers.size(); }
    bool areWorkersRunning() const;

private:
    class Worker;

    QBPreloadCache& preloadCache;
    std::vector<std::unique_ptr<Worker>> workers;

    JUCE_DECLARE_NON_COPYABLE (QBReadCache)
};
