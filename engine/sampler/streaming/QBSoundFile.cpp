#include "engine/sampler/streaming/QBSoundFile.h"

#include "engine/sampler/streaming/QBPreloadCache.h"
#include "engine/sampler/streaming/QBReadCache.h"
#include "engine/sampler/streaming/QBSoundFilePool.h"

#include <algorithm>
#include <limits>

juce::int64 QBSoundFile::firstFileFrame (juce::uint64 position, int numFrames, juce::int64 length, bool forward) noexcept
{
    // Lengths stay below 2^31 (the pool refuses longer files), so any position above that is
    // outside the file; the clamp keeps the arithmetic below from overflowing.
    constexpr auto beyondAnyFile = (juce::int64) std::numeric_limits<int>::max() + 1;
    const auto p = (juce::int64) std::min<juce::uint64> (position, (juce::uint64) beyondAnyFile);
    const auto start = forward ? p : length - numFrames - p;

    // Partly outside counts as outside: the voice plays silence, not half a block.
    return start < 0 || start + numFrames > length ? -1 : start;
}

void QBSoundFile::read (QBSoundFilePool& pool, QBSoundFileUser& user, juce::AudioBuffer<float>& destination,
                        int numFrames, juce::uint64 position, bool forward)
{
    auto* file = user.file.get();

    if (file == nullptr || destination.getNumChannels() <= 0)
        return;

    // Voices pass a view of at least n frames.
    jassert (numFrames >= 0 && numFrames <= destination.getNumSamples());
    const auto n = juce::jlimit (0, destination.getNumSamples(), numFrames);
    const auto start = firstFileFrame (position, n, file->getLengthInFrames(), forward);

    if (start < 0)
    {
        destination.clear (0, n);
        return;
    }

    if (n > 0)
    {
        fill (pool, user, destination, n, start);

        if (! forward)
            destination.reverse (0, n);
    }

    scheduleReadAhead (pool, user, user.lastReadAheadBlock, position, start + n, forward);
}

int QBSoundFile::fill (QBSoundFilePool& pool, QBSoundFileUser& user, juce::AudioBuffer<float>& destination,
                       int numFrames, juce::int64 fileFrame, bool readCacheFirst)
{
    // Preloaded and read-ahead blocks may take turns within one request (a read-ahead block
    // just before a loop's preloaded head): the caches are asked in turn until neither has the
    // next frame, and only the rest comes from the disk. Each holds whole blocks, so for a
    // request within one block the first that has it serves it all.
    auto& preloadCache = pool.getPreloadCache();
    auto& readCache = pool.getReadCache();
    int done = 0, fromReadCache = 0;

    const auto askReadCache = [&]
    {
        const auto got = readCache.read (user, destination, done, numFrames - done, fileFrame + done);
        fromReadCache += got;
        return got;
    };

    const auto askPreloadCache = [&]
    {
        return preloadCache.read (user, destination, done, numFrames - done, fileFrame + done);
    };

    while (done < numFrames)
    {
        auto got = readCacheFirst ? askReadCache() : askPreloadCache();
        done += got;

        if (done < numFrames)
        {
            const auto more = readCacheFirst ? askPreloadCache() : askReadCache();
            done += more;
            got += more;
        }

        if (got == 0)
            break;
    }

    if (done < numFrames)
    {
        auto& file = *user.file;
        file.sharedReader->read (&destination, done, numFrames - done, fileFrame + done, true, true);
        file.numDirectReads.fetch_add (1, std::memory_order_relaxed);
    }

    return fromReadCache;
}

void QBSoundFile::scheduleReadAhead (QBSoundFilePool& pool, QBSoundFileUser& user, juce::int64& lastReadAheadBlock,
                                     juce::uint64 position, juce::int64 endFrame, bool forward)
{
    // Only positions inside the file get here, so the block fits.
    const auto block = (juce::int64) (position >> blockShift);

    if (lastReadAheadBlock != -1 && lastReadAheadBlock == block)
        return;

    pool.getReadCache().scheduleReadAhead (user.file, (int) endFrame, forward);
    lastReadAheadBlock = block;
}
