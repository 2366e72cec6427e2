// QBSoundFilePool and QBSoundFileHandle: sharing files, giving them back, preload regions,
// thumbnail readers and the samples that cannot be opened.

#include "core/QBSettings.h"
#include "engine/sampler/streaming/StreamingTestSupport.h"

using namespace streamingtest;

namespace
{
/** Sets "preloadCacheBuffers" for the test and puts the old value back. */
struct ScopedPreloadBuffers
{
    // The exchange stores the new value and hands back the old one in a single step, so nothing
    // can change the setting between saving and replacing it.
    explicit ScopedPreloadBuffers (int value) : previous (QBSettings::getInstance().preloadCacheBuffers.exchange (value)) {}
    // Running in the destructor, this also restores the setting when a failed ASSERT returns from
    // the test early, so later tests in the same process don't inherit the value.
    ~ScopedPreloadBuffers() { QBSettings::getInstance().preloadCacheBuffers = previous; }
    const int previous;
};

// Lists consecutive block numbers with both ends included: range (188, 195) gives eight blocks. If
// first is greater than last the list is empty.
std::vector<juce::int64> range (juce::int64 first, juce::int64 last)
{
    std::vector<juce::int64> blocks;

    for (auto b = first; b <= last; ++b)
        blocks.push_back (b);

    return blocks;
}

// The first list is taken by value, so the caller's copy stays as it was. Order and duplicates are
// kept, which matters because the tests compare whole vectors.
std::vector<juce::int64> concat (std::vector<juce::int64> a, const std::vector<juce::int64>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace

//==============================================================================
TEST (QBSoundFilePool, TwoSoundsOnOnePathShareOneFileWithAUserEach)
{
    // Locals are destroyed in reverse order, so the pool fixture goes before the folder that holds
    // the files it opened. The other tests here declare them in the same order.
    ScratchFolder scratch;
    PoolFixture f;
    const auto file = writeSampleFile (scratch / "shared.wav", Format::wav, 3000, 2);

    auto first = f.pool.getOrCreate (QBSampleLocation::fromFile (file), 0);
    // The same path, written with the other separator, is the same sample.
    auto second = f.pool.getOrCreate (QBSampleLocation::fromPath (file.getFullPathName().replaceCharacter ('/', '\\')), 2);

    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    // Both handles must point at one file object but have separate user records; the layer index,
    // too, belongs to the handle and not to the shared file.
    EXPECT_EQ (first->getFile(), second->getFile());
    EXPECT_NE (&first->getUser(), &second->getUser());
    EXPECT_EQ (f.pool.getNumUsers (first->getFileId()), 2);
    EXPECT_EQ (f.pool.getNumResources(), 1);
    EXPECT_EQ (second->getLayerIndex(), 2);

    // Each user keeps its own read-ahead mark.
    juce::AudioBuffer<float> destination (2, 16);
    // With 512 frames to a block, frames 2000 to 2015 all lie in block 3 (1536 to 2047), so only
    // the reading handle's mark moves to 3. The other still has -1, the value of a user that has
    // not read yet.
    first->read (destination, 16, 2000, true);
    EXPECT_EQ (first->getUser().lastReadAheadBlock, 2000 >> QBSoundFile::blockShift);
    EXPECT_EQ (second->getUser().lastReadAheadBlock, -1);

    f.pool.release (std::move (first));
    f.pool.release (std::move (second));
}

TEST (QBSoundFilePool, ReleasingOneUserShrinksThePreloadAndTheLastDropsTheFilesQueuedWork)
{
    const ScopedPreloadBuffers eight (8);
    ScratchFolder scratch;
    PoolFixture f;
    const auto location = QBSampleLocation::fromFile (writeSampleFile (scratch / "a.wav", Format::wav, 100001, 1));

    auto first = f.pool.getOrCreate (location, 0);
    auto second = f.pool.getOrCreate (location, 1);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // The first user wants blocks spread over the whole file, the second only blocks 0 to 2. The
    // two lists overlap at the start of the file, so releasing the first must not take away blocks
    // the second still needs.
    first->setPreloadRegions (0, 100000, 40000, 80000);
    second->setPreloadRegions (0, 1535, 0, 1535);
    f.pool.requestPreload (first->getFile(), first->getFileId());

    // A weak pointer lets the test watch the file without keeping it alive; a shared pointer held
    // here would make the expired() check at the end fail. The block lists are copied because each
    // user record is reached through its handle, which is moved away on release.
    const std::weak_ptr<QBSoundFile> file = first->getFile();
    const auto firstBlocks = first->getUser().preloadBlocks;
    const auto secondBlocks = second->getUser().preloadBlocks;
    // One request for the file gathers the blocks of both users, in the order the users were
    // added.
    EXPECT_EQ (f.preloadCache.getQueuedBlocks (*file.lock()), concat (firstBlocks, secondBlocks));

    // Releasing a user replaces the queued work with what the remaining user wants, without
    // another requestPreload call from the test.
    f.pool.release (std::move (first));
    EXPECT_EQ (f.preloadCache.getQueuedBlocks (*file.lock()), secondBlocks);

    f.pool.release (std::move (second));

    // No queued request keeps the file, and no open file keeps the resource.
    EXPECT_TRUE (file.expired());
    EXPECT_EQ (f.pool.getNumResources(), 0);
}

TEST (QBSoundFilePool, RequestAllPreloadsSendsOneRequestPerFile)
{
    const ScopedPreloadBuffers eight (8);
    ScratchFolder scratch;
    PoolFixture f;

    std::vector<std::unique_ptr<QBSoundFileHandle>> handles;

    for (const auto* name : { "a.wav", "b.wav", "a.wav" })
    {
        const auto file = scratch / name;

        // The third name repeats the first, so a.wav already exists and is open in the pool by
        // then. Skipping the write leaves the open file untouched, and handles 0 and 2 end up
        // sharing it.
        if (! file.existsAsFile())
            writeSampleFile (file, Format::wav, 2000, 2);

        handles.push_back (f.pool.getOrCreate (QBSampleLocation::fromFile (file), 0));
        ASSERT_NE (handles.back(), nullptr);
        handles.back()->setPreloadRegions (0, 1999, 0, 0);
    }

    f.pool.requestAllPreloads();

    // The shared file's queue holds the lists of handles 0 and 2 one after the other, each exactly
    // once.
    EXPECT_EQ (f.preloadCache.getQueuedBlocks (*handles[0]->getFile()),
               concat (handles[0]->getUser().preloadBlocks, handles[2]->getUser().preloadBlocks));
    EXPECT_EQ (f.preloadCache.getQueuedBlocks (*handles[1]->getFile()), handles[1]->getUser().preloadBlocks);

    for (auto& handle : handles)
        f.pool.release (std::move (handle));
}

//==============================================================================
struct RegionCase
{
    int startFrame;
    int endFrame;
    int blocksPerEnd;
    // Compared element by element, so the order counts and a block listed twice must appear twice.
    std::vector<juce::int64> expected;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter in its output, in place of a raw byte dump. It has to stay in the namespace of
// RegionCase.
void PrintTo (const RegionCase& c, std::ostream* os)
{
    *os << "frames " << c.startFrame << " to " << c.endFrame << ", " << c.blocksPerEnd << " blocks per end";
}

class QBSoundFileHandleRegions : public ::testing::TestWithParam<RegionCase> {};

TEST_P (QBSoundFileHandleRegions, KeepTheFirstAndLastBlocksOfARegion)
{
    const auto& c = GetParam();
    std::vector<juce::int64> blocks;
    // The function is static and works on frame numbers alone, so the table needs no file or pool.
    // It appends, hence the empty list to start from.
    QBSoundFileHandle::appendRegionBlocks (blocks, c.startFrame, c.endFrame, c.blocksPerEnd);
    EXPECT_EQ (blocks, c.expected);
}

// A frame's block is its number divided by 512, rounded down: 40000 falls in block 78 and 80000 in
// 156, so eight blocks per end give 78 to 85 and 149 to 156. Short regions take fewer per end and
// may overlap: frames 0 to 1535 span blocks 0 to 2, and each end gives two, so block 1 is listed
// twice.
INSTANTIATE_TEST_SUITE_P (Table, QBSoundFileHandleRegions, ::testing::Values (
    RegionCase { 0, 100000, 8, concat (range (0, 7), range (188, 195)) },
    RegionCase { 40000, 80000, 8, concat (range (78, 85), range (149, 156)) },
    RegionCase { 0, 1535, 8, { 0, 1, 1, 2 } },                              // a sound of three blocks
    RegionCase { 0, 100000, 0, {} },
    RegionCase { 512, 512 * 9 + 3, 8, concat (range (1, 8), range (2, 9)) }, // exactly L + 1 blocks
    RegionCase { 5000, 1000, 8, {} }));                                       // an end before the start

TEST (QBSoundFileHandle, PreloadRegionsFollowTheSettingAndListTheSampleRegionThenTheLoop)
{
    ScratchFolder scratch;
    PoolFixture f;
    auto handle = f.pool.getOrCreate (QBSampleLocation::fromFile (writeSampleFile (scratch / "a.wav", Format::wav, 100001, 2)), 0);
    ASSERT_NE (handle, nullptr);

    {
        const ScopedPreloadBuffers eight (8);
        handle->setPreloadRegions (0, 100000, 40000, 80000);
        EXPECT_EQ (handle->getUser().preloadBlocks,
                   concat (concat (range (0, 7), range (188, 195)), concat (range (78, 85), range (149, 156))));
    }

    // The handle still holds the list made with a setting of 8, so an empty result also shows that
    // setPreloadRegions replaces the old list and doesn't add to it. A negative setting counts as
    // none.
    for (const auto setting : { 0, -5 })
    {
        const ScopedPreloadBuffers none (setting);
        handle->setPreloadRegions (0, 100000, 40000, 80000);
        EXPECT_TRUE (handle->getUser().preloadBlocks.empty());
    }

    f.pool.release (std::move (handle));
}

//==============================================================================
struct UnopenableCase
{
    // Also becomes the test's name once its spaces are removed, since GoogleTest allows no spaces
    // there. Descriptions must therefore still differ without them.
    const char* description;
    // Called inside the test body, because the table is built before any test has a scratch folder
    // to put the file in.
    std::function<juce::File (const juce::File& folder)> make;
};

void PrintTo (const UnopenableCase& c, std::ostream* os)   { *os << c.description; }

class QBSoundFilePoolUnopenable : public ::testing::TestWithParam<UnopenableCase> {};

TEST_P (QBSoundFilePoolUnopenable, GivesNoHandleAndNoUser)
{
    ScratchFolder scratch;
    PoolFixture f;
    const auto location = QBSampleLocation::fromFile (GetParam().make (scratch.folder));

    // A failed open returns null and registers no user, but the pool has already made an entry for
    // the location. That entry stays until purgeUnusedResources is called.
    EXPECT_EQ (f.pool.getOrCreate (location, 0), nullptr);
    EXPECT_EQ (f.pool.getNumUsers (location.getFileId()), 0);

    // The resource waits for the purge.
    EXPECT_EQ (f.pool.getNumResources(), 1);
    f.pool.purgeUnusedResources();
    EXPECT_EQ (f.pool.getNumResources(), 0);
}

INSTANTIATE_TEST_SUITE_P (Table, QBSoundFilePoolUnopenable, ::testing::Values (
    UnopenableCase { "missing", [] (const juce::File& folder) { return folder.getChildFile ("missing.wav"); } },
    UnopenableCase { "empty", [] (const juce::File& folder)
    {
        const auto file = folder.getChildFile ("empty.wav");
        file.create();
        return file;
    } },
    UnopenableCase { "text", [] (const juce::File& folder)
    {
        const auto file = folder.getChildFile ("notes.wav");
        file.replaceWithText ("not a sample at all");
        return file;
    } },
    UnopenableCase { "no frames", [] (const juce::File& folder)
    {
        return writeSampleFile (folder.getChildFile ("silent.wav"), Format::wav, 0, 2);
    } },
    UnopenableCase { "truncated", [] (const juce::File& folder)
    {
        // Cutting the last four bytes leaves a header that announces more audio than the file
        // contains. Such a file is refused as a whole and not played up to the cut.
        auto bytes = sampleFileBytes (Format::wav, 1000, 2);
        const auto file = folder.getChildFile ("cut.wav");
        file.replaceWithData (bytes.getData(), bytes.getSize() - 4);
        return file;
    } },
    UnopenableCase { "folder", [] (const juce::File& folder) { return folder; } }),
    [] (const auto& info) { return juce::String (info.param.description).removeCharacters (" ").toStdString(); });

//==============================================================================
TEST (QBSoundFilePool, OpensEveryRegisteredFormatAndOffersNoWindowsMediaFiles)
{
    ScratchFolder scratch;
    PoolFixture f;

    const auto wildcard = juce::StringArray::fromTokens (f.formats.getWildcardForAllFormats(), ";", {});

    for (const auto* pattern : { "*.wav", "*.aif", "*.aiff", "*.flac", "*.ogg", "*.mp3" })
        EXPECT_TRUE (wildcard.contains (pattern)) << pattern;

    // JUCE's own Windows Media format would add this pattern on Windows, so the check fails there
    // if that format gets registered.
    EXPECT_FALSE (wildcard.contains ("*.wma"));

    constexpr int numFrames = 4096;

    // MP3 is checked only by its pattern here; OpensMp3FilesButNeverTakesOtherBytesForMp3 opens
    // real ones. Ogg is lossy, but its length in frames must still be exact.
    for (const auto format : { Format::wav, Format::aiff, Format::flac, Format::ogg })
    {
        const auto file = writeSampleFile (scratch / (juce::String ("s") + extensionOf (format)), format, numFrames, 2);
        auto handle = f.pool.getOrCreate (QBSampleLocation::fromFile (file), 0);
        ASSERT_NE (handle, nullptr) << extensionOf (format);
        EXPECT_EQ (handle->getLengthInFrames(), numFrames) << extensionOf (format);
        EXPECT_EQ (handle->getSampleRate(), 44100.0);
        f.pool.release (std::move (handle));
    }
}

//==============================================================================
TEST (QBSoundFilePool, ThumbnailReadersOfOneLayerShareASlotAndReadTheirOwnFile)
{
    ScratchFolder scratch;
    PoolFixture f;

    const auto a = QBSampleLocation::fromFile (writeSampleFile (scratch / "a.wav", Format::wav, 700, 2));
    const auto b = QBSampleLocation::fromFile (writeSampleFile (scratch / "b.aiff", Format::aiff, 900, 1));

    // Both readers are made for layer 1 and so share its slot. The differing lengths show that
    // each reader keeps the properties of its own file.
    auto readerA = f.pool.createThumbnailReader (a, 1);
    auto readerB = f.pool.createThumbnailReader (b, 1);
    ASSERT_NE (readerA, nullptr);
    ASSERT_NE (readerB, nullptr);
    EXPECT_EQ (readerA->lengthInSamples, 700);
    EXPECT_EQ (readerB->lengthInSamples, 900);

    // Alternating reads make the slot reopen the other file each time.
    juce::AudioBuffer<float> destination (2, 50);

    // The reads start at 0, 100 and 200, so the last ends at frame 250, well inside both files.
    // Only channel 0 is compared for b.aiff, which is mono.
    for (int round = 0; round < 3; ++round)
    {
        const auto start = 100 * round;

        ASSERT_TRUE (readerA->read (&destination, 0, 50, start, true, true));
        expectFrames (destination, 50, 2, [&] (int j) { return (juce::int64) start + j; });

        ASSERT_TRUE (readerB->read (&destination, 0, 50, start, true, true));
        expectFrames (destination, 50, 1, [&] (int j) { return (juce::int64) start + j; });
    }

    EXPECT_EQ (f.pool.createThumbnailReader (QBSampleLocation::fromFile (scratch / "none.wav"), 1), nullptr);
}

//==============================================================================
namespace
{
/** MPEG-1 Layer III frames of silence, 128 kbit/s at 44.1 kHz, with empty side information:
    the smallest MP3 file a test can write without an encoder. */
juce::MemoryBlock silentMp3 (int numFrames, bool withId3Tag)
{
    // Integer division turns 417.96 into 417, the size of a frame without a padding byte. The
    // frames must follow each other at exactly this distance, or a decoder won't find the next
    // header where it expects it.
    constexpr int frameBytes = 144 * 128000 / 44100;
    const unsigned char header[] = { 0xff, 0xfb, 0x90, 0x00 };

    juce::MemoryOutputStream out;

    if (withId3Tag)
    {
        // "ID3", version 3.0, no flags, a syncsafe size of 0.
        const unsigned char tag[] = { 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0 };
        out.write (tag, sizeof (tag));
    }

    for (int i = 0; i < numFrames; ++i)
    {
        out.write (header, sizeof (header));
        // The header's four bytes count towards the frame, leaving 413 zero bytes for the side
        // information and the audio data.
        out.writeRepeatedByte (0, frameBytes - sizeof (header));
    }

    return out.getMemoryBlock();
}
} // namespace

TEST (QBSoundFilePool, OpensMp3FilesButNeverTakesOtherBytesForMp3)
{
    ScratchFolder scratch;
    PoolFixture f;

    for (const auto withTag : { false, true })
    {
        const auto file = scratch / (withTag ? "tagged.mp3" : "plain.mp3");
        const auto bytes = silentMp3 (40, withTag);
        file.replaceWithData (bytes.getData(), bytes.getSize());

        auto handle = f.pool.getOrCreate (QBSampleLocation::fromFile (file), 0);
        ASSERT_NE (handle, nullptr) << file.getFileName();
        EXPECT_GT (handle->getLengthInFrames(), 0);
        EXPECT_EQ (handle->getSampleRate(), 44100.0);

        juce::AudioBuffer<float> destination (2, 512);
        handle->read (destination, 512, 0, true);
        // JUCE leaves a new AudioBuffer's samples undefined, so the zeros checked here have to
        // come from the read.
        EXPECT_EQ (destination.getMagnitude (0, 512), 0.0f);
        f.pool.release (std::move (handle));
    }

    // The same frames behind a few other bytes, as in a damaged WAV file, are not played.
    auto hidden = sampleFileBytes (Format::wav, 100, 2);
    // Shrinking the block keeps its first 44 bytes, so the file still starts like a WAV file and
    // the MP3 frames follow directly after.
    hidden.setSize (44);
    // The pointer and the size come from two separate temporaries. Both live until the end of the
    // statement and have equal contents, so the size fits the data: 40 frames of 417 bytes, 16680
    // in all.
    hidden.append (silentMp3 (40, false).getData(), silentMp3 (40, false).getSize());
    const auto file = scratch / "hidden.wav";
    file.replaceWithData (hidden.getData(), hidden.getSize());
    EXPECT_EQ (f.pool.getOrCreate (QBSampleLocation::fromFile (file), 0), nullptr);
}
