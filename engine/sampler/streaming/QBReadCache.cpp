/*
 * Turns read-ahead requests into cached blocks. scheduleReadAhead puts block indices into a fixed
 * ring; a Worker takes a batch from it, and load strips the blocks already in memory, reads the
 * others with that worker's own reader, inserts them and evicts the oldest entries above the
 * capacity. read copies from the cache under the shared lock, so lookups do not hold each other
 * up. No method takes queueLock and blockLock together, so the two have no order to keep.
 */
#include "engine/sampler/streaming/QBReadCache.h"

#include "core/QBSettings.h"
#include "engine/sampler/streaming/QBSoundFile.h"

#include <algorithm>
#include <chrono>

namespace
{
    constexpr int stopTimeoutMs = 4000;
    // A worker looks at its exit flag at least this often while the queue is empty.
    constexpr auto idleWait = std::chrono::milliseconds (100);

    /** Copies frames of one cached block into the destination: channel j takes block channel
        min(j, last); a cleared block zeroes them instead. */
    void copyBlockFrames (const juce::AudioBuffer<float>& block, int blockOffset,
                          juce::AudioBuffer<float>& destination, int destStart, int count)
    {
        if (block.hasBeenCleared())
        {
            if (! destination.hasBeenCleared())
                for (int ch = 0; ch < destination.getNumChannels(); ++ch)
                    destination.clear (ch, destStart, count);

            return;
        }

        // The block must have at least one channel, or the channel index would be -1; read checks
        // this before it calls.
        for (int ch = 0; ch < destination.getNumChannels(); ++ch)
            destination.copyFrom (ch, destStart, block, std::min (ch, block.getNumChannels() - 1), blockOffset, count);
    }
}

//==============================================================================
class QBReadCache::Worker : public juce::Thread
{
public:
    // The index picks this worker's reader in each file's workerReaders. No two live workers share
    // an index, so a reader is used by one worker at a time and needs no lock.
    Worker (QBReadCache& ownerToUse, int indexToUse)
        : juce::Thread ("Read cache thread"),
          owner (ownerToUse),
          index (indexToUse)
    {
    }

    ~Worker() override
    {
        stopThread (stopTimeoutMs);
    }

    int getIndex() const noexcept   { return index; }

    void run() override
    {
        std::vector<Request> batch;
        // The largest batch is a quarter of a full ring, 4096 / 4 = 1024 requests, so takeBatch
        // never has to grow this vector while it holds queueLock.
        batch.reserve (maxQueuedRequests / 4);

        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock (owner.queueLock);

                // An open WakeBatch holds back only the notification: a worker whose timed wait
                // runs out, or that has just finished a batch, takes the queued requests all the
                // same.
                while (! threadShouldExit() && ! owner.hasQueuedRequests())
                    owner.queueCondition.wait_for (lock, idleWait);

                if (threadShouldExit())
                    return;

                owner.takeBatch (batch);
                // Raised under the same lock as the requests are taken, and lowered only when the
                // batch is done, so isIdle never reports idle between the two.
                ++owner.numBusyWorkers;
            }

            // On exit the rest of the batch is skipped, but a load that has begun runs to its end.
            for (auto& request : batch)
                if (! threadShouldExit())
                    owner.load (request, index);

            // The batch may hold the last shares of released files: they go here, on this thread.
            batch.clear();

            const std::lock_guard<std::mutex> guard (owner.queueLock);
            --owner.numBusyWorkers;
        }
    }

private:
    QBReadCache& owner;
    const int index;
};

//==============================================================================
QBReadCache::QBReadCache (QBPreloadCache&)
    : queue ((size_t) maxQueuedRequests)
{
    // Set before reconfigure starts the first worker, because load compares against the capacity
    // and no lock is held here. A size of 64, for example, gives 64 x 256 = 16384 blocks.
    const auto& settings = QBSettings::getInstance();
    capacity = settings.getReadCacheSize() * blocksPerMegabyte;
    readAheadCount = getNumPreloadBlocks();

    reconfigure();
}

QBReadCache::~QBReadCache()
{
    {
        const std::lock_guard<std::mutex> guard (queueLock);

        // All workers are told before the first is waited for, so their last loads finish side by
        // side. The lock closes the gap between a worker's look at its flag and its wait, in which
        // the notification below would be lost.
        for (auto& worker : workers)
            worker->signalThreadShouldExit();
    }

    queueCondition.notify_all();

    for (auto& worker : workers)
        worker->stopThread (stopTimeoutMs);

    workers.clear();
}

int QBReadCache::getNumPreloadBlocks()
{
    const auto& settings = QBSettings::getInstance();
    return getNumPreloadBlocks (settings.getPreloadCacheBuffers(), settings.getReadCacheSize());
}

int QBReadCache::getNumPreloadBlocks (int preloadCacheBuffers, int readCacheSize)
{
    // Within the settings' bounds the second term runs from 8 to 32, a request's capacity.
    const auto buffers = QBSettings::limitPreloadCacheBuffers (preloadCacheBuffers);
    const auto size = QBSettings::limitReadCacheSize (readCacheSize);
    // The integer division makes the second term climb in steps of 8: a size of 1024 gives 2976 /
    // 4064 = 0 and so 8 blocks, 2048 gives 6048 / 4064 = 1 and so 16, and 4096 gives 12192 / 4064
    // = 3 and so 32.
    return std::min (buffers, ((3 * size - 96) / 4064) * 8 + 8);
}

//==============================================================================
void QBReadCache::reconfigure()
{
    const auto wanted = QBSettings::getInstance().getReadCacheThreads();

    // At most one of the two loops does anything. The vector has no lock of its own; read and
    // scheduleReadAhead never touch it, so workers can come and go while audio runs.
    while ((int) workers.size() < wanted)
        startWorker();

    while ((int) workers.size() > wanted)
        stopLastWorker();
}

void QBReadCache::startWorker()
{
    // Workers are added and removed only at the end, so an index always equals the position in the
    // vector.
    const auto index = (int) workers.size();
    workers.push_back (std::make_unique<Worker> (*this, index));
    workers.back()->startThread();

    if (onWorkerChange)
        onWorkerChange (index, true);
}

void QBReadCache::stopLastWorker()
{
    auto& worker = *workers.back();
    // Copied now because pop_back destroys the worker before the callback needs its index.
    const auto index = worker.getIndex();

    {
        const std::lock_guard<std::mutex> guard (queueLock);
        worker.signalThreadShouldExit();
    }

    // All workers wait on the one condition, so waking a single one might reach a worker that is
    // not meant to stop.
    queueCondition.notify_all();
    worker.stopThread (stopTimeoutMs);
    workers.pop_back();

    if (onWorkerChange)
        onWorkerChange (index, false);
}

void QBReadCache::wakeWorkers()
{
    numWakeUps.fetch_add (1, std::memory_order_relaxed);
    queueCondition.notify_all();
}

QBReadCache::WakeBatch::WakeBatch (QBReadCache& cacheToUse) noexcept
    : cache (cacheToUse)
{
    cache.numOpenBatches.fetch_add (1);
}

QBReadCache::WakeBatch::~WakeBatch()
{
    // Only the batch that brings the count from 1 to 0 goes on to look at the flag; an inner one
    // leaves it for the outer. The exchange takes the flag in the same step, so a request that
    // scheduleReadAhead is handing over at this moment is announced by one side, not both.
    if (cache.numOpenBatches.fetch_sub (1) == 1 && cache.wakePending.exchange (false))
        cache.wakeWorkers();
}

void QBReadCache::applyReadCacheSize()
{
    const std::unique_lock<std::shared_mutex> guard (blockLock);
    // load reads the capacity under this lock. The read-ahead count is atomic instead, because
    // scheduleReadAhead reads it without blockLock.
    capacity = QBSettings::getInstance().getReadCacheSize() * blocksPerMegabyte;
    readAheadCount = getNumPreloadBlocks();
}

void QBReadCache::applyPreloadCacheBuffers()
{
    const std::unique_lock<std::shared_mutex> guard (blockLock);
    readAheadCount = getNumPreloadBlocks();
}

//==============================================================================
void QBReadCache::scheduleReadAhead (const std::shared_ptr<QBSoundFile>& file, int endFrame, bool forward)
{
    if (file == nullptr)
        return;

    // Only the length is wanted, so another thread's reader can be asked without disturbing its
    // position.
    const auto& lengthReader = file->workerReaders[0] != nullptr ? *file->workerReaders[0] : *file->sharedReader;
    // Rounded up, so that a partly filled last block counts: with 512-frame blocks, 1000 frames
    // make (1000 + 511) >> 9 = 2 blocks.
    const auto numBlocks = (lengthReader.lengthInSamples + QBSoundFile::framesPerBlock - 1) >> QBSoundFile::blockShift;
    const auto first = (juce::int64) (endFrame >> QBSoundFile::blockShift);
    const auto count = std::min (readAheadCount.load(), maxReadAheadBlocks);

    BlockList list;

    // Blocks outside the file are left out. In a file of 5 blocks with the end frame in block 2, a
    // count of 8 queues 2, 3, 4 going forward and 2, 1, 0 in reverse.
    for (int i = 0; i < count; ++i)
    {
        const auto block = forward ? first + i : first - i;

        if (block >= 0 && block < numBlocks)
            list.push_back (block);
    }

    if (list.empty())
        return;

    {
        const std::lock_guard<std::mutex> guard (queueLock);

        if (numQueued == queue.size())
        {
            ++numDroppedRequests;
            return;
        }

        // The first free slot, wrapping at the ring's end: front 4090 with 10 queued gives 4100 %
        // 4096 = 4. takeBatch moved the slot's old file share out, so assigning a new one frees
        // nothing on the audio thread.
        auto& slot = queue[(queueFront + numQueued) % queue.size()];
        slot.file = file;
        slot.blocks = list;
        ++numQueued;
    }

    if (numOpenBatches.load() > 0)
    {
        // The flag is set before the count is read again, while the batch's destructor lowers the
        // count before it reads the flag. With the default sequentially consistent order at least
        // one side sees the other's change, so the wake-up cannot be lost; weaker orders would not
        // promise that.
        wakePending = true;

        // The batch may have closed since it was looked at, without seeing this request.
        if (numOpenBatches.load() > 0 || ! wakePending.exchange (false))
            return;
    }

    wakeWorkers();
}

// The caller holds queueLock and has seen at least one request, since the count is at least 1 even
// for an empty ring. With 10 waiting, successive calls take 2, 2, 1 and so on.
void QBReadCache::takeBatch (std::vector<Request>& batch)
{
    // A long queue is split between the workers a quarter at a time.
    const auto count = std::max<size_t> (1, numQueued / 4);

    for (size_t i = 0; i < count; ++i)
    {
        batch.push_back (std::move (queue[queueFront]));
        queueFront = (queueFront + 1) % queue.size();
        --numQueued;
    }
}

// Runs on the worker whose index is passed. The request's file share keeps the file alive
// throughout, even if its last user goes during the read.
void QBReadCache::load (Request& request, int workerIndex)
{
    auto& file = *request.file;
    auto& wanted = request.blocks;

    {
        const std::shared_lock<std::shared_mutex> guard (blockLock);

        if (const auto cached = blocks.find (file.fileId); cached != blocks.end())
            wanted.erase (std::remove_if (wanted.begin(), wanted.end(),
                                          [&] (auto b) { return cached->second.contains (b); }),
                          wanted.end());
    }

    wanted.erase (std::remove_if (wanted.begin(), wanted.end(), [&] (auto b)
                                  {
                                      // Taken anew for each block, so that the audio thread, which
                                      // needs this lock to read the preload store, is never kept
                                      // waiting for the whole list.
                                      const std::lock_guard<std::mutex> guard (file.preloadStore.lock);
                                      return file.preloadStore.blocks.contains (b);
                                  }),
                  wanted.end());

    // A file without a reader for this worker gets no read-ahead from it: the request is dropped.
    auto* reader = file.workerReaders[(size_t) workerIndex].get();

    if (wanted.empty() || reader == nullptr)
        return;

    struct Loaded
    {
        juce::int64 index;
        juce::AudioBuffer<float> buffer;
    };

    boost::container::static_vector<Loaded, maxReadAheadBlocks> loaded;

    for (const auto b : wanted)
    {
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, QBSoundFile::framesPerBlock);
        reader->read (&buffer, 0, QBSoundFile::framesPerBlock, b << QBSoundFile::blockShift, true, true);
        loaded.push_back ({ b, std::move (buffer) });
    }

    numBlocksLoaded += (juce::int64) loaded.size();

    // Whatever leaves the cache is freed after the lock has gone.
    std::vector<juce::AudioBuffer<float>> leftovers;

    {
        // removeFile takes the same lock. If the file is marked released before removeFile is
        // called, a load that got here first has its blocks removed there, and a later one sees
        // the mark and inserts nothing.
        const std::unique_lock<std::shared_mutex> guard (blockLock);

        // Blocks of a released file are dropped: a file opened again under the same path must
        // never be served what was read from the file it replaces.
        if (file.released.load())
        {
            for (auto& block : loaded)
                leftovers.push_back (std::move (block.buffer));
        }
        else
        {
            auto& fileBlocks = blocks[file.fileId];

            // When the key exists already, try_emplace leaves the buffer unmoved, so it can still
            // go to the leftovers.
            for (auto& block : loaded)
            {
                // Each cached block has at least one entry, so a limit on the entries also limits
                // the blocks. There may be more entries than blocks: a second load of the same
                // block adds one, and removeFile leaves those of its file behind.
                evictionOrder.push_front ({ block.index, file.fileId });

                // Another worker may have loaded it meanwhile: the first insertion wins.
                if (! fileBlocks.try_emplace (block.index, std::move (block.buffer)).second)
                    leftovers.push_back (std::move (block.buffer));
            }
        }

        // Several entries may go in one pass, as after the capacity was lowered. An entry whose
        // file or block is no longer cached is just popped.
        while ((int) evictionOrder.size() > capacity)
        {
            const auto oldest = evictionOrder.back();
            evictionOrder.pop_back();

            if (auto owner = blocks.find (oldest.fileId); owner != blocks.end())
            {
                if (auto evicted = owner->second.find (oldest.block); evicted != owner->second.end())
                {
                    leftovers.push_back (std::move (evicted->second));
                    owner->second.erase (evicted);
                }

                if (owner->second.empty())
                    blocks.erase (owner);
            }
        }
    }
}

int QBReadCache::read (QBSoundFileUser& user, juce::AudioBuffer<float>& destination, int destStart, int numFrames,
                       juce::int64 fileFrame)
{
    auto* file = user.file.get();

    if (file == nullptr || numFrames <= 0)
        return 0;

    // Kept until the copy is done: eviction and removeFile need the lock exclusively, so no block
    // found here can go while its frames are being copied.
    const std::shared_lock<std::shared_mutex> guard (blockLock);

    const auto fileBlocks = blocks.find (file->fileId);

    if (fileBlocks == blocks.end())
        return 0;

    int done = 0;

    while (done < numFrames)
    {
        const auto frame = fileFrame + done;
        const auto index = frame >> QBSoundFile::blockShift;
        const auto found = fileBlocks->second.find (index);

        if (found == fileBlocks->second.end())
            break;

        const auto& block = found->second;
        const auto blockStart = index << QBSoundFile::blockShift;
        const auto offset = (int) (frame - blockStart);
        const auto count = (int) (std::min (blockStart + QBSoundFile::framesPerBlock, fileFrame + numFrames) - frame);

        // Such a block is treated as not cached, and the count returned tells the caller where to
        // carry on.
        if (block.getNumChannels() <= 0 || block.getNumSamples() < offset + count)
            break;

        copyBlockFrames (block, offset, destination, destStart + done, count);
        done += count;
    }

    return done;
}

QBReadCache::FileBlocks QBReadCache::removeFile (juce::int64 fileId)
{
    FileBlocks removed;

    {
        const std::unique_lock<std::shared_mutex> guard (blockLock);

        if (auto found = blocks.find (fileId); found != blocks.end())
        {
            // Moving the map takes no time per block, which keeps the exclusive lock short. An
            // unknown id yields an empty map.
            removed = std::move (found->second);
            blocks.erase (found);
        }
    }

    return removed;
}

//==============================================================================
int QBReadCache::getCapacity() const
{
    const std::shared_lock<std::shared_mutex> guard (blockLock);
    return capacity;
}

const juce::Thread& QBReadCache::getWorker (int index) const
{
    // An index out of range throws std::out_of_range.
    return *workers.at ((size_t) index);
}

bool QBReadCache::areWorkersRunning() const
{
    for (auto& worker : workers)
        if (! worker->isThreadRunning())
            return false;

    // Without any worker the answer is false, although the loop found none that had stopped.
    return ! workers.empty();
}

int QBReadCache::getNumCachedBlocks() const
{
    const std::shared_lock<std::shared_mutex> guard (blockLock);
    size_t count = 0;

    for (auto& [fileId, fileBlocks] : blocks)
        count += fileBlocks.size();

    return (int) count;
}

std::vector<juce::int64> QBReadCache::getCachedBlocks (juce::int64 fileId) const
{
    std::vector<juce::int64> indices;

    {
        const std::shared_lock<std::shared_mutex> guard (blockLock);

        if (auto found = blocks.find (fileId); found != blocks.end())
            for (auto& [index, block] : found->second)
                indices.push_back (index);
    }

    // The map has no order of its own; sorting its copied indices needs no lock.
    std::sort (indices.begin(), indices.end());
    return indices;
}

int QBReadCache::getNumDroppedRequests() const
{
    const std::lock_guard<std::mutex> guard (queueLock);
    return numDroppedRequests;
}

bool QBReadCache::isIdle() const
{
    const std::lock_guard<std::mutex> guard (queueLock);
    return numQueued == 0 && numBusyWorkers == 0;
}
