// QBSoundFile::read with both caches at work: once the caches hold what a voice needs, the
// audio thread reads nothing from the disk itself, and allocates nothing.

#include "engine/sampler/streaming/StreamingPlayback.h"
#include "support/AllocationCounter.h"

using namespace streamingtest;

namespace
{
constexpr double sampleRate = 8000.0;
constexpr int fileLength = 5 * (int) sampleRate;

size_t numStoredBlocks (QBSoundFile& file)
{
    const std::lock_guard<std::mutex> guard (file.preloadStore.lock);
    return file.preloadStore.blocks.size();
}

size_t numDistinct (std::vector<juce::int64> blocks)
{
    std::sort (blocks.begin(), blocks.end());
    return (size_t) (std::unique (blocks.begin(), blocks.end()) - blocks.begin());
}
} // namespace

TEST (QBSoundFileCachedReads, TheCachesTakeTurnsWithinOneRequest)
{
    ScratchFolder scratch;
    PoolFixture f;
    auto handle = f.pool.getOrCreate (QBSampleLocation::fromFile (writeSampleFile (scratch / "a.wav", Format::wav, 4000, 2)), 0);
    ASSERT_NE (handle, nullptr);
    auto& file = *handle->getFile();

    // Blocks 0 and 2 preloaded, 1 and 3 read ahead (the workers skip the preloaded ones).
    QBPreloadCache::serve (file, { 0, 2 });
    f.readCache.scheduleReadAhead (handle->getFile(), 0, true);
    ASSERT_TRUE (waitUntil ([&] { return f.readCache.isIdle(); }));
    ASSERT_EQ (f.readCache.getCachedBlocks (handle->getFileId()), (std::vector<juce::int64> { 1, 3, 4, 5, 6, 7 }));

    for (const auto forward : { true, false })
    {
        juce::AudioBuffer<float> destination (2, 1800);
        handle->read (destination, 1800, forward ? 100 : 4000 - 1900, forward);
        expectFrames (destination, 1800, 2, [&] (int j) { return forward ? 100 + j : 1899 - j; });
    }

    EXPECT_EQ (file.numDirectReads.load(), 0u);
    f.pool.release (std::move (handle));
}

TEST (QBSoundFileCachedReads, OnceTheCachesHoldTheBlocksNoReadGoesToTheDisk)
{
    const ScopedSetting buffers (QBSettings::getInstance().preloadCacheBuffers, 8);
    ScratchFolder scratch;
    PoolFixture f (true);
    const auto noise = writeNoiseFile (scratch / "noise.wav", fileLength, 2, sampleRate, 1);

    const VoicePlan plans[] = {
        { true,  0,     0 },        // start to end, then again
        { true,  10000, 30000 },    // into a loop
        { false, 0,     0 },        // reverse
        { false, 5000,  25000 },    // reverse into a loop
    };

    std::vector<std::unique_ptr<QBSoundFileHandle>> handles;
    std::vector<SimulatedVoice> voices;

    for (const auto& plan : plans)
    {
        handles.push_back (f.pool.getOrCreate (QBSampleLocation::fromFile (noise.file), 0));
        ASSERT_NE (handles.back(), nullptr);
        voices.emplace_back (*handles.back(), noise.frames, plan);
        voices.back().setPreloadRegions();
    }

    auto& file = *handles.front()->getFile();
    f.pool.requestPreload (handles.front()->getFile(), handles.front()->getFileId());

    std::vector<juce::int64> wanted;

    for (auto& handle : handles)
        wanted.insert (wanted.end(), handle->getUser().preloadBlocks.begin(), handle->getUser().preloadBlocks.end());

    ASSERT_TRUE (waitUntil ([&] { return numStoredBlocks (file) == numDistinct (wanted); }));

    // Every voice plays the file twice over in host blocks of varying size; whenever it has
    // asked for read-ahead, the workers are given the time they would have in real time.
    juce::AudioBuffer<float> destination (2, 512);
    const int blockSizes[] = { 64, 100, 512, 1, 333 };
    int mismatches = 0;
    size_t allocations = 0;

    for (auto& voice : voices)
    {
        const ScopedAllocationCounter counter;
        auto& user = voice.getHandle().getUser();

        for (juce::int64 played = 0, step = 0; played < 2 * fileLength; ++step)
        {
            const auto n = blockSizes[step % std::size (blockSizes)];
            const auto markBefore = user.lastReadAheadBlock;

            if (! voice.readNext (destination, n))
                ++mismatches;

            played += n;

            if (user.lastReadAheadBlock != markBefore)
                ASSERT_TRUE (waitUntil ([&] { return f.readCache.isIdle(); }));
        }

        allocations += counter.count();
    }

    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (file.numDirectReads.load(), 0u);

    // The count is real: a read that neither cache can serve goes to the disk.
    auto cold = f.pool.getOrCreate (QBSampleLocation::fromFile (writeNoiseFile (scratch / "cold.wav", fileLength, 1, sampleRate, 2).file), 0);
    ASSERT_NE (cold, nullptr);
    cold->read (destination, 64, 20000, true);
    EXPECT_EQ (cold->getFile()->numDirectReads.load(), 1u);

    f.pool.release (std::move (cold));

    for (auto& handle : handles)
        f.pool.release (std::move (handle));
}
