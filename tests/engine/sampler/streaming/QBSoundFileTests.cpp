// The sample read path: QBSoundFile::read through a pooled handle.

#include "core/qbr/ZipWriter.h"
#include "engine/sampler/streaming/StreamingTestSupport.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <thread>

using namespace streamingtest;

namespace
{
// The position tables below depend on this length: forward position 999 is the last frame, and a
// read is inside only while position plus count is at most 1000.
constexpr int fileLength = 1000;

struct QBSoundFileReads : public ::testing::Test
{
    // Writes the file anew on each call and may return null, so callers pass the result through
    // keep, which checks it and owns it until TearDown.
    std::unique_ptr<QBSoundFileHandle> open (Format format, int numChannels, int numFrames = fileLength)
    {
        // The name holds just the channel count and extension, so two calls in one test that
        // differ only in length write to the same path.
        const auto file = writeSampleFile (scratch / (juce::String ("sample") + juce::String (numChannels) + extensionOf (format)),
                                           format, numFrames, numChannels);
        return fixture.pool.getOrCreate (QBSampleLocation::fromFile (file), 0);
    }

    // Runs before the members are destroyed, and also after a failed ASSERT in the test body, so
    // handles go back while the pool still exists.
    void TearDown() override
    {
        for (auto& handle : handles)
            fixture.pool.release (std::move (handle));
    }

    // Takes ownership and returns a reference that survives later calls: when the vector grows it
    // moves the pointers, not the handles they own.
    QBSoundFileHandle& keep (std::unique_ptr<QBSoundFileHandle> handle)
    {
        EXPECT_NE (handle, nullptr);
        handles.push_back (std::move (handle));
        return *handles.back();
    }

    // Members are destroyed in reverse order, so the folder object outlives the pool that has
    // files open in it.
    ScratchFolder scratch;
    PoolFixture fixture;
    std::vector<std::unique_ptr<QBSoundFileHandle>> handles;
};

/** A stereo destination whose frames all hold a value no file frame has. */
juce::AudioBuffer<float> filledDestination (int numFrames)
{
    juce::AudioBuffer<float> destination (2, numFrames);

    // File values never exceed 10000/32768, about 0.31, in magnitude, so a remaining 0.75 marks a
    // frame the read did not write. Taking the write pointer also drops the buffer's cleared flag,
    // so a silent read cannot rely on it.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (destination.getWritePointer (ch), 0.75f, numFrames);

    return destination;
}
} // namespace

//==============================================================================
struct InsideRead
{
    Format format;
    int numChannels;
    int numFrames;
    // Counts in the playing direction: with forward false, position 0 is the file's last frame.
    juce::uint64 position;
    bool forward;
};

// Lets GoogleTest print a failing case readably. It is found by argument lookup, so it must stay
// in the same namespace as InsideRead.
void PrintTo (const InsideRead& c, std::ostream* os)
{
    *os << extensionOf (c.format) << ", " << c.numChannels << " channels, n " << c.numFrames << ", p " << c.position
        << (c.forward ? ", forward" : ", reverse");
}

class QBSoundFileInsideReads : public QBSoundFileReads, public ::testing::WithParamInterface<InsideRead> {};

TEST_P (QBSoundFileInsideReads, FrameJHoldsFileFramePPlusJForwardsAndNMinusOneMinusPPlusJInReverse)
{
    const auto c = GetParam();
    auto& handle = keep (open (c.format, c.numChannels));
    // The reverse formula below counts back from fileLength, so a handle reporting another length
    // would make every reverse comparison meaningless.
    ASSERT_EQ (handle.getLengthInFrames(), fileLength);

    auto destination = filledDestination (c.numFrames);
    handle.read (destination, c.numFrames, c.position, c.forward);

    const auto p = (juce::int64) c.position;
    expectFrames (destination, c.numFrames, c.numChannels, [&] (int j)
    {
        // For n 300 at p 700 in reverse, j 0 expects frame 999 - 700 = 299 and j 299 expects frame
        // 0.
        return c.forward ? p + j : fileLength - 1 - (p + j);
    });
}

// Each row must keep position + numFrames within 1000, because a request that crosses the end is
// silent as a whole and belongs in the outside table.
INSTANTIATE_TEST_SUITE_P (Table, QBSoundFileInsideReads, ::testing::Values (
    // Reverse from the end: frames 999 down to 990.
    InsideRead { Format::wav,  2, 10,   0,   false },
    InsideRead { Format::aiff, 2, 10,   0,   false },
    InsideRead { Format::flac, 2, 10,   0,   false },
    InsideRead { Format::wav,  2, 10,   0,   true },
    InsideRead { Format::wav,  2, 300,  700, true },     // up to the last frame
    InsideRead { Format::wav,  2, 300,  700, false },    // down to the first frame
    InsideRead { Format::flac, 2, 1000, 0,   true },     // the whole file
    InsideRead { Format::aiff, 2, 513,  300, true },     // across a block boundary
    // A mono file fills both channels.
    InsideRead { Format::wav,  1, 64,   100, true },
    InsideRead { Format::aiff, 1, 64,   100, false },
    InsideRead { Format::flac, 1, 64,   900, true }));

//==============================================================================
struct OutsideRead
{
    int numFrames;
    // Unsigned 64-bit so that the table can hold the largest value, where adding 10 frames wraps
    // round to 9 and a plain end check would take the request as inside.
    juce::uint64 position;
    bool forward;
};

void PrintTo (const OutsideRead& c, std::ostream* os)
{
    *os << "n " << c.numFrames << ", p " << c.position << (c.forward ? ", forward" : ", reverse");
}

class QBSoundFileOutsideReads : public QBSoundFileReads, public ::testing::WithParamInterface<OutsideRead> {};

// A request for 10 frames at 995 ends at 1005, so even frames 995 to 999, which the file does
// hold, must come out as zero.
TEST_P (QBSoundFileOutsideReads, AreSilentAsAWholeAndScheduleNoReadAhead)
{
    const auto c = GetParam();
    auto& handle = keep (open (Format::wav, 2));

    constexpr int destinationLength = 64;
    auto destination = filledDestination (destinationLength);
    handle.read (destination, c.numFrames, c.position, c.forward);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int j = 0; j < c.numFrames; ++j)
            ASSERT_EQ (destination.getSample (ch, j), 0.0f) << "frame " << j;

        // Silence must stop at the requested count; the rest of the destination belongs to the
        // caller and keeps its fill value.
        for (int j = c.numFrames; j < destinationLength; ++j)
            ASSERT_EQ (destination.getSample (ch, j), 0.75f) << "frame " << j;
    }

    // The flag speaks for the whole buffer, so it may be set only when all 64 frames were
    // silenced. After a 10-frame request the other 54 still hold 0.75.
    EXPECT_EQ (destination.hasBeenCleared(), c.numFrames == destinationLength);
    // The mark of a handle that has not yet scheduled any read-ahead is -1, and an outside request
    // must not move it.
    EXPECT_EQ (handle.getUser().lastReadAheadBlock, -1);
}

INSTANTIATE_TEST_SUITE_P (Table, QBSoundFileOutsideReads, ::testing::Values (
    OutsideRead { 10, 995, true },                     // partly inside
    OutsideRead { 10, 995, false },
    OutsideRead { 1,  1000, true },
    OutsideRead { 64, 980, true },
    OutsideRead { 64, 2000, false },
    OutsideRead { 10, std::numeric_limits<juce::uint64>::max(), true },
    OutsideRead { 10, std::numeric_limits<juce::uint64>::max(), false }));

TEST_F (QBSoundFileReads, AnOutsideReadLeavesADestinationFlaggedAsClearedUntouched)
{
    auto& handle = keep (open (Format::wav, 2));

    std::vector<float> left (16), right (16);
    float* channels[] = { left.data(), right.data() };
    // This buffer refers to the two vectors instead of owning memory, which lets the test change
    // samples without going through the buffer.
    juce::AudioBuffer<float> destination (channels, 2, 16);
    destination.clear();

    // Writing behind the buffer's back keeps its flag: the read must trust the flag.
    std::fill (left.begin(), left.end(), 0.5f);
    handle.read (destination, 16, 5000, true);

    EXPECT_TRUE (destination.hasBeenCleared());
    EXPECT_EQ (left[0], 0.5f);
}

TEST_F (QBSoundFileReads, ReadAheadIsScheduledWhenTheRequestEntersAnotherBlock)
{
    auto& handle = keep (open (Format::wav, 2));
    auto destination = filledDestination (100);

    struct Step { int numFrames; juce::uint64 position; bool forward; juce::int64 expectedMark; };

    // The steps share one handle, so their order matters: each mark is also what the next step
    // starts from. In the sixth step, reverse position 600 reads file frames 399 down to 300,
    // which lie in block 0, yet the mark is 1.
    const Step steps[] = {
        { 0,   600,  true,  1 },      // nothing read, the block is still marked
        { 100, 0,    true,  0 },
        { 100, 100,  true,  0 },
        { 100, 600,  true,  1 },
        { 50,  5000, true,  1 },      // outside: the mark stays
        { 100, 600,  false, 1 },      // the mark is the block of the position, whatever the direction
        { 10,  0,    false, 0 },
    };

    for (const auto& step : steps)
    {
        handle.read (destination, step.numFrames, step.position, step.forward);
        EXPECT_EQ (handle.getUser().lastReadAheadBlock, step.expectedMark) << "position " << step.position;
    }
}

TEST_F (QBSoundFileReads, PreloadedBlocksAreServedFirstAndTheFileContinuesAfterThem)
{
    for (const auto numChannels : { 1, 2 })
    {
        // 2000 frames make the file reach beyond block 1, so there is something to continue with
        // after the preloaded part.
        auto& handle = keep (open (Format::wav, numChannels, 2000));
        auto& store = handle.getFile()->preloadStore;

        // A block that differs from the file shows which stage supplied each frame.
        juce::AudioBuffer<float> block (numChannels, QBSoundFile::framesPerBlock);

        // In a 2000-frame file values stay within 2000/32768, about 0.06, so 0.25 can only have
        // come from the store. The opposite sign on the second channel shows up swapped channels.
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), ch == 0 ? 0.25f : -0.25f, block.getNumSamples());

        {
            // The scope releases the store's lock before the read below, so this thread does not
            // hold it while reading.
            const std::lock_guard<std::mutex> guard (store.lock);
            store.blocks[1] = block;
        }

        // The range must start in block 1 and end in block 2, and the later read at 500 must start
        // in block 0. Both hold only while framesPerBlock is between 501 and 549.
        constexpr int first = 1000;
        constexpr int numFrames = 100;
        auto destination = filledDestination (numFrames);
        handle.read (destination, numFrames, first, true);

        for (int ch = 0; ch < 2; ++ch)
        {
            // A mono file has just channel 0, so both destination channels are expected to hold
            // its values.
            const auto fileChannel = std::min (ch, numChannels - 1);

            for (int j = 0; j < numFrames; ++j)
            {
                const auto frame = first + j;
                const auto expected = frame < 2 * QBSoundFile::framesPerBlock ? (fileChannel == 0 ? 0.25f : -0.25f)
                                                                              : frameValue (frame, fileChannel);
                ASSERT_EQ (destination.getSample (ch, j), expected) << numChannels << " channels, frame " << frame;
            }
        }

        // A request starting in a block the store lacks goes to the file, even across a held block.
        handle.read (destination, numFrames, 500, true);
        expectFrames (destination, numFrames, numChannels, [] (int j) { return (juce::int64) 500 + j; });
    }
}

//==============================================================================
class QBSoundFileSteadyReads : public QBSoundFileReads, public ::testing::WithParamInterface<Format> {};

TEST_P (QBSoundFileSteadyReads, AllocateNothing)
{
    constexpr int numFrames = 20000;
    auto& handle = keep (open (GetParam(), 2, numFrames));

    constexpr int blockSize = 64;
    juce::AudioBuffer<float> destination (2, blockSize);

    // The first reads may set up decoder state; playback afterwards must not allocate.
    handle.read (destination, blockSize, 0, true);
    // Both directions are warmed up because both are measured below.
    handle.read (destination, blockSize, 0, false);

    size_t allocations = 0;

    {
        // The counter's scope holds nothing but reads; the assertion comes after it, so the test
        // framework's own allocations are not counted.
        const ScopedAllocationCounter counter;

        // Stops at the last whole block, at position 19904, because a further 64 frames would
        // cross the end and test silence instead of decoding.
        for (juce::uint64 p = 0; p + blockSize <= (juce::uint64) numFrames; p += blockSize)
        {
            handle.read (destination, blockSize, p, true);
            handle.read (destination, blockSize, p, false);
        }

        handle.read (destination, blockSize, numFrames, true);   // and silence past the end

        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0u);
}

INSTANTIATE_TEST_SUITE_P (Formats, QBSoundFileSteadyReads, ::testing::Values (Format::wav, Format::aiff, Format::flac));

//==============================================================================
TEST_F (QBSoundFileReads, ThreadsReadingOneArchiveAtOnceEachGetTheirOwnFrames)
{
    // Two samples of one archive share its handle for the shared readers, and two users of
    // one sample share that sample's reader: every read must still see only its own frames.
    constexpr int numFrames = 8000;
    // Frame values repeat after 10000 frames, so with 8000 every frame has its own value and a
    // read from the wrong place cannot match by chance.
    const auto wav = sampleFileBytes (Format::wav, numFrames, 2);
    const auto aiff = sampleFileBytes (Format::aiff, numFrames, 1);
    const auto archive = scratch / "samples.qvsample";

    qbr::ZipWriter writer;
    // Each call makes a new stream with its own copy of the bytes, so a stream depends neither on
    // the lambda nor on an earlier stream's position.
    writer.addEntry ([wav] { return std::make_unique<juce::MemoryInputStream> (wav, true); }, 0, "a.wav", 0);
    writer.addEntry ([aiff] { return std::make_unique<juce::MemoryInputStream> (aiff, true); }, 0, "b.aiff", 0);
    ASSERT_TRUE (writer.writeTo (archive));

    auto& a1 = keep (fixture.pool.getOrCreate (QBSampleLocation::inArchive (archive, "a.wav"), 0));
    auto& a2 = keep (fixture.pool.getOrCreate (QBSampleLocation::inArchive (archive, "a.wav"), 1));
    auto& b = keep (fixture.pool.getOrCreate (QBSampleLocation::inArchive (archive, "b.aiff"), 2));

    std::atomic<int> wrongFrames { 0 };

    // Every thread has its own random generator and destination, so the sharing under test lies
    // behind the handles. Seeds fix the requests, but not how the threads interleave.
    const auto play = [&] (QBSoundFileHandle& handle, int fileChannels, bool forward, int seed)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> destination (2, 128);

        for (int i = 0; i < 400; ++i)
        {
            const auto n = 1 + random.nextInt (128);
            // nextInt excludes its bound, so p + n is at most 7999 and no request is silenced for
            // crossing the end. With n 128, p reaches at most 7871.
            const auto p = (juce::int64) random.nextInt (numFrames - n);
            handle.read (destination, n, (juce::uint64) p, forward);

            for (int ch = 0; ch < 2; ++ch)
                for (int j = 0; j < n; ++j)
                    if (destination.getSample (ch, j) != frameValue (forward ? p + j : numFrames - 1 - (p + j), std::min (ch, fileChannels - 1)))
                        ++wrongFrames;
        }
    };

    // The first two threads read the same sample in opposite directions, pulling any shared reader
    // state to different places, while the third reads the archive's other entry.
    std::thread t1 ([&] { play (a1, 2, true, 1); });
    std::thread t2 ([&] { play (a2, 2, false, 2); });
    std::thread t3 ([&] { play (b, 1, true, 3); });
    // All threads must end before the count is checked and before TearDown releases the handles
    // they use; they also refer to locals of this test.
    t1.join();
    t2.join();
    t3.join();

    EXPECT_EQ (wrongFrames.load(), 0);
}
