/*
 * Checks the archives qbr::ZipWriter produces by reading them back with qbr::ZipReader, with
 * Python's zipfile and byte by byte. Tests queue items with addEntry or addFile and then call
 * writeTo on a file or stream, which is when the sources are opened. The queue has a state the
 * tests depend on: a failed write keeps the items so that it can be repeated, a successful one
 * empties the writer, and an empty writer refuses to write.
 */
#include "core/qbr/ZipReader.h"
#include "core/qbr/ZipWriter.h"
#include "tests/core/qbr/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ziptest;

namespace
{

// The lambda holds its own copy of the data and makes a new stream on each call, so the same
// source works again when a failed write is repeated.
qbr::ZipWriter::Source sourceOf (const juce::MemoryBlock& data)
{
    return [data] { return std::make_unique<juce::MemoryInputStream> (data, true); };
}

/** Python's zipfile as an independent reader: checks every checksum, prints names and methods. */
ProcessResult checkWithPython (const juce::File& archive)
{
    // testzip returns the name of the first damaged entry, or None. A failed assert ends Python
    // with a non-zero exit code, so callers check that before looking at the output.
    return runPython ("import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; "
                      "print(z.namelist()); print([i.compress_type for i in z.infolist()])",
                      { archive.getFullPathName() });
}

// Drops the milliseconds, which zip times cannot hold, so that file times and entry times can be
// compared.
juce::int64 seconds (juce::Time t)
{
    return t.toMilliseconds() / 1000;
}

} // namespace

// A refused write must leave no trace: the stream stays empty, progress keeps its -1, which lies
// outside the range passed in, no new file appears and an existing one keeps its contents.
TEST (ZipWriter, WithoutItemsNothingIsWritten)
{
    ScratchFolder scratch;
    qbr::ZipWriter writer;

    juce::MemoryOutputStream out;
    double progress = -1.0;
    EXPECT_FALSE (writer.writeTo (out, &progress, { 0.0, 1.0 }));
    EXPECT_EQ (out.getDataSize(), 0u);
    EXPECT_EQ (progress, -1.0);

    const auto target = scratch / "never.zip";
    EXPECT_FALSE (writer.writeTo (target));
    EXPECT_FALSE (target.exists());

    const auto existing = scratch / "existing.zip";
    ASSERT_TRUE (existing.replaceWithText ("old contents"));
    EXPECT_FALSE (writer.writeTo (existing));
    EXPECT_EQ (existing.loadFileAsString(), "old contents");
    EXPECT_EQ (scratch.listEverything(), juce::StringArray ({ "existing.zip" }));
}

TEST (ZipWriter, TwoFilesMakeAStoredZip64ArchiveThatBothReadersAccept)
{
    ScratchFolder scratch;
    const auto first = patternBytes (150000, 6);     // more than one copy chunk
    const auto second = bytesOf ("second file");

    const auto firstFile = scratch / "in" / "first.wav";
    const auto secondFile = scratch / "in" / "second.txt";
    ASSERT_TRUE (firstFile.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (firstFile.replaceWithData (first.getData(), first.getSize()));
    ASSERT_TRUE (secondFile.replaceWithData (second.getData(), second.getSize()));

    // The zip format keeps local times in two-second steps.
    const juce::Time evenTime (2022, 1, 3, 4, 5, 6, 0, true);
    // The odd second is deliberate: 11 is stored as 10, which is why the check further down
    // subtracts 1.
    const juce::Time oddTime (2023, 7, 8, 9, 10, 11, 0, true);
    ASSERT_TRUE (firstFile.setLastModificationTime (evenTime));
    ASSERT_TRUE (secondFile.setLastModificationTime (oddTime));

    qbr::ZipWriter writer;
    // The 9 does not lead to compression: below, the stored length must equal the full file size,
    // and Python must report method 0 for both entries.
    writer.addFile (firstFile, 9, "first.wav");
    writer.addFile (secondFile, 9, "Sub\\Folder\\second.txt");

    const auto archive = scratch / "out.zip";
    ASSERT_TRUE (writer.writeTo (archive));

    const auto reader = qbr::ZipReader (new juce::FileInputStream (archive), true);
    ASSERT_EQ (reader.getNumEntries(), 2);
    EXPECT_EQ (reader.getEntryName (0), "first.wav");
    EXPECT_EQ (reader.getEntryName (1), "Sub/Folder/second.txt");
    EXPECT_EQ (seconds (reader.getEntryTime (0)), seconds (evenTime));
    EXPECT_EQ (seconds (reader.getEntryTime (1)), seconds (oddTime) - 1);

    const auto bytes = readAll (archive);

    for (int i = 0; i < 2; ++i)
    {
        const auto& expected = i == 0 ? first : second;
        const auto [offset, length] = reader.getStoredEntryRange (i);
        ASSERT_EQ (length, (juce::int64) expected.getSize()) << "stored, not compressed";
        EXPECT_EQ (juce::MemoryBlock (static_cast<const char*> (bytes.getData()) + offset, (size_t) length), expected);

        juce::MemoryBlock streamed;
        // The stream is used without a null check, which relies on both entries being stored; the
        // range check above has already established that.
        reader.openEntryStream (i)->readIntoMemoryBlock (streamed);
        EXPECT_EQ (streamed, expected);
    }

    // zip64: every local header carries the zip64 extra field, and the end of the archive is
    // the zip64 end record, its locator and the plain end record.
    for (auto header : findSignature (bytes, localHeaderSignature))
    {
        // Offsets within a local header: 4 is the version needed, 26 the name length, 28 the extra
        // field length. The fixed part is 30 bytes long and the name follows it, so for the 9
        // characters of "first.wav" the extra field starts at 39. Its minimum of 20 bytes is a
        // 4-byte heading and two 8-byte sizes.
        EXPECT_EQ (read16 (bytes, header + 4), 45) << "version needed for zip64";
        const auto nameLength = read16 (bytes, header + 26);
        ASSERT_GE (read16 (bytes, header + 28), 20);
        EXPECT_EQ (read16 (bytes, header + 30 + nameLength), 1) << "zip64 extra field id";
    }

    const auto size = bytes.getSize();
    // Without an archive comment the end record is exactly the last 22 bytes, and the 20-byte
    // locator sits right before it, at size - 42.
    ASSERT_EQ (read32 (bytes, size - 22), endRecordSignature);
    ASSERT_EQ (read32 (bytes, size - 42), zip64LocatorSignature);
    // The locator keeps the position of the zip64 end record as a 64-bit number at offset 8, put
    // together here from its low and high halves. That record is 56 bytes long and must end where
    // the locator begins.
    const auto zip64End = (size_t) (read32 (bytes, size - 42 + 8) | ((uint64_t) read32 (bytes, size - 42 + 12) << 32));
    ASSERT_EQ (zip64End, size - 42 - 56);
    EXPECT_EQ (read32 (bytes, zip64End), zip64EndRecordSignature);
    EXPECT_EQ (read32 (bytes, zip64End + 24), 2u) << "entries";

    const auto python = checkWithPython (archive);
    ASSERT_EQ (python.exitCode, 0) << python.output;
    // The slashes in the second name have to be seen by Python as well, because ZipReader converts
    // backslashes itself and would hide a name stored with them.
    EXPECT_EQ (python.output.trim(), "['first.wav', 'Sub/Folder/second.txt']\n[0, 0]");
}

// Without the UTF-8 flag in the header Python would decode the name as code page 437 and print
// other characters. The script writes encoded bytes straight to the output buffer so that the
// console's locale has no influence.
TEST (ZipWriter, NonAsciiNamesAreMarkedAsUtf8)
{
    ScratchFolder scratch;
    const auto name = juce::String::fromUTF8 ("Kl\xc3\xa4nge/\xc3\xbc.wav");

    qbr::ZipWriter writer;
    writer.addEntry (sourceOf (bytesOf ("u")), 0, name, 0);
    const auto archive = scratch / "utf8.zip";
    ASSERT_TRUE (writer.writeTo (archive));

    const auto python = runPython ("import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                                   "sys.stdout.buffer.write(z.namelist()[0].encode('utf-8'))",
                                   { archive.getFullPathName() });
    ASSERT_EQ (python.exitCode, 0) << python.output;
    EXPECT_EQ (juce::String::fromUTF8 (python.output.toRawUTF8()), name);

    const qbr::ZipReader reader (new juce::FileInputStream (archive), true);
    EXPECT_EQ (reader.getEntryName (0), name);
}

TEST (ZipWriter, WritingOverALongerFileLeavesOnlyTheNewArchive)
{
    ScratchFolder scratch;
    const auto junk = patternBytes (200000, 7);

    juce::MemoryBlock expected;
    {
        juce::MemoryOutputStream out (expected, false);
        qbr::ZipWriter writer;
        // The fixed time is the same as in the cases below. A differing timestamp would change the
        // headers and break the byte-for-byte comparison.
        writer.addEntry (sourceOf (bytesOf ("tiny")), 0, "tiny.txt", 1600000000000);
        ASSERT_TRUE (writer.writeTo (out));
    }

    const struct { const char* label; bool throughStream; } cases[] = {
        { "file overload", false },
        { "stream overload over an existing file", true },
    };

    for (const auto& c : cases)
    {
        const auto target = scratch / (juce::String (c.throughStream ? "stream" : "file") + ".zip");
        // The old contents are far longer than the new archive, so any tail left over would show
        // up in the comparison.
        ASSERT_TRUE (target.replaceWithData (junk.getData(), junk.getSize()));

        qbr::ZipWriter writer;
        writer.addEntry (sourceOf (bytesOf ("tiny")), 0, "tiny.txt", 1600000000000);

        if (c.throughStream)
        {
            // A juce::FileOutputStream on an existing file starts at its end, so the writer has to
            // go back to the start and cut the file off for the result to match. The scope closes
            // the stream before the file is read.
            juce::FileOutputStream out (target);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (writer.writeTo (out)) << c.label;
        }
        else
        {
            ASSERT_TRUE (writer.writeTo (target)) << c.label;
        }

        EXPECT_EQ (readAll (target), expected) << c.label;
        const auto python = checkWithPython (target);
        EXPECT_EQ (python.exitCode, 0) << c.label << ": " << python.output;
    }

    EXPECT_EQ (scratch.listEverything(), juce::StringArray ({ "file.zip", "stream.zip" })) << "no temporary file is left";
}

// The three attempts fail or succeed for different reasons: first the file is gone, then only the
// last source gives nothing, then all are available. The target keeps its old text through the
// failures, although the first item could be opened each time.
TEST (ZipWriter, ASourceThatCannotOpenFailsTheWriteAndKeepsTheItems)
{
    ScratchFolder scratch;
    const auto file = scratch / "gone.wav";
    ASSERT_TRUE (file.replaceWithText ("soon gone"));

    bool sourceReturnsNothing = true;

    qbr::ZipWriter writer;
    writer.addEntry (sourceOf (bytesOf ("first")), 0, "first.txt", 0);
    writer.addFile (file, 0, "gone.wav");
    // The flag is captured by reference, so changing it later affects the item already queued. The
    // return type is spelled out because nullptr and the stream pointer would not deduce to one
    // type.
    writer.addEntry ([&]() -> std::unique_ptr<juce::InputStream>
                     {
                         if (sourceReturnsNothing)
                             return nullptr;
                         return std::make_unique<juce::MemoryInputStream> (bytesOf ("late"), true);
                     },
                     0, "late.txt", 0);

    ASSERT_TRUE (file.deleteFile());

    const auto target = scratch / "archive.zip";
    ASSERT_TRUE (target.replaceWithText ("previous archive"));
    EXPECT_FALSE (writer.writeTo (target));
    EXPECT_EQ (target.loadFileAsString(), "previous archive");
    EXPECT_EQ (scratch.listEverything(), juce::StringArray ({ "archive.zip" })) << "no temporary file is left";

    ASSERT_TRUE (file.replaceWithText ("back again"));
    EXPECT_FALSE (writer.writeTo (target)) << "the third source still gives nothing";

    sourceReturnsNothing = false;
    ASSERT_TRUE (writer.writeTo (target)) << "all three items were kept";

    const qbr::ZipReader reader (new juce::FileInputStream (target), true);
    ASSERT_EQ (reader.getNumEntries(), 3);
    EXPECT_EQ (reader.getEntryName (1), "gone.wav");

    // The sources could still be opened at this point, so the refusal can only come from the queue
    // being empty.
    juce::MemoryOutputStream out;
    EXPECT_FALSE (writer.writeTo (out)) << "a successful write empties the writer";
}

TEST (ZipWriter, ProgressMovesEvenlyThroughTheRange)
{
    // With 0.2 to 0.6 and 4 items the step is 0.1, so the sources see 0.2, 0.3, 0.4 and 0.5, and
    // the value ends at 0.6.
    const struct { juce::Range<double> range; int items; } cases[] = {
        { { 0.0, 1.0 }, 4 },
        { { 0.2, 0.6 }, 4 },
        { { 0.5, 0.9 }, 1 },
        { { 0.0, 0.9 }, 3 },
    };

    for (const auto& c : cases)
    {
        double progress = -1.0;
        std::vector<double> seenBySources;

        qbr::ZipWriter writer;
        for (int i = 0; i < c.items; ++i)
            writer.addEntry ([&]
                             {
                                 // Records the progress at the moment the writer opens this
                                 // source, which shows the value before the item is written. The
                                 // count check below also proves that each source is opened just
                                 // once.
                                 seenBySources.push_back (progress);
                                 return std::make_unique<juce::MemoryInputStream> (bytesOf ("x"), true);
                             },
                             0, "e" + juce::String (i), 0);

        juce::MemoryOutputStream out;
        ASSERT_TRUE (writer.writeTo (out, &progress, c.range));

        ASSERT_EQ ((int) seenBySources.size(), c.items);
        const auto step = c.range.getLength() / c.items;

        for (int i = 0; i < c.items; ++i)
            EXPECT_NEAR (seenBySources[(size_t) i], c.range.getStart() + step * i, 1e-9) << "item " << i;

        // Compared exactly, unlike the steps: the end must be set from the range itself, since
        // adding up steps such as 0.3 could miss it by a rounding error.
        EXPECT_EQ (progress, c.range.getEnd());
    }

    // Progress is optional, so a null pointer must be accepted even when a range is given.
    qbr::ZipWriter withoutProgress;
    withoutProgress.addEntry (sourceOf (bytesOf ("x")), 0, "x", 0);
    juce::MemoryOutputStream out;
    EXPECT_TRUE (withoutProgress.writeTo (out, nullptr, { 0.0, 1.0 }));
}

TEST (ZipWriter, EntryTimesOutsideTheFormatsRangeAreHeldToItsEdges)
{
    // The format stores the year as 7 bits counted from 1980, so it ends in 2107, and seconds in
    // steps of two, so the last one is 58. Times in 1970 or before move up to the start of 1980,
    // 2150 moves down to the end of 2107, and the 999 milliseconds are dropped without rounding
    // up. Months count from 0, so 11 is December.
    const struct { juce::int64 millis; juce::Time expected; } cases[] = {
        { 0, juce::Time (1980, 0, 1, 0, 0, 0, 0, true) },
        { -86400000, juce::Time (1980, 0, 1, 0, 0, 0, 0, true) },
        { juce::Time (2001, 8, 9, 10, 11, 12, 999, true).toMilliseconds(), juce::Time (2001, 8, 9, 10, 11, 12, 0, true) },
        { juce::Time (2150, 0, 1, 0, 0, 0, 0, true).toMilliseconds(), juce::Time (2107, 11, 31, 23, 59, 58, 0, true) },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock archive;
        {
            juce::MemoryOutputStream out (archive, false);
            qbr::ZipWriter writer;
            writer.addEntry (sourceOf (bytesOf ("t")), 0, "t", c.millis);
            ASSERT_TRUE (writer.writeTo (out));
        }

        const qbr::ZipReader reader (new juce::MemoryInputStream (archive, true), true);
        EXPECT_EQ (reader.getEntryTime (0), c.expected) << c.millis;
    }
}
