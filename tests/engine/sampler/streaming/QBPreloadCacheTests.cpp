// QBPreloadCache: the debounced request queue, serving requests into the files' stores, and the
// audio thread's lookup.

#include "engine/sampler/streaming/StreamingTestSupport.h"

#include <atomic>

using namespace streamingtest;

namespace
{
// Drives the preload cache through requests, manual passes and lookups, and checks which blocks
// end up in each file's preloadStore. The queue tests set the clock themselves: a request goes in
// at a chosen time, runOnce returns the milliseconds still to wait or 0 when it did some work, and
// the store is then inspected under its lock. Other tests call serve or fill the store by hand,
// and the last one lets the cache's real thread do the loading. The expected numbers rest on a
// block of 512 frames and a wait of 100 ms.
constexpr int framesPerBlock = QBSoundFile::framesPerBlock;

/** A pool whose preload cache runs on a clock the test sets and whose reader only moves when
    the test calls runOnce. */
struct ManualPreload
{
    ManualPreload()     { formats.registerBasicFormats(); }
    // The destructor body runs while every member is still alive, so the pool gives up its files
    // before the caches, the formats and the scratch folder go.
    ~ManualPreload()    { pool.clear(); }

    // The default length covers blocks 0 to 7. EXPECT_NE records a failed open without ending the
    // test.
    std::unique_ptr<QBSoundFileHandle> open (const juce::String& name, int numFrames = 8 * framesPerBlock, int numChannels = 2)
    {
        const auto file = writeSampleFile (scratch / name, Format::wav, numFrames, numChannels);
        auto handle = pool.getOrCreate (QBSampleLocation::fromFile (file), 0);
        EXPECT_NE (handle, nullptr);
        return handle;
    }

    void request (QBSoundFileHandle& handle, std::vector<juce::int64> blocks)
    {
        preloadCache.request (handle.getFile(), std::move (blocks));
    }

    // The order of these members matters: later ones hold references to earlier ones, and
    // destruction runs in reverse, so the pool goes first and the folder with the sample files
    // last.
    ScratchFolder scratch;
    // Must come before preloadCache, whose clock callback reads it through the captured this.
    std::atomic<juce::uint32> now { 1000 };
    juce::AudioFormatManager formats;
    QBPreloadCache preloadCache { [this] { return now.load(); }, false };
    QBReadCache readCache { preloadCache };
    QBSoundFilePool pool { formats, preloadCache, readCache };
};

std::vector<juce::int64> storedBlocks (const QBSoundFile& file)
{
    // The const_cast is needed because locking the store's mutex changes it; the blocks themselves
    // are only read.
    auto& store = const_cast<QBSoundFile&> (file).preloadStore;
    const std::lock_guard<std::mutex> guard (store.lock);

    std::vector<juce::int64> indices;

    // The indices come out in the container's own order, and the tests compare them with ascending
    // lists.
    for (auto& [index, block] : store.blocks)
        indices.push_back (index);

    return indices;
}

/** Expects the store's block to hold the file's frames of that block. */
void expectBlockFromFile (QBSoundFile& file, juce::int64 index)
{
    // The mutex is not recursive, so a caller must not hold the store's lock when it calls this
    // helper or storedBlocks.
    const std::lock_guard<std::mutex> guard (file.preloadStore.lock);
    const auto found = file.preloadStore.blocks.find (index);
    // A failed ASSERT leaves this helper only; the calling test carries on.
    ASSERT_NE (found, file.preloadStore.blocks.end()) << "block " << index;

    const auto& block = found->second;
    ASSERT_EQ (block.getNumSamples(), framesPerBlock);

    // Frame j of block index is frame index * 512 + j of the file, so block 2 starts at frame
    // 1024.
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int j = 0; j < framesPerBlock; ++j)
            ASSERT_EQ (block.getSample (ch, j), frameValue (index * framesPerBlock + j, ch)) << "block " << index << ", frame " << j;
}

juce::AudioBuffer<float> constantBlock (int numChannels, float value, int numFrames = framesPerBlock)
{
    juce::AudioBuffer<float> block (numChannels, numFrames);

    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), value, numFrames);

    return block;
}
} // namespace

//==============================================================================
TEST (QBPreloadCache, ARequestReplacedWithinTheWaitKeepsItsPlaceAndItsTime)
{
    ManualPreload f;
    auto handle = f.open ("a.wav");

    f.request (*handle, { 0, 1 });
    f.now = 1030;
    // This replaces the blocks instead of adding a second entry, so 0 and 1 are never loaded.
    f.request (*handle, { 2, 5 });

    EXPECT_EQ (f.preloadCache.getNumQueuedRequests(), 1);
    EXPECT_EQ (f.preloadCache.getQueuedBlocks (*handle->getFile()), (std::vector<juce::int64> { 2, 5 }));

    // The replacement does not restart the wait: loading starts 100 ms after the first request.
    f.now = 1099;
    // The first request came at 1000 and is due at 1100, which leaves 1 ms. Counting from the
    // replacement at 1030 would give 31.
    EXPECT_EQ (f.preloadCache.runOnce(), 1);
    EXPECT_TRUE (storedBlocks (*handle->getFile()).empty());

    f.now = 1100;
    // A return of 0 means a request was served and the next pass may follow at once.
    EXPECT_EQ (f.preloadCache.runOnce(), 0);
    EXPECT_EQ (storedBlocks (*handle->getFile()), (std::vector<juce::int64> { 2, 5 }));
    expectBlockFromFile (*handle->getFile(), 2);
    expectBlockFromFile (*handle->getFile(), 5);

    EXPECT_EQ (f.preloadCache.runOnce(), QBPreloadCache::idleWaitMs);
    f.pool.release (std::move (handle));
}

TEST (QBPreloadCache, ABurstOfRequestsLoadsNothingUntilItHasEndedThenOldestFirst)
{
    ManualPreload f;
    std::vector<std::unique_ptr<QBSoundFileHandle>> handles;

    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
    {
        handles.push_back (f.open (name));
        f.request (*handles.back(), { 0 });
        // The requests go in at 1000, 1060 and 1120, each less than 100 ms after the one before.
        f.now += 60;
    }

    // The last request came at 1120.
    f.now = 1160;
    // The first request is already 160 ms old here, yet nothing loads: the wait runs from the
    // newest one, so 1120 + 100 - 1160 = 60.
    EXPECT_EQ (f.preloadCache.runOnce(), 60);
    f.now = 1219;
    EXPECT_EQ (f.preloadCache.runOnce(), 1);

    for (auto& handle : handles)
        EXPECT_TRUE (storedBlocks (*handle->getFile()).empty());

    f.now = 1220;

    // One pass serves one file, in the order of the requests. Once the burst is over there is no
    // new wait between files, so the clock stays at 1220.
    for (size_t served = 1; served <= handles.size(); ++served)
    {
        EXPECT_EQ (f.preloadCache.runOnce(), 0);

        // After pass n the first n files hold one block each and the others none.
        for (size_t i = 0; i < handles.size(); ++i)
            EXPECT_EQ (storedBlocks (*handles[i]->getFile()).size(), i < served ? 1u : 0u) << "after " << served << ", file " << i;
    }

    for (auto& handle : handles)
        f.pool.release (std::move (handle));
}

TEST (QBPreloadCache, AFileReleasedWhileItsRequestWaitsIsNeverLoaded)
{
    ManualPreload f;
    auto kept = f.open ("kept.wav");
    auto released = f.open ("released.wav");

    kept->setPreloadRegions (0, 2000, 0, 0);
    released->setPreloadRegions (0, 2000, 0, 0);
    // The file to be released is queued first, so its entry would be the next one served if it
    // stayed in the queue.
    f.pool.requestPreload (released->getFile(), released->getFileId());
    f.pool.requestPreload (kept->getFile(), kept->getFileId());

    const std::weak_ptr<QBSoundFile> releasedFile = released->getFile();
    f.pool.release (std::move (released));

    // An expired pointer shows that the waiting request did not keep the file alive.
    EXPECT_TRUE (releasedFile.expired());
    EXPECT_EQ (f.preloadCache.getNumQueuedRequests(), 1);

    f.now = 5000;
    // A single pass reaches the kept file, so the released one left no empty entry to step over.
    EXPECT_EQ (f.preloadCache.runOnce(), 0);
    EXPECT_FALSE (storedBlocks (*kept->getFile()).empty());
    EXPECT_EQ (f.preloadCache.runOnce(), QBPreloadCache::idleWaitMs);

    f.pool.release (std::move (kept));
}

TEST (QBPreloadCache, TheWaitSurvivesTheClockWrapping)
{
    ManualPreload f;
    auto handle = f.open ("a.wav");

    // Across 2^32 the signed difference still counts.
    f.now = 0xfffffff0u;
    f.request (*handle, { 0 });
    f.now = 10;
    // From 0xfffffff0 to 10 the counter moves 16 + 10 = 26 ms, which leaves 74.
    EXPECT_EQ (f.preloadCache.runOnce(), 74);
    f.now = 84;
    EXPECT_EQ (f.preloadCache.runOnce(), 0);
    EXPECT_EQ (storedBlocks (*handle->getFile()).size(), 1u);

    // Across 2^31 the counter seems to run backwards: the wait starts again from there.
    f.now = 0x7ffffff0u;
    f.request (*handle, { 1 });
    f.now = 0x80000010u;
    // Read as signed numbers, 0x7ffffff0 is large and positive and 0x80000010 is negative. This
    // pass returns 0 but loads nothing; the 100 from the next pass shows the request still waiting
    // with its full time.
    EXPECT_EQ (f.preloadCache.runOnce(), 0);
    EXPECT_EQ (f.preloadCache.runOnce(), 100);
    f.now = 0x80000010u + 100;
    EXPECT_EQ (f.preloadCache.runOnce(), 0);
    EXPECT_EQ (storedBlocks (*handle->getFile()), (std::vector<juce::int64> { 1 }));

    f.pool.release (std::move (handle));
}

//==============================================================================
TEST (QBPreloadCache, ServingKeepsHeldBlocksWithoutReadingThemAndDropsTheRest)
{
    ManualPreload f;
    auto handle = f.open ("a.wav");
    auto& file = *handle->getFile();

    // Blocks that differ from the file show which were read again.
    {
        const std::lock_guard<std::mutex> guard (file.preloadStore.lock);
        file.preloadStore.blocks[3] = constantBlock (2, 0.25f);
        file.preloadStore.blocks[6] = constantBlock (2, 0.25f);
    }

    // Block 3 is held and wanted, 4 is missing and listed twice, and 6 is held but no longer
    // wanted.
    QBPreloadCache::serve (file, { 3, 4, 4 });

    EXPECT_EQ (storedBlocks (file), (std::vector<juce::int64> { 3, 4 }));
    {
        const std::lock_guard<std::mutex> guard (file.preloadStore.lock);
        // 0.25 is the planted value, so block 3 was kept and not read from the file.
        EXPECT_EQ (file.preloadStore.blocks[3].getSample (1, 100), 0.25f);
    }
    expectBlockFromFile (file, 4);

    // An empty list wants no blocks, so it empties the store.
    QBPreloadCache::serve (file, {});
    EXPECT_TRUE (storedBlocks (file).empty());

    f.pool.release (std::move (handle));
}

TEST (QBPreloadCache, ALookupStopsAtTheFirstBlockTheStoreLacks)
{
    ManualPreload f;

    for (const auto numChannels : { 1, 2 })
    {
        auto handle = f.open ("lookup" + juce::String (numChannels) + ".wav", 8 * framesPerBlock, numChannels);
        auto& file = *handle->getFile();
        // Leaving out blocks 0 and 3 gives the lookups a gap before the held blocks and one
        // between them.
        QBPreloadCache::serve (file, { 1, 2, 4 });

        struct Case { juce::int64 first; int numFrames; int expected; };

        // The third case starts at frame 612: 412 frames come from block 1 and 488 from block 2.
        // The fourth starts 500 frames into block 2, so 512 - 500 = 12 frames are left before the
        // gap.
        const Case cases[] = {
            { 0,                        1024, 0 },      // block 0 missing: nothing, although 1 is held
            { framesPerBlock + 100,     300,  300 },    // inside block 1
            { framesPerBlock + 100,     900,  900 },    // across blocks 1 and 2
            { 2 * framesPerBlock + 500, 600,  12 },     // block 3 missing: up to the end of block 2
            { 4 * framesPerBlock,       512,  512 },
        };

        for (const auto& c : cases)
        {
            // The destination is stereo for mono files too, and 0.75 marks the frames the lookup
            // has not written.
            auto destination = constantBlock (2, 0.75f, 1024);
            const auto got = f.preloadCache.read (handle->getUser(), destination, c.numFrames, c.first);
            EXPECT_EQ (got, c.expected) << numChannels << " channels, frame " << c.first;

            // A mono block fills both channels; frames past the copied ones are untouched.
            expectFrames (destination, got, numChannels, [&] (int j) { return c.first + j; });

            for (int j = got; j < c.numFrames; ++j)
                ASSERT_EQ (destination.getSample (1, j), 0.75f);
        }

        f.pool.release (std::move (handle));
    }
}

TEST (QBPreloadCache, AClearedBlockZeroesTheFramesItServes)
{
    ManualPreload f;
    auto handle = f.open ("a.wav");
    auto& file = *handle->getFile();

    {
        juce::AudioBuffer<float> silent (2, framesPerBlock);
        // clear also marks the buffer as cleared, and JUCE carries that mark over to a copy, so
        // the stored block has it too.
        silent.clear();
        const std::lock_guard<std::mutex> guard (file.preloadStore.lock);
        file.preloadStore.blocks[0] = silent;
    }

    auto destination = constantBlock (2, 0.75f);
    EXPECT_EQ (f.preloadCache.read (handle->getUser(), destination, 64, 10), 64);
    // Frame 63 is the last one asked for and must be overwritten with zero; frame 64 lies just
    // past it and keeps 0.75.
    EXPECT_EQ (destination.getSample (0, 63), 0.0f);
    EXPECT_EQ (destination.getSample (1, 64), 0.75f);

    f.pool.release (std::move (handle));
}

//==============================================================================
TEST (QBPreloadCache, ItsThreadRunsFromConstructionAndServesRequests)
{
    ScratchFolder scratch;
    PoolFixture f (true);
    EXPECT_EQ (f.preloadCache.getThreadName(), "Preload Cache Reader Thread");
    EXPECT_TRUE (f.preloadCache.isThreadRunning());

    const auto file = writeSampleFile (scratch / "a.wav", Format::wav, 20000, 2);
    auto handle = f.pool.getOrCreate (QBSampleLocation::fromFile (file), 0);
    ASSERT_NE (handle, nullptr);

    handle->setPreloadRegions (0, 19999, 0, 0);
    f.pool.requestPreload (handle->getFile(), handle->getFileId());

    // The wait ends as soon as the store is not empty, and the full list is compared right after,
    // so the blocks of one request have to appear together.
    ASSERT_TRUE (waitUntil ([&] { return ! storedBlocks (*handle->getFile()).empty(); }));
    // Frame 19999 lies in block 39 (39 * 512 = 19968), so the list holds eight blocks from the
    // start of the region and eight up to its end.
    EXPECT_EQ (storedBlocks (*handle->getFile()), (std::vector<juce::int64> { 0, 1, 2, 3, 4, 5, 6, 7, 32, 33, 34, 35, 36, 37, 38, 39 }));
    expectBlockFromFile (*handle->getFile(), 38);

    f.pool.release (std::move (handle));
}
