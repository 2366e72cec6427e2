#include "engine/sampler/streaming/QBPreloadCache.h"

namespace
{
    constexpr int stopTimeoutMs = 4000;
}

QBPreloadCache::QBPreloadCache()
    : juce::Thread ("Preload Cache Reader Thread")
{
    startThread();
}

QBPreloadCache::~QBPreloadCache()
{
    signalThreadShouldExit();
    notify();
    stopThread (stopTimeoutMs);
}

void QBPreloadCache::run()
{
    while (! threadShouldExit())
        wait (-1);
}
