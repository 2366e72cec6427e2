/*
 * Loads requested blocks into each file's preload store and copies them out for the voices.
 * request queues one entry per file; the reader thread loops over runOnce, which waits out the
 * debounce, takes the oldest entry and hands it to serve. serve swaps the store's map out,
 * rebuilds it and swaps it back, and read copies the run of frames that the store holds. queueLock
 * and a store's lock are never held together: runOnce lets go of the first before it calls serve.
 */
#include "engine/sampler/streaming/QBPreloadCache.h"

#include "engine/sampler/streaming/QBSoundFile.h"

#include <algorithm>
#include <map>

namespace
{
    constexpr int loaderStopTimeoutMs = 4000;

    // The counter wraps after 49 days; its values are compared as signed 32-bit numbers.
    juce::int64 asSigned (juce::uint32 time) noexcept
    {
        // Read as signed, the wrap from 4294967295 to 0 is a step from -1 to 0; the one backward
        // jump comes at 2^31, from 2147483647 to -2147483648. The 64-bit result keeps the later
        // addition of debounceMs from overflowing.
        return (juce::int64) (juce::int32) time;
    }
}

QBPreloadCache::QBPreloadCache()
    : QBPreloadCache ([] { return juce::Time::getMillisecondCounter(); }, true)
{
}

QBPreloadCache::QBPreloadCache (Clock clockToUse, bool startReader)
    : juce::Thread ("Preload Cache Reader Thread"),
      clock (std::move (clockToUse))
{
    if (startReader)
        startThread();
}

QBPreloadCache::~QBPreloadCache()
{
    {
        // Taken so that the reader, which checks the flag under this lock, cannot miss it.
        const std::lock_guard<std::mutex> guard (queueLock);
        signalThreadShouldExit();
    }

    notify();
    // serve does not look at the exit flag, so this waits for a load under way, up to the timeout.
    stopThread (loaderStopTimeoutMs);

    // The queued requests go with the members, releasing their files.
}

void QBPreloadCache::run()
{
    while (! threadShouldExit())
    {
        const auto waitMs = runOnce();

        if (waitMs > 0)
            wait (waitMs);
    }
}

int QBPreloadCache::runOnce()
{
    // Declared outside the locked scope, so that the file share it takes, perhaps the last, is
    // dropped after queueLock has gone.
    std::optional<Request> due;

    {
        const std::lock_guard<std::mutex> guard (queueLock);

        if (threadShouldExit())
            return 0;

        const auto now = clock();

        if (asSigned (now) < asSigned (lastRequestTime))
        {
            // After the backward jump the due time would lie about 2^32 ms ahead: 2147483632 and
            // -2147483632 are 4294967264 ms apart. The debounce starts afresh instead.
            lastRequestTime = now;
            return 0;
        }

        if (requests.empty())
            return idleWaitMs;

        const auto dueTime = asSigned (lastRequestTime) + debounceMs;

        // A last request at 5000 and a clock at 5040 give a due time of 5100 and a wait of 60 ms.
        if (asSigned (now) < dueTime)
            return (int) (dueTime - asSigned (now));

        due = std::move (requests.front());
        requests.pop_front();
    }

    serve (*due->file, due->blocks);
    return 0;
}

void QBPreloadCache::serve (QBSoundFile& file, const std::vector<juce::int64>& blocks)
{
    auto& store = file.preloadStore;
    std::map<juce::int64, juce::AudioBuffer<float>> old, fresh;

    {
        const std::lock_guard<std::mutex> guard (store.lock);
        old.swap (store.blocks);
    }

    // No lock is held from here on: meanwhile the audio thread reads this file from the read
    // cache or the disk.
    const auto numChannels = file.getNumChannels();

    for (const auto index : blocks)
    {
        if (auto held = old.find (index); held != old.end())
        {
            fresh[index] = std::move (held->second);
            old.erase (held);
            continue;
        }

        auto& block = fresh[index];
        block.setSize (numChannels, QBSoundFile::framesPerBlock, true, false, true);
        file.sharedReader->read (&block, 0, QBSoundFile::framesPerBlock,
                                 index << QBSoundFile::blockShift, true, true);
    }

    {
        const std::lock_guard<std::mutex> guard (store.lock);
        store.blocks.swap (fresh);
    }

    // `old` (blocks no longer wanted) and the emptied map are freed here, outside every lock.
}

void QBPreloadCache::request (std::shared_ptr<QBSoundFile> file, std::vector<juce::int64> blocks)
{
    const std::lock_guard<std::mutex> guard (queueLock);

    for (auto& queued : requests)
    {
        if (queued.file == file)
        {
            // A burst of edits costs one load: the request keeps its place and its time.
            queued.blocks = std::move (blocks);
            return;
        }
    }

    requests.push_back ({ std::move (file), std::move (blocks) });
    // A file new to the queue restarts the debounce for all waiting requests: with one file queued
    // at 0 and another at 90, both wait until 190. A repeat for the first file at 90 would have
    // left the due time at 100.
    lastRequestTime = clock();
}

void QBPreloadCache::removeRequestsFor (const QBSoundFile& file)
{
    std::deque<Request> removed;

    {
        const std::lock_guard<std::mutex> guard (queueLock);

        for (auto it = requests.begin(); it != requests.end();)
        {
            if (it->file.get() == &file)
            {
                removed.push_back (std::move (*it));
                it = requests.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    // `removed` may hold the file's last share: it is freed here, outside the lock.
}

std::optional<std::vector<juce::int64>> QBPreloadCache::getQueuedBlocks (const QBSoundFile& file) const
{
    const std::lock_guard<std::mutex> guard (queueLock);

    for (auto& queued : requests)
        if (queued.file.get() == &file)
            return queued.blocks;

    // Not the same as an empty list, which is a waiting request that will empty the store.
    return std::nullopt;
}

int QBPreloadCache::getNumQueuedRequests() const
{
    const std::lock_guard<std::mutex> guard (queueLock);
    return (int) requests.size();
}

int QBPreloadCache::read (QBSoundFileUser& user, juce::AudioBuffer<float>& destination, int numFrames, juce::int64 fileFrame)
{
    return read (user, destination, 0, numFrames, fileFrame);
}

int QBPreloadCache::read (QBSoundFileUser& user, juce::AudioBuffer<float>& destination, int destStart, int numFrames,
                          juce::int64 fileFrame)
{
    auto* file = user.file.get();

    if (file == nullptr || numFrames <= 0)
        return 0;

    auto& store = file->preloadStore;
    // Held for the whole copy, so that serve cannot swap the blocks away meanwhile; serve holds it
    // only for its swaps, which keeps the wait here short.
    const std::lock_guard<std::mutex> guard (store.lock);

    const auto numDestChannels = destination.getNumChannels();
    int done = 0;

    while (done < numFrames)
    {
        const auto frame = fileFrame + done;
        const auto index = frame >> QBSoundFile::blockShift;
        const auto found = store.blocks.find (index);

        if (found == store.blocks.end())
            break;

        const auto& block = found->second;
        const auto offset = (int) (frame - (index << QBSoundFile::blockShift));
        // The run ends at the block's end or the request's, whichever comes first. With 512-frame
        // blocks, for example, 600 frames from frame 500 are copied as 12, 512 and 76.
        const auto count = (int) (std::min ((index << QBSoundFile::blockShift) + QBSoundFile::framesPerBlock,
                                            fileFrame + numFrames) - frame);

        // A block without channels would make the channel index below -1; like a block that is too
        // short, it counts as not held.
        if (block.getNumChannels() <= 0 || block.getNumSamples() < offset + count)
            break;

        if (block.hasBeenCleared())
        {
            if (! destination.hasBeenCleared())
                for (int ch = 0; ch < numDestChannels; ++ch)
                    destination.clear (ch, destStart + done, count);
        }
        else
        {
            // A mono block feeds every channel.
            for (int ch = 0; ch < numDestChannels; ++ch)
                destination.copyFrom (ch, destStart + done, block, std::min (ch, block.getNumChannels() - 1), offset, count);
        }

        done += count;
    }

    return done;
}
