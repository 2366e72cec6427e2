#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <boost/container/static_vector.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

class QBPreloadCache;
struct QBSoundFile;
struct QBSoundFileUser;

/**
    Reads sample blocks ahead of the voices on its worker threads ("Read cache thread") into a
    block cache of fixed capacity, first in first out by insertion, from which the audio thread
    serves the frames that the preload stores lack. Size, read-ahead depth and number of workers
    come from the settings record and may change while it runs.

    Threads: the audio thread queues read-ahead (scheduleReadAhead) and looks blocks up (read);
    while it renders a block it holds a WakeBatch, so that the workers are woken once, when the
    block is done, rather than at every request (each wake-up is a system call); the workers
    load blocks; the thread that releases a file's last handle calls removeFile; the
    settings panel's message thread reconfigures. `queueLock` guards the request queue and is
    held only to add or take requests. `blockLock` guards the blocks, the eviction order and the
    capacity: shared for lookups and the workers' checks, exclusive for insertions, removeFile
    and settings changes. No disk read and no freeing of a block happens under either lock.
*/
class QBReadCache
{
public:
    // A read-ahead request holds at most this many blocks.
    static constexpr int maxReadAheadBlocks = 32;
    // The request queue is allocated once, so that the audio thread never allocates to add to
    // it; a request that finds it full is dropped, which only means a later direct read.
    static constexpr int maxQueuedRequests = 4096;
    // A megabyte of cache holds 256 stereo blocks.
    static constexpr int blocksPerMegabyte = 256;

    using BlockList = boost::container::static_vector<juce::int64, maxReadAheadBlocks>;
    using FileBlocks = std::unordered_map<juce::int64, juce::AudioBuffer<float>>;

    /** Reads the settings record and starts "readCacheThreads" workers. */
    explicit QBReadCache (QBPreloadCache& preloadCache);
    ~QBReadCache();

    /** Blocks queued per read-ahead: min(preload buffers, ((3 x cache size - 96) / 4064) x 8 + 8),
        from the settings as the caches use them. */
    static int getNumPreloadBlocks();
    static int getNumPreloadBlocks (int preloadCacheBuffers, int readCacheSize);

    /** Copies cached frames s to s + n - 1 into destination frames d onward, stopping at the
        first block not cached; returns the frames copied. Audio thread; allocates nothing. */
    int read (QBSoundFileUser& user, juce::AudioBuffer<float>& destination, int destStart, int numFrames,
              juce::int64 fileFrame);

    /** Queues the blocks after (or, in reverse, before) the end frame for the workers, starting
        with the block that holds it, and wakes them, or leaves that to the end of the open
        WakeBatch. Audio thread; allocates nothing. */
    void scheduleReadAhead (const std::shared_ptr<QBSoundFile>& file, int endFrame, bool forward);

    /**
        While one lives, read-ahead requests wake no worker; when the last one open goes, the
        workers are woken once if anything was queued meanwhile. The audio thread holds one for
        each block it renders. Allocates nothing.
    */
    class WakeBatch
    {
    public:
        explicit WakeBatch (QBReadCache& cacheToUse) noexcept;
        ~WakeBatch();

    private:
        QBReadCache& cache;
        JUCE_DECLARE_NON_COPYABLE (WakeBatch)
    };

    /** Takes the file's blocks out of the cache at once and hands them to the caller, who frees
        them outside the cache's lock. Called when the file's last user goes. */
    FileBlocks removeFile (juce::int64 fileId);

    /** Brings the number of workers to "readCacheThreads": new ones get the next indices,
        surplus ones are stopped from the last down. Message thread. */
    void reconfigure();

    /** After the settings panel changed "readCacheSize": the capacity and the read-ahead depth
        follow it. A smaller capacity takes effect at the next insertion. */
    void applyReadCacheSize();

    /** After the settings panel changed "preloadCacheBuffers": the read-ahead depth follows. */
    void applyPreloadCacheBuffers();

    int getCapacity() const;
    int getReadAheadCount() const noexcept          { return readAheadCount.load(); }

    int getNumWorkerThreads() const noexcept        { return (int) workers.size(); }
    const juce::Thread& getWorker (int index) const;
    bool areWorkersRunning() const;

    // What the tests and the benchmark look at.
    int getNumCachedBlocks() const;
    std::vector<juce::int64> getCachedBlocks (juce::int64 fileId) const;
    /** No request waits and no worker is loading. */
    bool isIdle() const;
    /** Read-ahead requests dropped because the queue was full. */
    int getNumDroppedRequests() const;
    /** Blocks that the workers have read from disk since construction. */
    juce::int64 getNumBlocksLoaded() const noexcept { return numBlocksLoaded.load(); }
    /** Times the workers have been woken for new requests since construction. */
    juce::int64 getNumWakeUps() const noexcept      { return numWakeUps.load(); }

    /** Told on the calling thread of construction and reconfigure whenever a worker has been
        started (true) or has finished (false), with its index. */
    std::function<void (int index, bool started)> onWorkerChange;

private:
    class Worker;

    struct Request
    {
        std::shared_ptr<QBSoundFile> file;
        BlockList blocks;
    };

    struct EvictionEntry
    {
        juce::int64 block;
        juce::int64 fileId;
    };

    void startWorker();
    void stopLastWorker();
    void wakeWorkers();

    bool hasQueuedRequests() const noexcept          { return numQueued > 0; }
    void takeBatch (std::vector<Request>& batch);
    void load (Request& request, int workerIndex);

    // Free-running state of the request ring: `queue` never changes size.
    std::vector<Request> queue;
    size_t queueFront = 0;
    size_t numQueued = 0;
    mutable std::mutex queueLock;
    std::condition_variable queueCondition;
    int numBusyWorkers = 0;
    int numDroppedRequests = 0;

    mutable std::shared_mutex blockLock;
    std::unordered_map<juce::int64, FileBlocks> blocks;     // by file id, then block index
    std::deque<EvictionEntry> evictionOrder;                 // newest at the front
    int capacity = 0;

    std::atomic<int> readAheadCount { 0 };
    std::atomic<juce::int64> numBlocksLoaded { 0 };
    std::atomic<juce::int64> numWakeUps { 0 };

    // Open WakeBatches, and whether a request came in while one was open.
    std::atomic<int> numOpenBatches { 0 };
    std::atomic<bool> wakePending { false };

    std::vector<std::unique_ptr<Worker>> workers;

    JUCE_DECLARE_NON_COPYABLE (QBReadCache)
};
