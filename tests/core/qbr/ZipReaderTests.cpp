/*
 * Exercises qbr::ZipReader against archives written by Python's zipfile, archives written by
 * qbr::ZipWriter, and copies of both with header fields overwritten. A test builds its archive on
 * disk in a ScratchFolder or in a memory block, hands the reader a stream over it, then queries
 * entries by index or name. Refusals come at two levels: an unusable directory leaves a reader
 * with no entries, while an unusable record keeps its entry in the count but yields no stream.
 * Scratch folders are declared before the readers, so destruction in reverse order closes an
 * archive before its folder is deleted.
 */
#include "core/qbr/ZipReader.h"
#include "core/qbr/ZipWriter.h"
#include "tests/core/qbr/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ziptest;

namespace
{

// Passing true makes the reader the owner of the heap-allocated file stream, so the caller only
// has to keep the returned pointer alive.
std::unique_ptr<qbr::ZipReader> openFile (const juce::File& archive)
{
    return std::make_unique<qbr::ZipReader> (new juce::FileInputStream (archive), true);
}

// An entry without a stream comes back as an empty block, just like an entry with no bytes; tests
// that must tell the two apart call openEntryStream themselves.
juce::MemoryBlock readEntry (const qbr::ZipReader& reader, int index)
{
    juce::MemoryBlock block;

    if (auto stream = reader.openEntryStream (index))
        stream->readIntoMemoryBlock (block);

    return block;
}

/** Reports its own destruction, to see whether the reader let go of a source it owned. */
struct WatchedStream : juce::MemoryInputStream
{
    // The bytes are copied, so the block may go away, but the flag is held by reference and has to
    // outlive the stream because the destructor writes to it.
    WatchedStream (const juce::MemoryBlock& data, bool& destroyedFlag)
        : juce::MemoryInputStream (data, true), destroyed (destroyedFlag) {}

    ~WatchedStream() override   { destroyed = true; }

    bool& destroyed;
};

} // namespace

// Backslashes are already turned into slashes in the names handed out, so "a\b.wav" in the archive
// reads as "a/b.wav". The archive has indices 0 to 3; 4 and -1 probe just outside both ends and
// must give an empty name instead of failing.
TEST (ZipReader, NamesUseForwardSlashesAndLookupIgnoresAsciiCaseAndSlashDirection)
{
    ScratchFolder scratch;
    const auto archive = scratch / "names.zip";
    writeWithPython (archive, { { "a\\b.wav", bytesOf ("ab"), Method::stored },
                                { "Folder/Inner.TXT", bytesOf ("inner"), Method::deflated },
                                { juce::String::fromUTF8 ("\xc3\xbc.txt"), bytesOf ("u"), Method::stored },
                                { "sub/", {}, Method::stored } });

    const auto reader = openFile (archive);
    ASSERT_EQ (reader->getNumEntries(), 4);
    EXPECT_EQ (reader->getEntryName (0), "a/b.wav");
    EXPECT_EQ (reader->getEntryName (1), "Folder/Inner.TXT");
    EXPECT_EQ (reader->getEntryName (2), juce::String::fromUTF8 ("\xc3\xbc.txt"));
    EXPECT_EQ (reader->getEntryName (3), "sub/");
    EXPECT_EQ (reader->getEntryName (4), "");
    EXPECT_EQ (reader->getEntryName (-1), "");

    // Lookup matches whole names: "a/b.wa" is only a prefix, "b.wav" only the last part, and "sub"
    // lacks the slash that belongs to the directory's name, so all three miss. The empty query is
    // a miss too, although an index out of range has an empty name.
    const struct { const char* query; int expected; } cases[] = {
        { "A\\B.WAV", 0 },
        { "a/b.wav", 0 },
        { "a\\b.wav", 0 },
        { "folder/inner.txt", 1 },
        { "FOLDER\\INNER.txt", 1 },
        { "\xc3\xbc.txt", 2 },
        { "\xc3\x9c.txt", -1 },          // "Ü.txt": only ASCII letters fold
        { "SUB/", 3 },
        { "sub", -1 },
        { "a/b.wa", -1 },
        { "b.wav", -1 },
        { "", -1 },
    };

    // The queries hold raw UTF-8 bytes, which need the explicit conversion because juce::String's
    // plain char constructor is meant for ASCII.
    for (const auto& c : cases)
        EXPECT_EQ (reader->findEntry (juce::String::fromUTF8 (c.query)), c.expected) << c.query;
}

TEST (ZipReader, AnythingButAReadableArchiveGivesAnEmptyReader)
{
    juce::MemoryBlock validArchive;
    {
        // The inner scope matters: a MemoryOutputStream may leave spare room in its target block
        // until it is flushed or destroyed, and the cut of 98 bytes below needs the exact archive
        // size.
        juce::MemoryOutputStream out (validArchive, false);
        qbr::ZipWriter writer;
        writer.addEntry ([] { return std::make_unique<juce::MemoryInputStream> (bytesOf ("data"), true); },
                         0, "x.wav", 0);
        ASSERT_TRUE (writer.writeTo (out));
    }

    // The last case drops the 56-byte zip64 end record, its 20-byte locator and the 22-byte end
    // record, 98 bytes together. Local headers, data and directory records are still there, but
    // nothing leads the reader to them.
    const struct { const char* label; juce::MemoryBlock bytes; } cases[] = {
        { "no bytes", {} },
        { "text", bytesOf ("this is not a zip archive at all, just a sentence") },
        { "archive without its end records", juce::MemoryBlock (validArchive.getData(), validArchive.getSize() - 98) },
    };

    for (const auto& c : cases)
    {
        // Declared before the reader so that it is still alive when the owned stream's destructor
        // sets it. The check runs while the reader exists, so it proves the source is released
        // during construction and not by the reader's destructor.
        bool destroyed = false;
        const qbr::ZipReader reader (new WatchedStream (c.bytes, destroyed), true);

        EXPECT_TRUE (destroyed) << c.label << ": an owned source is let go at once";
        EXPECT_EQ (reader.getNumEntries(), 0) << c.label;
        EXPECT_EQ (reader.getEntryName (0), "") << c.label;
        EXPECT_EQ (reader.getEntryTime (0), juce::Time (0)) << c.label;
        EXPECT_EQ (reader.findEntry ("x.wav"), -1) << c.label;
        EXPECT_EQ (reader.openEntryStream (0), nullptr) << c.label;
        EXPECT_EQ (reader.getStoredEntryRange (0), (std::pair<juce::int64, juce::int64> { 0, 0 })) << c.label;
    }

    const qbr::ZipReader noSource (nullptr, true);
    EXPECT_EQ (noSource.getNumEntries(), 0);
    EXPECT_EQ (noSource.openEntryStream (0), nullptr);

    bool destroyed = false;
    {
        // The stream is on the stack, so a reader that deleted it despite the false argument would
        // destroy it twice.
        WatchedStream borrowed (bytesOf ("not a zip"), destroyed);
        const qbr::ZipReader reader (&borrowed, false);
        EXPECT_FALSE (destroyed) << "a borrowed source stays with its owner";
    }
}

// A directory still counts as an entry and takes up an index, so callers walking the indices must
// expect a null stream in the middle of the range, not just outside it.
TEST (ZipReader, DirectoriesAndMissingIndicesHaveNoStream)
{
    ScratchFolder scratch;
    const auto archive = scratch / "dirs.zip";
    writeWithPython (archive, { { "sub/", {}, Method::stored },
                                { "sub/file.txt", bytesOf ("file"), Method::stored } });

    const auto reader = openFile (archive);
    ASSERT_EQ (reader->getNumEntries(), 2);

    EXPECT_EQ (reader->openEntryStream (0), nullptr);
    EXPECT_NE (reader->openEntryStream (1), nullptr);
    EXPECT_EQ (reader->openEntryStream (2), nullptr);
    EXPECT_EQ (reader->openEntryStream (-1), nullptr);
}

TEST (ZipReader, EntryStreamsGiveTheUncompressedBytesAndSeekOnlyToWhereTheyAre)
{
    ScratchFolder scratch;
    const auto archive = scratch / "streams.zip";
    // Each byte becomes two hex digits on Python's command line, so 60000 bytes make an argument
    // of 120001 characters including its prefix. Linux limits a single argument to 131072 bytes.
    const auto stored = patternBytes (60000, 1);   // bounded by the longest command-line argument
    juce::MemoryBlock compressible;
    for (int i = 0; i < 2000; ++i)
        compressible.append ("the same line again\n", 20);

    writeWithPython (archive, { { "stored.bin", stored, Method::stored },
                                { "deflated.txt", compressible, Method::deflated },
                                { "empty.txt", {}, Method::stored } });

    const auto reader = openFile (archive);
    EXPECT_EQ (readEntry (*reader, 0), stored);
    EXPECT_EQ (readEntry (*reader, 1), compressible);
    EXPECT_EQ (readEntry (*reader, 2), juce::MemoryBlock());

    // Two entries open at once, read in turns, do not disturb each other.
    auto first = reader->openEntryStream (0);
    // Both streams come from one reader over one file, so each has to keep its own read position
    // and restore it before reading; otherwise the alternating reads below would mix up the data.
    auto second = reader->openEntryStream (1);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (first->getTotalLength(), (juce::int64) stored.getSize());
    // A deflated entry reports its unpacked length, here 2000 lines of 20 bytes, or 40000, and not
    // the size it takes in the archive.
    EXPECT_EQ (second->getTotalLength(), (juce::int64) compressible.getSize());

    juce::MemoryOutputStream a, b;
    char buffer[777];
    for (;;)
    {
        const auto gotA = first->read (buffer, (int) sizeof (buffer));
        // A negative result is clamped before the cast, since as a size_t it would turn into an
        // enormous length. The buffer is shared, so each read is written out before the next one
        // overwrites it.
        a.write (buffer, (size_t) juce::jmax (0, gotA));
        const auto gotB = second->read (buffer, (int) sizeof (buffer));
        b.write (buffer, (size_t) juce::jmax (0, gotB));

        // The entries differ in length, 60000 against 40000 bytes, so the loop goes on until both
        // are used up. The shorter one is then read past its end several times, which must keep
        // giving nothing.
        if (gotA <= 0 && gotB <= 0)
            break;
    }

    EXPECT_EQ (a.getMemoryBlock(), stored);
    EXPECT_EQ (b.getMemoryBlock(), compressible);
    EXPECT_TRUE (first->isExhausted());

    // A fresh stream is needed, as the first one has been read to its end and entry streams cannot
    // go back.
    auto stream = reader->openEntryStream (0);
    ASSERT_NE (stream, nullptr);
    EXPECT_FALSE (stream->isExhausted());
    EXPECT_TRUE (stream->setPosition (0));
    ASSERT_EQ (stream->read (buffer, 100), 100);
    EXPECT_EQ (stream->getPosition(), 100);
    // After 100 bytes the only position accepted is 100. Both the step back to 0 and the jump
    // ahead to 5000 are refused, and the ten bytes read afterwards show that the refusals left the
    // stream where it was.
    EXPECT_FALSE (stream->setPosition (0));
    EXPECT_FALSE (stream->setPosition (5000));
    EXPECT_TRUE (stream->setPosition (100));
    EXPECT_EQ (stream->getPosition(), 100);
    ASSERT_EQ (stream->read (buffer, 10), 10);
    EXPECT_EQ (std::memcmp (buffer, static_cast<const char*> (stored.getData()) + 100, 10), 0);
}

// An unsupported method does not spoil the archive: the entry is still counted, but has neither a
// stream nor a stored range.
TEST (ZipReader, EntriesOfUnknownMethodsHaveNoStream)
{
    ScratchFolder scratch;
    const auto archive = scratch / "lzma.zip";
    writeWithPython (archive, { { "packed.txt", bytesOf ("packed with lzma"), Method::lzma } });

    const auto reader = openFile (archive);
    ASSERT_EQ (reader->getNumEntries(), 1);
    EXPECT_EQ (reader->openEntryStream (0), nullptr);
    EXPECT_EQ (reader->getStoredEntryRange (0), (std::pair<juce::int64, juce::int64> { 0, 0 }));
}

// Index 1 is one past the only entry and gives the zero time, the same answer an empty reader
// gives.
TEST (ZipReader, EntryTimesAreTheArchivedLocalTimes)
{
    ScratchFolder scratch;
    const auto archive = scratch / "times.zip";
    writeWithPython (archive, { { "t.txt", bytesOf ("t"), Method::stored } });

    const auto reader = openFile (archive);
    EXPECT_EQ (reader->getEntryTime (0), pythonEntryTime());
    EXPECT_EQ (reader->getEntryTime (1), juce::Time (0));
}

TEST (ZipReader, StoredRangePointsAtTheUnchangedBytesOfStoredEntriesOnly)
{
    ScratchFolder scratch;
    const auto pythonArchive = scratch / "python.zip";
    const auto stored = patternBytes (5000, 2);
    writeWithPython (pythonArchive, { { "deflated.txt", bytesOf ("aaaaaaaaaaaaaaaaaaaaaaaaaaaa"), Method::deflated },
                                      { "dir\\stored.wav", stored, Method::stored } });

    // This writer's local headers carry a zip64 extra field, which the range must step over.
    const auto ownArchive = scratch / "own.zip";
    {
        qbr::ZipWriter writer;
        writer.addEntry ([] { return std::make_unique<juce::MemoryInputStream> (bytesOf ("first"), true); }, 0, "first.txt", 0);
        // The block is captured by value, so the source does not depend on anything outside the
        // writer when writeTo calls it.
        writer.addEntry ([stored] { return std::make_unique<juce::MemoryInputStream> (stored, true); }, 0, "dir/stored.wav", 0);
        ASSERT_TRUE (writer.writeTo (ownArchive));
    }

    for (const auto& archive : { pythonArchive, ownArchive })
    {
        const auto reader = openFile (archive);
        // One query serves both archives: Python stored the name with a backslash, the other
        // writer with a slash.
        const auto index = reader->findEntry ("dir/stored.wav");
        ASSERT_GE (index, 0) << archive.getFileName();

        const auto [offset, length] = reader->getStoredEntryRange (index);
        ASSERT_EQ (length, (juce::int64) stored.getSize()) << archive.getFileName();

        const auto bytes = readAll (archive);
        // Checked before the slice is built, because constructing the block from a range past the
        // end would read outside the buffer.
        ASSERT_LE (offset + length, (juce::int64) bytes.getSize());
        EXPECT_EQ (juce::MemoryBlock (static_cast<const char*> (bytes.getData()) + offset, (size_t) length), stored)
            << archive.getFileName();
    }

    const auto reader = openFile (pythonArchive);
    // Index 0 is deflated, so its bytes in the archive are not the file's bytes, and index 2 does
    // not exist. Both give {0, 0}, so a caller can use a zero length as the sign that there is no
    // range.
    EXPECT_EQ (reader->getStoredEntryRange (0), (std::pair<juce::int64, juce::int64> { 0, 0 }));
    EXPECT_EQ (reader->getStoredEntryRange (2), (std::pair<juce::int64, juce::int64> { 0, 0 }));
}

TEST (ZipReader, DirectoriesClaimingMoreThanTheArchiveHoldsGiveAnEmptyReader)
{
    juce::MemoryBlock archive;
    {
        juce::MemoryOutputStream out (archive, false);
        qbr::ZipWriter writer;
        for (auto name : { "one.wav", "two.wav" })
            writer.addEntry ([] { return std::make_unique<juce::MemoryInputStream> (bytesOf ("sample"), true); }, 0, name, 0);
        ASSERT_TRUE (writer.writeTo (out));
    }

    // The end records come after all the data, so the last match is the real one even if the same
    // four bytes turned up earlier.
    const auto end = findSignature (archive, endRecordSignature).back();
    const auto zip64End = findSignature (archive, zip64EndRecordSignature).back();

    // A zip64 archive states its entry counts, directory size and directory offset twice, so each
    // case changes both records and the false claim stands whichever one is believed. The first
    // case claims 3 entries where 2 exist; 0xffff in the plain record is the format's sign to take
    // the count from the zip64 record, here 2 to the power of 40.
    const struct { const char* label; std::function<void (juce::MemoryBlock&)> damage; } cases[] = {
        { "more entries", [&] (juce::MemoryBlock& b) { write16 (b, end + 8, 3); write16 (b, end + 10, 3);
                                                       write64 (b, zip64End + 24, 3); write64 (b, zip64End + 32, 3); } },
        { "a huge number of entries", [&] (juce::MemoryBlock& b) { write16 (b, end + 8, 0xffff); write16 (b, end + 10, 0xffff);
                                                                   write64 (b, zip64End + 24, 1ull << 40); write64 (b, zip64End + 32, 1ull << 40); } },
        { "directory beyond the end", [&] (juce::MemoryBlock& b) { write32 (b, end + 16, 0xfffffff0); write64 (b, zip64End + 48, 1ull << 50); } },
        { "directory larger than the file", [&] (juce::MemoryBlock& b) { write32 (b, end + 12, 0x7fffffff); write64 (b, zip64End + 40, 1ull << 50); } },
    };

    for (const auto& c : cases)
    {
        // Each case starts from a new copy, so the damage does not add up.
        auto damaged = archive;
        c.damage (damaged);
        const qbr::ZipReader reader (new juce::MemoryInputStream (damaged, true), true);
        EXPECT_EQ (reader.getNumEntries(), 0) << c.label;
        EXPECT_EQ (reader.openEntryStream (0), nullptr) << c.label;
    }
}

TEST (ZipReader, RecordsClaimingImpossibleSizesHaveNoStream)
{
    ScratchFolder scratch;
    const auto archive = scratch / "sizes.zip";
    juce::MemoryBlock text;
    for (int i = 0; i < 100; ++i)
        text.append ("0123456789", 10);
    writeWithPython (archive, { { "deflated.txt", text, Method::deflated },
                                { "stored.bin", patternBytes (300, 3), Method::stored } });

    const auto original = readAll (archive);
    const auto records = findSignature (original, directoryRecordSignature);
    // The search covers the whole file, entry data included. Exactly two matches confirm that
    // these are the two directory records, and make the indexing below valid.
    ASSERT_EQ (records.size(), 2u);

    // Uncompressed sizes that would make a caller that preallocates ask for gigabytes.
    const struct { const char* label; size_t record; uint32_t uncompressedSize; } cases[] = {
        { "deflated entry claiming 4 GB", records[0], 0xfffffff0 },
        { "stored entry whose sizes disagree", records[1], 0x7fffffff },
    };

    for (const auto& c : cases)
    {
        auto damaged = original;
        // Offset 24 of a directory record is the uncompressed size. Deflate expands by at most
        // about 1032 to 1, so the packed form of 1000 bytes cannot reach 4 GB, and a stored entry
        // of 300 bytes cannot unpack to 2147483647. 0xfffffff0 stays below 0xffffffff, which would
        // refer to a zip64 field instead.
        write32 (damaged, c.record + 24, c.uncompressedSize);
        const qbr::ZipReader reader (new juce::MemoryInputStream (damaged, true), true);
        ASSERT_EQ (reader.getNumEntries(), 2) << c.label;
        // The directory lists the entries in the order they were written, so the first record
        // belongs to index 0.
        const auto index = c.record == records[0] ? 0 : 1;
        EXPECT_EQ (reader.openEntryStream (index), nullptr) << c.label;
        EXPECT_EQ (reader.getStoredEntryRange (index), (std::pair<juce::int64, juce::int64> { 0, 0 })) << c.label;
    }
}
