#include "engine/sampler/streaming/QBPreloadCache.h"

#include "engine/sampler/streaming/QBSoundFile.h"

#include <algorithm>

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

    // The queued requests go with the members, releasing their files.
}

void QBPreloadCache::run()
{
    while (! threadShouldExit())
        wait (-1);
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
    lastRequestTime = juce::Time::getMillisecondCounter();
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

    return std::nullopt;
}

int QBPreloadCache::read (QBSoundFileUser& user, juce::AudioBuffer<float>& destination, int numFrames, juce::int64 fileFrame)
{
    auto* file = user.file.get();

    if (file == nullptr || numFrames <= 0)
        return 0;

    auto& store = file->preloadStore;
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
        const auto count = (int) (std::min ((index << QBSoundFile::blockShift) + QBSoundFile::framesPerBlock,
                                            fileFrame + numFrames) - frame);

        if (block.getNumChannels() <= 0 || block.getNumSamples() < offset + count)
            break;

        if (block.hasBeenCleared())
        {
            if (! destination.hasBeenCleared())
                for (int ch = 0; ch < numDestChannels; ++ch)
                    destination.clear (ch, done, count);
        }
        else
        {
            // A mono block feeds every channel.
            for (int ch = 0; ch < numDestChannels; ++ch)
                destination.copyFrom (ch, done, block, std::min (ch, block.getNumChannels() - 1), offset, count);
        }

        done += count;
    }

    return done;
}
