#pragma once

#include <juce_core/juce_core.h>

/**
    Keeps the first and last blocks of every sound's region and loop in memory so that a note
    starts without touching the disk. Its reader thread runs from construction to destruction
    and sleeps while nothing is requested.
*/
class QBPreloadCache : private juce::Thread
{
public:
    QBPreloadCache();
    ~QBPreloadCache() override;

    /** Wakes the reader thread to look at its requests. */
    void notifyRequests()       { notify(); }

    using juce::Thread::isThreadRunning;

private:
    void run() override;

    JUCE_DECLARE_NON_COPYABLE (QBPreloadCache)
};
