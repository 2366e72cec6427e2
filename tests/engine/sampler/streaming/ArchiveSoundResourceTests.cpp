// Samples played in place from a pack's "samples.qvsample": ArchiveSoundResource, its
// StreamWrapper windows, and openSampleStream.

#include "core/qbr/ZipWriter.h"
#include "engine/sampler/streaming/ArchiveSoundResource.h"
#include "engine/sampler/streaming/StreamingTestSupport.h"

using namespace streamingtest;
using namespace ziptest;

namespace
{
// The lengths differ so that a handle's frame count tells which entry it opened.
constexpr int kickFrames = 1500;
constexpr int snareFrames = 700;

// Writes a fresh pack for each test: a stereo WAV at the top level, then a mono AIFF inside a
// folder, so both formats, both channel counts and a name with a separator are covered.
struct ArchiveSoundResourceInPack : public ::testing::Test
{
    void SetUp() override
    {
        kickBytes = sampleFileBytes (Format::wav, kickFrames, 2);
        snareBytes = sampleFileBytes (Format::aiff, snareFrames, 1);

        qbr::ZipWriter writer;

        for (const auto& [name, bytes] : { std::pair { "Kick.wav", &kickBytes }, std::pair { "drums/Snare.aiff", &snareBytes } })
        {
            // The callback owns its copy of the bytes, so it does not depend on when the writer
            // calls it. A structured binding such as `bytes` cannot be captured portably by a
            // lambda in C++17 either.
            const auto data = *bytes;
            writer.addEntry ([data] { return std::make_unique<juce::MemoryInputStream> (data, true); }, 0, name, 0);
        }

        // A failure here is fatal, so the test body does not run without a pack.
        ASSERT_TRUE (writer.writeTo (archive));
    }

    ScratchFolder scratch;
    juce::File archive = scratch / "samples.qvsample";
    juce::MemoryBlock kickBytes, snareBytes;
};

// Reads from the stream's present position to its end, not from the start.
juce::MemoryBlock readStream (juce::InputStream& stream)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    out.writeFromInputStream (stream, -1);
    // Flushing trims the block to the bytes written; before that it may be larger, and comparing
    // it with the expected block would fail.
    out.flush();
    return bytes;
}
} // namespace

TEST_F (ArchiveSoundResourceInPack, AStoredEntryPlaysAndTheArchiveIsOneResourceForAllItsSamples)
{
    PoolFixture f;

    // The two samples are named in different ways, one by a single path that runs on into the
    // archive and one by archive and entry name. Both must lead to the same resource.
    auto kick = f.pool.getOrCreate (QBSampleLocation::fromPath (archive.getFullPathName() + "\\Kick.wav"), 0);
    auto snare = f.pool.getOrCreate (QBSampleLocation::inArchive (archive, "drums/Snare.aiff"), 1);
    ASSERT_NE (kick, nullptr);
    ASSERT_NE (snare, nullptr);
    EXPECT_EQ (f.pool.getNumResources(), 1);
    EXPECT_NE (kick->getFile(), snare->getFile());
    EXPECT_EQ (kick->getLengthInFrames(), kickFrames);

    juce::AudioBuffer<float> destination (2, 100);

    // Forwards from frame 1400, 100 frames end exactly on the last one, 1499.
    kick->read (destination, 100, 1400, true);
    expectFrames (destination, 100, 2, [] (int j) { return (juce::int64) 1400 + j; });

    // Backwards, position 0 is the last frame: the 100 frames run from 699 down to 600.
    snare->read (destination, 100, 0, false);
    expectFrames (destination, 100, 1, [] (int j) { return (juce::int64) snareFrames - 1 - j; });

    // Read-ahead that the reads queued holds their files, and with them the resource, until a
    // worker has served it.
    ASSERT_TRUE (waitUntil ([&] { return f.readCache.isIdle(); }));

    // The snare still holds the shared resource after this release; it goes only with the last
    // handle.
    f.pool.release (std::move (kick));
    EXPECT_EQ (f.pool.getNumResources(), 1);
    f.pool.release (std::move (snare));
    EXPECT_EQ (f.pool.getNumResources(), 0);
}

TEST_F (ArchiveSoundResourceInPack, PlaybackMatchesEntryNamesExactlyAndOpenSampleStreamIgnoresCase)
{
    PoolFixture f;

    // Each name misses by something small, such as case, a trailing space or a backslash as
    // separator, except the last, which has no entry at all.
    for (const auto* name : { "kick.wav", "KICK.WAV", "Kick.wav " , "drums\\snare.aiff", "missing.wav" })
        EXPECT_EQ (f.pool.getOrCreate (QBSampleLocation::inArchive (archive, name), 0), nullptr) << name;

    const std::pair<const char*, const juce::MemoryBlock*> found[] = {
        { "kick.wav", &kickBytes }, { "KICK.WAV", &kickBytes }, { "Kick.wav", &kickBytes }, { "DRUMS/snare.AIFF", &snareBytes } };

    for (const auto& [name, bytes] : found)
    {
        // The stream delivers the entry's file bytes, header included, so they are compared with
        // the whole sample file and not with decoded frames.
        auto stream = openSampleStream (QBSampleLocation::inArchive (archive, name));
        ASSERT_NE (stream, nullptr) << name;
        EXPECT_EQ (stream->getTotalLength(), (juce::int64) bytes->getSize());
        EXPECT_EQ (readStream (*stream), *bytes) << name;
    }

    EXPECT_EQ (openSampleStream (QBSampleLocation::inArchive (archive, "missing.wav")), nullptr);
    EXPECT_EQ (openSampleStream (QBSampleLocation::inArchive (scratch / "none.qvsample", "Kick.wav")), nullptr);
}

TEST_F (ArchiveSoundResourceInPack, AWindowEndsAtItsEntrysLastByte)
{
    // Built directly, without a pool, to reach the streams themselves: the shared one and one for
    // each worker index, all held open together and put through the same checks.
    ArchiveSoundResource resource (getResourceLocation (QBSampleLocation::inArchive (archive, "Kick.wav")));
    const auto location = QBSampleLocation::inArchive (archive, "Kick.wav");

    std::vector<std::unique_ptr<juce::InputStream>> streams;
    streams.push_back (resource.openSharedStream (location));

    for (int i = 0; i < QBSoundResource::numWorkerStreams; ++i)
        streams.push_back (resource.openStream (location, i));

    const auto size = (juce::int64) kickBytes.getSize();
    constexpr int tail = 100;
    constexpr int wanted = 4096;

    for (auto& stream : streams)
    {
        ASSERT_NE (stream, nullptr);
        EXPECT_EQ (stream->getTotalLength(), size);

        EXPECT_EQ (readStream (*stream), kickBytes);

        std::vector<char> buffer (wanted);
        // Only 100 bytes remain while 4096 are asked for. The read must stop at 100, although the
        // archive goes on with the snare's entry after this one.
        ASSERT_TRUE (stream->setPosition (size - tail));
        EXPECT_FALSE (stream->isExhausted());
        EXPECT_EQ (stream->read (buffer.data(), wanted), tail);
        EXPECT_EQ (std::memcmp (buffer.data(), static_cast<const char*> (kickBytes.getData()) + size - tail, tail), 0);
        // A read at the end gives 0 and leaves the position at the entry's size.
        EXPECT_EQ (stream->read (buffer.data(), wanted), 0);
        EXPECT_TRUE (stream->isExhausted());
        EXPECT_EQ (stream->getPosition(), size);

        // Past the end, and before the start, nothing of the neighbouring bytes shows.
        for (const auto position : { size + 10, (juce::int64) -10 })
        {
            // Moving outside the window succeeds; it is the read that returns nothing.
            EXPECT_TRUE (stream->setPosition (position));
            EXPECT_EQ (stream->read (buffer.data(), wanted), 0);
        }
    }

    // Worker indices run from 0 to numWorkerStreams - 1, so the count itself is the first index
    // refused.
    EXPECT_EQ (resource.openStream (location, QBSoundResource::numWorkerStreams), nullptr);
}

TEST_F (ArchiveSoundResourceInPack, AnArchiveThatCannotBeReadOpensNoSample)
{
    PoolFixture f;
    const auto damaged = scratch / "damaged" / "samples.qvsample";
    damaged.getParentDirectory().createDirectory();
    // A WAV file under the pack's name: the file exists and can be read, but holds no zip
    // directory.
    damaged.replaceWithData (kickBytes.getData(), kickBytes.getSize());

    for (const auto& file : { damaged, scratch / "missing" / "samples.qvsample" })
    {
        const auto location = QBSampleLocation::inArchive (file, "Kick.wav");
        EXPECT_EQ (f.pool.getOrCreate (location, 0), nullptr);
        EXPECT_EQ (openSampleStream (location), nullptr);
    }
}

//==============================================================================
TEST (ArchiveSoundResource, CompressedEntriesAndEntriesWithDifferingSizesCannotBeOpened)
{
    ScratchFolder scratch;
    PoolFixture f;

    const auto wav = sampleFileBytes (Format::wav, 800, 2);
    const auto archive = scratch / "samples.qvsample";
    // The resized entry comes last so that its directory record is the third one found below.
    writeWithPython (archive, { { "deflated.wav", wav, Method::deflated },
                                { "stored.wav", wav, Method::stored },
                                { "resized.wav", wav, Method::stored } });

    // Make the last directory record claim one more uncompressed byte than it stores.
    auto bytes = readAll (archive);
    const auto records = findSignature (bytes, directoryRecordSignature);
    ASSERT_EQ (records.size(), 3u);
    // In a zip directory record the uncompressed size is at offset 24 and the compressed size at
    // 20. Raising only the first makes them differ by one, which cannot be true of a stored entry.
    constexpr size_t uncompressedSizeField = 24;
    write32 (bytes, records[2] + uncompressedSizeField, read32 (bytes, records[2] + uncompressedSizeField) + 1);
    ASSERT_TRUE (archive.replaceWithData (bytes.getData(), bytes.getSize()));

    for (const auto* name : { "deflated.wav", "resized.wav" })
    {
        const auto location = QBSampleLocation::inArchive (archive, name);
        EXPECT_EQ (f.pool.getOrCreate (location, 0), nullptr) << name;
        EXPECT_EQ (openSampleStream (location), nullptr) << name;
    }

    // The intact entry still opens from the edited archive, which shows that the refusals above
    // concern single entries and not the whole pack.
    auto stored = f.pool.getOrCreate (QBSampleLocation::inArchive (archive, "stored.wav"), 0);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getLengthInFrames(), 800);
    f.pool.release (std::move (stored));
}

TEST (ArchiveSoundResource, TheFirstEntryOfANameIsServed)
{
    ScratchFolder scratch;
    PoolFixture f;

    const auto archive = scratch / "samples.qvsample";
    // Two entries share a name but hold 600 and 900 frames, so the length reveals which was
    // chosen.
    writeWithPython (archive, { { "Loop.wav", sampleFileBytes (Format::wav, 600, 2), Method::stored },
                                { "Loop.wav", sampleFileBytes (Format::wav, 900, 2), Method::stored } });

    auto handle = f.pool.getOrCreate (QBSampleLocation::inArchive (archive, "Loop.wav"), 0);
    ASSERT_NE (handle, nullptr);
    EXPECT_EQ (handle->getLengthInFrames(), 600);
    f.pool.release (std::move (handle));

    // The lookup that ignores case must settle on the first entry too; the stream's size is that
    // of the 600-frame file.
    auto stream = openSampleStream (QBSampleLocation::inArchive (archive, "loop.wav"));
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (stream->getTotalLength(), (juce::int64) sampleFileBytes (Format::wav, 600, 2).getSize());
}
