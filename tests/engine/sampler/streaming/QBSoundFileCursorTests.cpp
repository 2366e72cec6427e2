// QBSoundFileCursor: what a voice's read head reads through it is what QBSoundFile::read gives,
// frame for frame; the caches are asked once per block, and read-ahead follows the head's own
// block.

#include "engine/sampler/streaming/QBSoundFileCursor.h"

#include "engine/sampler/streaming/StreamingTestSupport.h"
#include "support/AllocationCounter.h"

using namespace streamingtest;

namespace
{
constexpr int framesPerBlock = QBSoundFile::framesPerBlock;

struct Request
{
    int numFrames;
    juce::uint64 position;
    bool forward;
};

using CursorTest = PoolTest;
} // namespace

TEST_F (CursorTest, ReadsGiveWhatTheReadPathGives)
{
    // Four blocks and a part: the last block ends inside the file's last 512 frames.
    constexpr int length = 4 * framesPerBlock + 100;

    // In turn: within a block, across a boundary, the partial last block, wholly and partly
    // outside, nothing, backwards through blocks, the reversed file's end, a jump back.
    const Request requests[] {
        { 40, 0, true }, { 40, 40, true }, { 100, 480, true }, { 300, 1800, true }, { 100, 2048, true },
        { 10, (juce::uint64) length, true }, { 50, (juce::uint64) length - 20, true }, { 0, 700, true },
        { 64, 0, false }, { 64, 64, false }, { 700, 200, false }, { 1, (juce::uint64) length - 1, false },
        { 32, 10, true }, { 512, 512, true }, { 33, (juce::uint64) length - 33, true },
    };

    for (const auto numChannels : { 1, 2 })
    {
        SCOPED_TRACE (juce::String (numChannels) + " channel file");
        auto& handle = open (writeSampleFile (scratch / ("f" + juce::String (numChannels) + ".wav"), Format::wav, length, numChannels));

        // Block 1 preloaded, others read ahead or from the disk.
        QBPreloadCache::serve (*handle.getFile(), { 1 });
        QBSoundFileCursor cursor;

        for (const auto& r : requests)
        {
            SCOPED_TRACE ("request of " + juce::String (r.numFrames) + " at " + juce::String ((juce::int64) r.position)
                          + (r.forward ? " forward" : " reversed"));
            juce::AudioBuffer<float> expected (2, 800), actual (2, 800);
            expected.clear();
            actual.clear();
            actual.setNotClear();

            handle.read (expected, r.numFrames, r.position, r.forward);
            cursor.read (handle, actual, r.numFrames, r.position, r.forward);

            for (int ch = 0; ch < 2; ++ch)
                for (int j = 0; j < r.numFrames; ++j)
                    ASSERT_EQ (actual.getSample (ch, j), expected.getSample (ch, j)) << "channel " << ch << ", frame " << j;
        }
    }
}

TEST_F (CursorTest, ABlockIsTakenFromTheCachesOnceForAllTheReadsInsideIt)
{
    auto& handle = open (writeSampleFile (scratch / "a.wav", Format::wav, 40 * framesPerBlock, 2));
    auto& file = *handle.getFile();
    QBSoundFileCursor cursor;
    juce::AudioBuffer<float> destination (2, 64);

    // Sixteen reads of 32 frames in block 3, which no cache holds: one read of the file, and
    // no lock taken or memory asked for after it.
    cursor.read (handle, destination, 32, 3 * framesPerBlock, true);
    EXPECT_EQ (file.numDirectReads.load(), 1u);

    {
        const ScopedAllocationCounter counter;

        for (int i = 1; i < 16; ++i)
        {
            cursor.read (handle, destination, 32, (juce::uint64) (3 * framesPerBlock + 32 * i), true);
            expectFrames (destination, 32, 2, [&] (int j) { return 3 * framesPerBlock + 32 * i + j; });
        }

        EXPECT_EQ (counter.count(), 0u);
    }

    EXPECT_EQ (file.numDirectReads.load(), 1u);

    // A new note forgets the block: the same position is taken from the caches again, here
    // the preload store.
    QBPreloadCache::serve (file, { 3 });
    cursor.reset();
    cursor.read (handle, destination, 32, 3 * framesPerBlock, true);
    expectFrames (destination, 32, 2, [&] (int j) { return 3 * framesPerBlock + j; });
    EXPECT_EQ (file.numDirectReads.load(), 1u);
}

TEST_F (CursorTest, ReadAheadIsScheduledWhenTheHeadsOwnBlockChanges)
{
    // Two voices of one sound read in turn at different places. Through the sound's shared
    // mark each read would queue read-ahead again; through their cursors each head queues it
    // once per block it enters.
    const ScopedSetting buffers (QBSettings::getInstance().preloadCacheBuffers, 8);
    fixture.readCache.applyPreloadCacheBuffers();
    auto& handle = open (writeSampleFile (scratch / "a.wav", Format::wav, 100 * framesPerBlock, 1));
    juce::AudioBuffer<float> destination (1, 64);

    const auto requestsOf = [&] (auto&& readAt)
    {
        const auto before = fixture.readCache.getNumWakeUps();     // outside a batch, one per request

        for (int i = 0; i < 16; ++i)
        {
            readAt (0, 10 * framesPerBlock + 64 * i);               // blocks 10 and 11
            readAt (1, 50 * framesPerBlock + 64 * i);               // blocks 50 and 51
        }

        return fixture.readCache.getNumWakeUps() - before;
    };

    QBSoundFileCursor cursors[2];
    EXPECT_EQ (requestsOf ([&] (int voice, int position) { cursors[voice].read (handle, destination, 64, (juce::uint64) position, true); }), 4);
    EXPECT_EQ (requestsOf ([&] (int, int position) { handle.read (destination, 64, (juce::uint64) position, true); }), 32);
}
