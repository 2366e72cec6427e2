#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class QBPreloadCache;
struct QBSoundFile;
struct QBSoundFileUser;

/**
    Reads sample blocks ahead of the voices on its worker threads ("Read cache thread") and keeps
    them in a block cache. The workers run from construction to destruction.

    Until the block cache is in place, lookups miss and read-ahead requests are not kept, so the
    read path goes to the file for every frame the preload store lacks.
*/
class QBReadCache
{
public:
    explicit QBReadCache (QBPreloadCache& preloadCache, int numWorkerThreads = 1);
    ~QBReadCache();

    /** Copies cached frames s to s + n - 1 into destination frames d onward, stopping at the
        first block not cached; returns the frames copied. Audio thread; allocates nothing. */
    int read (QBSoundFileUser& user, juce::AudioBuffer<float>& destination, int destStart, int numFrames,
              juce::int64 fileFrame);

    /** Queues the blocks after (or, in reverse, before) the end frame for the workers. Audio
        thread. */
    void scheduleReadAhead (const std::shared_ptr<QBSoundFile>& file, int endFrame, bool forward);

    /** Drops the file's cached blocks; called when the file's last user goes. */
    void removeFile (juce::int64 fileId);

    int getNumWorkerThreads() const noexcept    { return (int) workers.size(); }
    bool areWorkersRunning() const;

private:
    class Worker;

    QBPreloadCache& preloadCache;
    std::vector<std::unique_ptr<Worker>> workers;

    JUCE_DECLARE_NON_COPYABLE (QBReadCache)
};
