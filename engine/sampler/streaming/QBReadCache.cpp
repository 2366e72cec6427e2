#include "engine/sampler/streaming/QBReadCache.h"

namespace
{
    constexpr int stopTimeoutMs = 4000;
    constexpr int maximumWorkerThreads = 4;
}

class QBReadCache::Worker : public juce::Thread
{
public:
    Worker() : juce::Thread ("Read cache thread") { startThread(); }

    ~Worker() override
    {
        signalThreadShouldExit();
        notify();
        stopThread (stopTimeoutMs);
    }

    void run() override
    {
        while (! threadShouldExit())
            wait (-1);
    }
};

QBReadCache::QBReadCache (QBPreloadCache& preload, int numWorkerThreads)
    : preloadCache (preload)
{
    const auto count = juce::jlimit (1, maximumWorkerThreads, numWorkerThreads);

    for (int i = 0; i < count; ++i)
        workers.push_back (std::make_unique<Worker>());
}

QBReadCache::~QBReadCache()
{
    workers.clear();
}

bool QBReadCache::areWorkersRunning() const
{
    for (auto& worker : workers)
        if (! worker->isThreadRunning())
            return false;

    return ! workers.empty();
}

int QBReadCache::read (QBSoundFileUser&, juce::AudioBuffer<float>&, int, int, juce::int64)
{
    return 0;
}

void QBReadCache::scheduleReadAhead (const std::shared_ptr<QBSoundFile>&, int, bool)
{
}

void QBReadCache::removeFile (juce::int64)
{
}
