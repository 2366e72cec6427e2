// QBReadCache: read-ahead, the workers, the block cache's capacity and lookups, the settings it
// follows, and files that are given back.

#include "engine/sampler/streaming/StreamingTestSupport.h"
#include "support/AllocationCounter.h"

#include <utility>

using namespace streamingtest;

namespace
{
// Exercises the read cache from queueing to lookup: scheduleReadAhead queues a run of blocks,
// worker threads load the ones not yet held, and read copies cached frames out. Loading happens on
// other threads, so the tests wait until the cache is idle before they look at its blocks or load
// counts. Table tests check how settings turn into block counts, capacity and workers. Later tests
// cover eviction, a full queue, changes in the number of workers, files that are released and
// reopened, and batched wake-ups.
constexpr int framesPerBlock = QBSoundFile::framesPerBlock;

// Both ends are included, so range (9, 16) gives eight blocks; a last below first gives an empty
// list.
std::vector<juce::int64> range (juce::int64 first, juce::int64 last)
{
    std::vector<juce::int64> blocks;

    for (auto b = first; b <= last; ++b)
        blocks.push_back (b);

    return blocks;
}

/** A mono 8-bit WAV file of the given length whose frames all hold `value`: big files written
    quickly, and content that tells two files at one path apart. */
juce::File writeConstantFile (const juce::File& file, int numFrames, float value, int bitsPerSample = 8)
{
    // JUCE opens an existing file for appending, so an old file at the path has to go first.
    file.deleteFile();
    // The writer takes over the released stream and completes the WAV header when it is destroyed
    // on return, so the file must not be opened before this function ends.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (file.createOutputStream().release(), 8000.0, 1, bitsPerSample, {}, 0));
    EXPECT_NE (writer, nullptr);

    juce::AudioBuffer<float> chunk (1, 65536);
    juce::FloatVectorOperations::fill (chunk.getWritePointer (0), value, chunk.getNumSamples());

    // The last chunk is cut to what remains: 12000 blocks are 6144000 frames, which makes 93 full
    // chunks and one of 49152 frames.
    for (int done = 0; done < numFrames; done += chunk.getNumSamples())
        writer->writeFromAudioSampleBuffer (chunk, 0, std::min (chunk.getNumSamples(), numFrames - done));

    return file;
}

// Callers assert the result, because a cache that is not idle yet could still add blocks and
// change its counters.
bool waitForWorkers (const QBReadCache& cache)
{
    return waitUntil ([&] { return cache.isIdle(); });
}

struct ReadCacheTest : public PoolTest
{
    // A shorthand for the fixture's cache; the base class is constructed first, so the reference
    // is valid from the start.
    QBReadCache& cache = fixture.readCache;
};
} // namespace

//==============================================================================
struct PreloadBlocksCase
{
    int preloadCacheBuffers;
    int readCacheSize;
    int expected;
};

// GoogleTest finds this through the type's namespace and prints these values for a failing case
// instead of raw bytes.
void PrintTo (const PreloadBlocksCase& c, std::ostream* os)
{
    *os << "(" << c.preloadCacheBuffers << ", " << c.readCacheSize << ")";
}

class QBReadCachePreloadBlocks : public ::testing::TestWithParam<PreloadBlocksCase> {};

TEST_P (QBReadCachePreloadBlocks, FollowTheBuffersAndGrowWithTheCacheUpToARequestsCapacity)
{
    const auto c = GetParam();
    // The overload with arguments is checked on its own first, then the one that takes its values
    // from the settings.
    EXPECT_EQ (QBReadCache::getNumPreloadBlocks (c.preloadCacheBuffers, c.readCacheSize), c.expected);

    const ScopedSetting buffers (QBSettings::getInstance().preloadCacheBuffers, c.preloadCacheBuffers);
    const ScopedSetting size (QBSettings::getInstance().readCacheSize, c.readCacheSize);
    EXPECT_EQ (QBReadCache::getNumPreloadBlocks(), c.expected);
}

// With 32 buffers the result moves in steps of 8, at sizes 1387, 2742 and 4096; the rows on both
// sides of each step pin the rounding. With 8 buffers the size changes nothing, and results stop
// at 32.
INSTANTIATE_TEST_SUITE_P (Table, QBReadCachePreloadBlocks, ::testing::Values (
    PreloadBlocksCase { 8,   128,  8 },
    PreloadBlocksCase { 32,  1386, 8 },
    PreloadBlocksCase { 32,  1387, 16 },
    PreloadBlocksCase { 32,  2741, 16 },
    PreloadBlocksCase { 32,  2742, 24 },
    PreloadBlocksCase { 32,  4095, 24 },
    PreloadBlocksCase { 32,  4096, 32 },
    PreloadBlocksCase { 256, 4096, 32 },
    // Hand-edited values are used within bounds: never more than a request holds, never less than none.
    PreloadBlocksCase { 256, 100000, 32 },
    PreloadBlocksCase { 300, 8192, 32 },
    PreloadBlocksCase { 8,   0,    8 },
    PreloadBlocksCase { 8,   -5000, 8 },
    PreloadBlocksCase { 0,   128,  0 },
    PreloadBlocksCase { -3,  128,  0 }));

//==============================================================================
struct SizeAndThreadsCase
{
    int readCacheSize;
    int readCacheThreads;
    // Capacity is counted in blocks, 256 for each unit of readCacheSize: 128 gives 32768.
    int expectedCapacity;
    int expectedWorkers;
};

void PrintTo (const SizeAndThreadsCase& c, std::ostream* os)
{
    *os << "size " << c.readCacheSize << ", threads " << c.readCacheThreads;
}

class QBReadCacheSettings : public ::testing::TestWithParam<SizeAndThreadsCase> {};

TEST_P (QBReadCacheSettings, GiveTheCapacityAndTheWorkersWithinBounds)
{
    const auto c = GetParam();
    // The settings have to be in place before the cache is built, because its constructor sizes
    // itself and starts its workers from them.
    const ScopedSetting size (QBSettings::getInstance().readCacheSize, c.readCacheSize);
    const ScopedSetting threads (QBSettings::getInstance().readCacheThreads, c.readCacheThreads);

    QBPreloadCache preload ([] { return 0u; }, false);
    QBReadCache cache (preload);

    EXPECT_EQ (cache.getCapacity(), c.expectedCapacity);
    // ASSERT stops the test on a wrong count, before the loop below indexes the workers with it.
    ASSERT_EQ (cache.getNumWorkerThreads(), c.expectedWorkers);
    EXPECT_TRUE (cache.areWorkersRunning());

    for (int i = 0; i < cache.getNumWorkerThreads(); ++i)
        EXPECT_EQ (cache.getWorker (i).getThreadName(), "Read cache thread");
}

// Sizes are held between 32 and 4096 and threads between 1 and 4, so size -1 gives the capacity of
// size 32, which is 8192, and 9 threads give 4 workers.
INSTANTIATE_TEST_SUITE_P (Table, QBReadCacheSettings, ::testing::Values (
    SizeAndThreadsCase { 128,    1,    32768,   1 },
    SizeAndThreadsCase { 32,     2,    8192,    2 },
    SizeAndThreadsCase { 4096,   4,    1048576, 4 },
    // More than four workers would have no reader of their own, none would leave the queue unserved.
    SizeAndThreadsCase { 0,      0,    8192,    1 },
    SizeAndThreadsCase { -1,     -2,   8192,    1 },
    SizeAndThreadsCase { 100000, 9,    1048576, 4 },
    SizeAndThreadsCase { 128,    1000, 32768,   4 }));

//==============================================================================
TEST_F (ReadCacheTest, ReadAheadQueuesTheBlocksOnwardFromTheEndFrameInThePlayingDirection)
{
    const ScopedSetting buffers (QBSettings::getInstance().preloadCacheBuffers, 8);
    const ScopedSetting size (QBSettings::getInstance().readCacheSize, 128);
    // The fixture's cache exists before these settings change, so it is told to apply them before
    // anything is queued.
    cache.applyReadCacheSize();
    ASSERT_EQ (cache.getReadAheadCount(), 8);

    // 20 blocks, the last one partly filled.
    auto& handle = open (writeSampleFile (scratch / "a.wav", Format::wav, 19 * framesPerBlock + 100, 1));

    struct Case { int endFrame; bool forward; std::vector<juce::int64> expected; };

    // Frame 5000 lies in block 9 (5000 / 512 = 9.8). Forward gives 9 to 16 and reverse 9 down to
    // 2, with the block of the end frame counted among the eight. Frame 19 * 512 + 100 is the
    // length of the file, one past its last frame, but still falls in block 19.
    const Case cases[] = {
        { 5000,  true,  range (9, 16) },
        { 5000,  false, range (2, 9) },
        { 9000,  true,  range (17, 19) },                   // stops at the last block
        { 1000,  false, range (0, 1) },                     // stops at block 0
        { 19 * framesPerBlock + 100, true, range (19, 19) },
        { 20 * framesPerBlock, true, {} },                  // past the end: nothing
    };

    for (const auto& c : cases)
    {
        // Without this, blocks from the case before would still be cached and show up in the list.
        cache.removeFile (handle.getFileId());
        cache.scheduleReadAhead (handle.getFile(), c.endFrame, c.forward);
        ASSERT_TRUE (waitForWorkers (cache));
        // The list is ascending for reverse requests as well.
        EXPECT_EQ (cache.getCachedBlocks (handle.getFileId()), c.expected) << "end frame " << c.endFrame << (c.forward ? " forward" : " reverse");
    }
}

TEST_F (ReadCacheTest, BlocksThatThePreloadStoreOrTheCacheHoldAreNotReadAgain)
{
    const ScopedSetting buffers (QBSettings::getInstance().preloadCacheBuffers, 8);
    cache.applyPreloadCacheBuffers();

    auto& handle = open (writeSampleFile (scratch / "a.wav", Format::wav, 40 * framesPerBlock, 2));
    // These two blocks go into the file's own preload store, not into the read cache.
    QBPreloadCache::serve (*handle.getFile(), { 11, 12 });

    // The counter runs on over the cache's life, so the test compares differences.
    const auto loadedBefore = cache.getNumBlocksLoaded();
    cache.scheduleReadAhead (handle.getFile(), 5000, true);
    ASSERT_TRUE (waitForWorkers (cache));

    EXPECT_EQ (cache.getCachedBlocks (handle.getFileId()), (std::vector<juce::int64> { 9, 10, 13, 14, 15, 16 }));
    // The request covers eight blocks, 9 to 16; two are in the preload store, which leaves six to
    // load.
    EXPECT_EQ (cache.getNumBlocksLoaded() - loadedBefore, 6);

    cache.scheduleReadAhead (handle.getFile(), 5000, true);
    // The forward request is a repeat and loads nothing. The reverse one covers 2 to 9, and block
    // 9 is cached already.
    cache.scheduleReadAhead (handle.getFile(), 5000, false);
    ASSERT_TRUE (waitForWorkers (cache));

    // Only blocks 2 to 8 were new.
    EXPECT_EQ (cache.getNumBlocksLoaded() - loadedBefore, 6 + 7);
}

TEST_F (ReadCacheTest, ALookupCopiesCachedFramesAndStopsAtTheFirstMissingBlock)
{
    for (const auto numChannels : { 1, 2 })
    {
        auto& handle = open (writeSampleFile (scratch / ("lookup" + juce::String (numChannels) + ".wav"), Format::wav,
                                              40 * framesPerBlock, numChannels));
        // The test leaves the settings alone and relies on a read-ahead of eight blocks. With
        // sixteen, block 17 would be cached and the last case below would return 100 frames.
        cache.scheduleReadAhead (handle.getFile(), 5000, true);     // blocks 9 to 16
        ASSERT_TRUE (waitForWorkers (cache));

        struct Case { juce::int64 first; int numFrames; int expected; };

        // The first case returns nothing although block 9 is held, because its first frame lies in
        // block 8. The second takes 509 frames from block 9, 512 from block 10 and 479 from block
        // 11.
        const Case cases[] = {
            { 9 * framesPerBlock - 10,   100,  0 },       // block 8 missing
            { 9 * framesPerBlock + 3,    1500, 1500 },    // across three blocks
            { 16 * framesPerBlock + 500, 100,  12 },      // block 17 missing
        };

        // An offset other than zero shows that frames land where the caller asked and not at the
        // start of the buffer.
        constexpr int destStart = 5;

        for (const auto& c : cases)
        {
            juce::AudioBuffer<float> destination (2, destStart + 1500);
            destination.clear();
            const auto got = cache.read (handle.getUser(), destination, destStart, c.numFrames, c.first);
            ASSERT_EQ (got, c.expected) << numChannels << " channels, frame " << c.first;

            // A mono block fills both channels.
            for (int ch = 0; ch < 2; ++ch)
                for (int j = 0; j < got; ++j)
                    ASSERT_EQ (destination.getSample (ch, destStart + j), frameValue (c.first + j, std::min (ch, numChannels - 1)));
        }
    }
}

TEST_F (ReadCacheTest, TheCacheHoldsItsCapacityAndEvictsTheFirstInsertedFirst)
{
    const ScopedSetting buffers (QBSettings::getInstance().preloadCacheBuffers, 8);
    const ScopedSetting size (QBSettings::getInstance().readCacheSize, 128);
    cache.applyReadCacheSize();
    ASSERT_EQ (cache.getCapacity(), 32768);

    constexpr int capacity = 32768;
    // One block more than fits: blocks 0 to 32768, so that the last one forces an eviction.
    auto& handle = open (writeConstantFile (scratch / "long.wav", (capacity + 1) * framesPerBlock, 0.5f));
    const auto fileId = handle.getFileId();

    // One worker loads the requests in order: blocks 0 to 32767, eight at a time.
    for (int first = 0; first < capacity; first += 8)
    {
        cache.scheduleReadAhead (handle.getFile(), first * framesPerBlock, true);

        // Pausing after every 512 requests keeps the queue from running full; a dropped request
        // would leave a gap of eight blocks and spoil the count below.
        if (first % 4096 == 0)
            ASSERT_TRUE (waitForWorkers (cache));
    }

    ASSERT_TRUE (waitForWorkers (cache));
    EXPECT_EQ (cache.getNumCachedBlocks(), capacity);

    // Block 0 was read a moment ago, but it was inserted first.
    juce::AudioBuffer<float> destination (1, 16);
    // With eviction by last use, this read would save block 0 and block 1 would go instead.
    EXPECT_EQ (cache.read (handle.getUser(), destination, 0, 16, 0), 16);

    // The request starts at the file's last block, so it adds exactly one.
    cache.scheduleReadAhead (handle.getFile(), capacity * framesPerBlock, true);
    ASSERT_TRUE (waitForWorkers (cache));

    auto cached = cache.getCachedBlocks (fileId);
    EXPECT_EQ (cached.size(), (size_t) capacity);
    // Block 0 made room for block 32768.
    EXPECT_EQ (cached.front(), 1);
    EXPECT_EQ (cached.back(), capacity);

    // A smaller size takes effect at the next insertion, which keeps the newest blocks.
    const ScopedSetting smaller (QBSettings::getInstance().readCacheSize, 32);
    cache.applyReadCacheSize();
    EXPECT_EQ (cache.getCapacity(), 8192);
    // Applying the smaller size evicts nothing by itself, so the cache is above its capacity for
    // now.
    EXPECT_EQ (cache.getNumCachedBlocks(), capacity);

    // Blocks 1 to 7 of this request are still held when it is made, so they are not read.
    // Inserting block 0 then evicts them with the other old blocks.
    cache.scheduleReadAhead (handle.getFile(), 0, true);    // block 0 is new again
    ASSERT_TRUE (waitForWorkers (cache));
    cached = cache.getCachedBlocks (fileId);
    ASSERT_EQ (cached.size(), 8192u);
    EXPECT_EQ (cached.front(), 0);
    // Block 0 plus the 8191 newest others, 24578 to 32768, make 8192.
    EXPECT_EQ (cached[1], capacity - 8190);

    // Taking the file out is immediate.
    const auto removed = cache.removeFile (fileId);
    EXPECT_EQ (removed.size(), 8192u);
    EXPECT_EQ (cache.getNumCachedBlocks(), 0);
}

TEST_F (ReadCacheTest, QueueingNeverAllocatesAndAFullQueueDropsNewRequests)
{
    const ScopedSetting buffers (QBSettings::getInstance().preloadCacheBuffers, 8);
    cache.applyPreloadCacheBuffers();

    constexpr int numBlocks = 12000;
    auto& handle = open (writeConstantFile (scratch / "long.wav", numBlocks * framesPerBlock, 0.5f));

    // Every request asks for a new block: one worker cannot keep up with a loop that only queues.
    size_t allocations = 0;

    {
        const ScopedAllocationCounter counter;

        // Each start is one block further on, so a request shares seven of its eight blocks with
        // the one before.
        for (int first = 0; first < 10000; ++first)
            cache.scheduleReadAhead (handle.getFile(), first * framesPerBlock, true);

        // The count is taken while the counter is still in scope and checked after it, which keeps
        // the test framework's own allocations out.
        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0u);
    // This depends on queueing being much faster than reading, hence the long run of requests.
    EXPECT_GT (cache.getNumDroppedRequests(), 0);
    ASSERT_TRUE (waitForWorkers (cache));

    // The queue goes on serving after it has run full and wrapped around.
    const auto tail = numBlocks - 8;
    cache.scheduleReadAhead (handle.getFile(), tail * framesPerBlock, true);
    ASSERT_TRUE (waitForWorkers (cache));

    const auto cached = cache.getCachedBlocks (handle.getFileId());
    ASSERT_GE (cached.size(), 8u);
    EXPECT_EQ (cached.back(), numBlocks - 1);
    EXPECT_EQ (cached[cached.size() - 8], tail);
}

//==============================================================================
TEST (QBReadCache, ReconfigureStopsWorkersFromTheLastDownAndStartsThemInIndexOrder)
{
    const ScopedSetting threads (QBSettings::getInstance().readCacheThreads, 4);
    QBPreloadCache preload ([] { return 0u; }, false);
    QBReadCache cache (preload);
    ASSERT_EQ (cache.getNumWorkerThreads(), 4);

    std::vector<std::pair<int, bool>> changes;
    // Set after construction, so the four workers started by the constructor are not in the list.
    cache.onWorkerChange = [&] (int index, bool started) { changes.emplace_back (index, started); };

    QBSettings::getInstance().readCacheThreads = 1;
    cache.reconfigure();
    // The list is compared with no wait, so the changes have to be reported by the time
    // reconfigure returns. Worker 0 stays throughout.
    EXPECT_EQ (changes, (std::vector<std::pair<int, bool>> { { 3, false }, { 2, false }, { 1, false } }));
    EXPECT_EQ (cache.getNumWorkerThreads(), 1);

    changes.clear();
    QBSettings::getInstance().readCacheThreads = 4;
    cache.reconfigure();
    EXPECT_EQ (changes, (std::vector<std::pair<int, bool>> { { 1, true }, { 2, true }, { 3, true } }));
    EXPECT_TRUE (cache.areWorkersRunning());

    // A value the panel never offers stays within the workers' readers.
    changes.clear();
    QBSettings::getInstance().readCacheThreads = 12;
    // Four workers already run and 12 is cut to 4, so this call reports nothing; the three stops
    // below all come from the setting of 0, which leaves one worker.
    cache.reconfigure();
    QBSettings::getInstance().readCacheThreads = 0;
    cache.reconfigure();
    EXPECT_EQ (changes, (std::vector<std::pair<int, bool>> { { 3, false }, { 2, false }, { 1, false } }));
}

TEST_F (ReadCacheTest, EveryWorkerLoadsWithItsOwnReader)
{
    const ScopedSetting threads (QBSettings::getInstance().readCacheThreads, 4);
    cache.reconfigure();
    ASSERT_EQ (cache.getNumWorkerThreads(), 4);

    // Decoding FLAC depends on the state of the reader, so a reader shared between threads could
    // give wrong frames.
    auto& handle = open (writeSampleFile (scratch / "a.wav", Format::flac, 400 * framesPerBlock, 2));

    // Fifty requests of eight blocks, none overlapping, give the four workers separate parts of
    // one file.
    for (int first = 0; first < 400; first += 8)
        cache.scheduleReadAhead (handle.getFile(), first * framesPerBlock, true);

    ASSERT_TRUE (waitForWorkers (cache));
    // The workers may finish in any order; the list is sorted by block, so it can be compared
    // directly.
    ASSERT_EQ (cache.getCachedBlocks (handle.getFileId()), range (0, 399));

    juce::AudioBuffer<float> destination (2, 400 * framesPerBlock);
    ASSERT_EQ (cache.read (handle.getUser(), destination, 0, destination.getNumSamples(), 0), destination.getNumSamples());
    // Checking all 204800 frames catches blocks with the wrong content, which the list of indices
    // cannot show.
    expectFrames (destination, destination.getNumSamples(), 2, [] (int j) { return (juce::int64) j; });
}

//==============================================================================
TEST_F (ReadCacheTest, BlocksOfAFileGivenBackAreNeverServedForTheFileOpenedAgainInItsPlace)
{
    const auto path = scratch / "a.wav";
    writeConstantFile (path, 20 * framesPerBlock, 0.25f, 16);

    // The handle is opened through the pool here because the test releases it itself halfway
    // through.
    handles.push_back (fixture.pool.getOrCreate (QBSampleLocation::fromFile (path), 0));
    ASSERT_NE (handles.back(), nullptr);
    const auto fileId = handles.back()->getFileId();

    // Blocks cached while the file is open leave with its last user at once.
    cache.scheduleReadAhead (handles.back()->getFile(), 0, true);
    ASSERT_TRUE (waitForWorkers (cache));
    EXPECT_EQ (cache.getCachedBlocks (fileId), range (0, 7));

    // A read-ahead still queued for it (here: made after the release, as if a worker took it
    // late) loads from the old file but must not put its blocks back.
    auto stale = handles.back()->getFile();
    fixture.pool.release (std::move (handles.back()));
    EXPECT_TRUE (cache.getCachedBlocks (fileId).empty());

    const auto loadedBefore = cache.getNumBlocksLoaded();
    cache.scheduleReadAhead (stale, 8 * framesPerBlock, true);
    ASSERT_TRUE (waitForWorkers (cache));
    // The count rises by eight, so the worker did read the blocks, and the empty list below shows
    // that it then threw them away.
    EXPECT_EQ (cache.getNumBlocksLoaded() - loadedBefore, 8);
    EXPECT_TRUE (cache.getCachedBlocks (fileId).empty());

    // Another sample now lives at the path: every frame must come from it. (The resource that
    // holds the old file open goes once nothing uses it.)
    stale.reset();
    fixture.pool.purgeUnusedResources();
    writeConstantFile (path, 20 * framesPerBlock, -0.5f, 16);
    auto& reopened = open (path);
    // The id comes from the path, so both files share it, and a leftover block of the first would
    // be found under the second's id.
    ASSERT_EQ (reopened.getFileId(), fileId);

    // All 20 blocks are read, including 0 to 15, which were loaded from the old file; a leftover
    // would show as 0.25.
    juce::AudioBuffer<float> destination (2, 20 * framesPerBlock);
    reopened.read (destination, destination.getNumSamples(), 0, true);

    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < destination.getNumSamples(); ++j)
            ASSERT_EQ (destination.getSample (ch, j), -0.5f) << "frame " << j;
}

TEST_F (ReadCacheTest, RequestsMadeWhileAWakeBatchIsOpenWakeTheWorkersOnceWhenItCloses)
{
    const ScopedSetting buffers (QBSettings::getInstance().preloadCacheBuffers, 8);
    cache.applyPreloadCacheBuffers();
    auto& handle = open (writeSampleFile (scratch / "a.wav", Format::wav, 200 * framesPerBlock, 1));

    // Outside a batch every request wakes the workers (a system call each).
    auto wakeUps = cache.getNumWakeUps();
    cache.scheduleReadAhead (handle.getFile(), 0, true);
    cache.scheduleReadAhead (handle.getFile(), 8 * framesPerBlock, true);
    EXPECT_EQ (cache.getNumWakeUps() - wakeUps, 2);
    // The workers must be idle before the next count, so that the batch starts from an empty
    // queue.
    ASSERT_TRUE (waitForWorkers (cache));

    // Inside nested batches none does, until the outer one closes; a batch without requests
    // wakes nobody.
    wakeUps = cache.getNumWakeUps();

    {
        const QBReadCache::WakeBatch block (cache);

        {
            const QBReadCache::WakeBatch inner (cache);

            // Eighteen requests cover blocks 16 to 159; with the two made before the batch, that
            // makes 0 to 159.
            for (int i = 2; i < 20; ++i)
                cache.scheduleReadAhead (handle.getFile(), i * 8 * framesPerBlock, true);
        }

        // The inner batch has closed by now, and its requests are still waiting for the outer one.
        EXPECT_EQ (cache.getNumWakeUps(), wakeUps);
    }

    // A single wake-up has to be enough for all eighteen requests, since a woken worker goes on
    // until the queue is empty.
    EXPECT_EQ (cache.getNumWakeUps() - wakeUps, 1);
    ASSERT_TRUE (waitForWorkers (cache));
    EXPECT_EQ (cache.getCachedBlocks (handle.getFileId()), range (0, 159)) << "every request was served";

    {
        const QBReadCache::WakeBatch idle (cache);
    }

    EXPECT_EQ (cache.getNumWakeUps() - wakeUps, 1);
}
