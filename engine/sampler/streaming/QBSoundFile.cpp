#include "engine/sampler/streaming/QBSoundFile.h"

#include "engine/sampler/streaming/QBPreloadCache.h"
#include "engine/sampler/streaming/QBReadCache.h"
#include "engine/sampler/streaming/QBSoundFilePool.h"

#include <algorithm>
#include <limits>

void QBSoundFile::read (QBSoundFilePool& pool, QBSoundFileUser& user, juce::AudioBuffer<float>& destination,
                        int numFrames, juce::uint64 position, bool forward)
{
    auto* file = user.file.get();

    if (file == nullptr || destination.getNumChannels() <= 0)
        return;

    // Voices pass a view of at least n frames.
    jassert (numFrames >= 0 && numFrames <= destination.getNumSamples());
    const auto n = juce::jlimit (0, destination.getNumSamples(), numFrames);

    // Lengths stay below 2^31 (the pool refuses longer files), so any position above that is
    // outside the file; the clamp keeps the arithmetic below from overflowing.
    constexpr auto beyondAnyFile = (juce::int64) std::numeric_limits<int>::max() + 1;
    const auto p = (juce::int64) std::min<juce::uint64> (position, (juce::uint64) beyondAnyFile);
    const auto length = file->getLengthInFrames();
    const auto start = forward ? p : length - n - p;

    if (start < 0 || start + n > length)
    {
        // Partly outside counts as outside: the voice plays silence, not half a block.
        destination.clear (0, n);
        return;
    }

    if (n > 0)
    {
        // Preloaded and read-ahead blocks may take turns within one request (a read-ahead
        // block just before a loop's preloaded head): the caches are asked in turn until
        // neither has the next frame, and only the rest comes from the disk.
        int done = 0;

        while (done < n)
        {
            auto got = pool.getPreloadCache().read (user, destination, done, n - done, start + done);
            got += pool.getReadCache().read (user, destination, done + got, n - done - got, start + done + got);

            if (got == 0)
                break;

            done += got;
        }

        if (done < n)
        {
            file->sharedReader->read (&destination, done, n - done, start + done, true, true);
            file->numDirectReads.fetch_add (1, std::memory_order_relaxed);
        }

        if (! forward)
            destination.reverse (0, n);
    }

    const auto block = p >> blockShift;

    if (user.lastReadAheadBlock != -1 && user.lastReadAheadBlock == block)
        return;

    pool.getReadCache().scheduleReadAhead (user.file, (int) (start + n), forward);
    user.lastReadAheadBlock = block;
}
