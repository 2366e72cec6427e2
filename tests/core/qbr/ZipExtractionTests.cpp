/*
 * Extracts entries from small archives into a scratch folder and checks the outcome, the error
 * texts and what is on disk afterwards. Each test writes its archive with writeWithPython, opens
 * it with openFile and addresses entries by index, in the order in which they were listed. Most
 * tests use both extractEntryToFolder, which derives the path from the entry's name and returns a
 * result with a message, and extractEntryToFile, which takes the path from the caller and only
 * tells success from failure. Files and links that must survive or be replaced are put in place
 * before the extraction.
 */
#include "core/qbr/ZipReader.h"
#include "tests/core/qbr/ZipTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace ziptest;

namespace
{

qbr::ZipReader openFile (const juce::File& archive)
{
    return qbr::ZipReader (new juce::FileInputStream (archive), true);
}

// Takes the link first, the reverse of symlink(). The call does not check that pointsTo exists,
// which is how the tests make broken links, and it fails if something already stands at the link's
// path.
bool makeLink (const juce::File& link, const juce::File& pointsTo)
{
    return symlink (pointsTo.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}

juce::int64 seconds (juce::Time t)
{
    // Whole seconds only: 1000 ms and 1999 ms both give 1, so a difference below the second does
    // not fail a comparison.
    return t.toMilliseconds() / 1000;
}

} // namespace

TEST (ZipExtraction, NamesLeadingOutOfTheFolderAreRefusedAndNothingIsWritten)
{
    ScratchFolder scratch;
    const auto archive = scratch / "escape.zip";
    const auto target = scratch / "target";
    ASSERT_TRUE (target.createDirectory());

    // An absolute path inside the scratch folder, so that a write to it would show up in the
    // listing compared at the end.
    const auto absolute = (scratch / "abs" / "x.wav").getFullPathName();

    // The first text is the name put into the archive, the second the one expected in the message,
    // where backslashes have become slashes. In "sub/../../x.wav" the first ".." only returns to
    // the target and the second one leaves it. Names such as "." and "sub/.." lead to the target
    // folder itself and are refused as well.
    const struct { juce::String stored, reported; } cases[] = {
        { "../x.wav", "../x.wav" },
        { "..\\x.wav", "../x.wav" },
        { "sub/../../x.wav", "sub/../../x.wav" },
        { absolute, absolute },
        { "/abs/x.wav", "/abs/x.wav" },
        { ".", "." },
        { "./", "./" },
        { "sub/..", "sub/.." },
        { "sub\\..\\", "sub/../" },
    };

    std::vector<PythonEntry> entries;
    for (const auto& c : cases)
        entries.push_back ({ c.stored, bytesOf ("escaped"), Method::stored });

    writeWithPython (archive, entries);
    // Taken once the archive and the target exist, so any later difference comes from the
    // extraction.
    const auto before = scratch.listEverything();

    const auto reader = openFile (archive);
    // The loop pairs entry i with cases[i], which holds only if every entry was read.
    ASSERT_EQ (reader.getNumEntries(), (int) std::size (cases));

    for (int i = 0; i < reader.getNumEntries(); ++i)
    {
        const auto& c = cases[i];
        const auto result = reader.extractEntryToFolder (i, target);
        EXPECT_TRUE (result.failed()) << c.stored;
        EXPECT_EQ (result.getErrorMessage(), "Entry " + c.reported + " is outside the target directory") << c.stored;
    }

    EXPECT_EQ (scratch.listEverything(), before);
    // This path lies outside the scratch folder, so the listing above cannot cover it.
    EXPECT_FALSE (juce::File ("/abs/x.wav").exists());
}

TEST (ZipExtraction, SymbolicLinksInsideTheFolderAreNotFollowedOutOfIt)
{
    ScratchFolder scratch;
    const auto archive = scratch / "links.zip";
    const auto target = scratch / "target";
    const auto outside = scratch / "outside";
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (outside.createDirectory());
    ASSERT_TRUE ((outside / "victim.wav").replaceWithText ("keep me"));
    ASSERT_TRUE ((target / "inner").createDirectory());

    // Two links lead to things that exist outside, two to paths outside that do not exist yet, and
    // one stays within the target. Following a broken one would create its destination.
    ASSERT_TRUE (makeLink (target / "outlink", outside));
    ASSERT_TRUE (makeLink (target / "victim.wav", outside / "victim.wav"));
    ASSERT_TRUE (makeLink (target / "dangling.wav", outside / "created.wav"));
    ASSERT_TRUE (makeLink (target / "deadfolder", outside / "newfolder"));
    ASSERT_TRUE (makeLink (target / "inlink", target / "inner"));

    const struct { const char* name; bool allowed; } cases[] = {
        { "outlink/x.wav", false },           // a folder link leading out
        { "outlink/deeper/", false },
        { "victim.wav", false },              // a file link leading out
        { "dangling.wav", true },             // replaced by a file of its own, never followed
        { "deadfolder/x.wav", false },        // a broken folder link is not created through
        { "inlink/x.wav", true },             // a link that stays inside may be used
    };

    std::vector<PythonEntry> entries;
    for (const auto& c : cases)
        entries.push_back ({ c.name, bytesOf ("from the archive"), Method::stored });

    writeWithPython (archive, entries);

    const auto reader = openFile (archive);

    for (int i = 0; i < reader.getNumEntries(); ++i)
    {
        const auto result = reader.extractEntryToFolder (i, target);
        EXPECT_EQ (result.wasOk(), cases[i].allowed) << cases[i].name << ": " << result.getErrorMessage();

        // A refused entry may fail in either of two ways. The exact text is compared only when the
        // failure did not come from creating the folder.
        if (! cases[i].allowed && result.failed()
             && ! result.getErrorMessage().startsWith ("Failed to create target folder"))
            EXPECT_EQ (result.getErrorMessage(), "Entry " + juce::String (cases[i].name) + " is outside the target directory");
    }

    EXPECT_EQ ((outside / "victim.wav").loadFileAsString(), "keep me");
    // The recursive listing must hold the original file alone, which rules out x.wav, deeper,
    // created.wav and newfolder in one check.
    EXPECT_EQ (juce::StringArray ({ "victim.wav" }), [&]
    {
        juce::StringArray names;
        for (const auto& f : outside.findChildFiles (juce::File::findFilesAndDirectories, true))
            names.add (f.getRelativePathFrom (outside));
        return names;
    }());

    // The link itself must have given way to a regular file; reading the content alone would not
    // tell the two apart.
    EXPECT_FALSE ((target / "dangling.wav").isSymbolicLink());
    EXPECT_EQ ((target / "dangling.wav").loadFileAsString(), "from the archive");
    EXPECT_EQ ((target / "inner" / "x.wav").loadFileAsString(), "from the archive");
}

TEST (ZipExtraction, DirectoryEntriesCreateTheirFolders)
{
    ScratchFolder scratch;
    const auto archive = scratch / "dirs.zip";
    const auto target = scratch / "target";
    // The trailing slash marks a folder entry. Neither the target nor "deep" is created
    // beforehand, and "deep" has no entry of its own, so the extraction has to make the parents
    // too.
    writeWithPython (archive, { { "sub/", {}, Method::stored },
                                { "deep/er/", {}, Method::stored } });

    const auto reader = openFile (archive);
    EXPECT_TRUE (reader.extractEntryToFolder (0, target).wasOk());
    EXPECT_TRUE (reader.extractEntryToFolder (1, target).wasOk());
    EXPECT_TRUE ((target / "sub").isDirectory());
    EXPECT_TRUE ((target / "deep" / "er").isDirectory());
}

TEST (ZipExtraction, ExtractingOverALongerFileLeavesExactlyTheEntry)
{
    ScratchFolder scratch;
    const auto archive = scratch / "over.zip";
    const auto target = scratch / "target";
    const auto entry = bytesOf ("short");
    // One stored and one deflated entry, so both ways of reading the data are tried over an
    // existing file.
    writeWithPython (archive, { { "sub/sample.wav", entry, Method::stored },
                                { "packed.txt", entry, Method::deflated } });

    const auto reader = openFile (archive);
    // Much longer than the entry: if the old file were overwritten without being cut, its tail
    // would remain and the comparison would fail.
    const auto longer = patternBytes (100000, 4);

    for (int i = 0; i < 2; ++i)
    {
        // The same path extractEntryToFolder is expected to write to, filled in advance with the
        // longer data.
        const auto inFolder = target.getChildFile (reader.getEntryName (i));
        ASSERT_TRUE (inFolder.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (inFolder.replaceWithData (longer.getData(), longer.getSize()));
        ASSERT_TRUE (reader.extractEntryToFolder (i, target).wasOk());
        EXPECT_EQ (readAll (inFolder), entry) << reader.getEntryName (i);

        // A separate file for each entry, copy0 and copy1, so the second round does not meet the
        // result of the first.
        const auto single = scratch / "single" / ("copy" + juce::String (i));
        ASSERT_TRUE (single.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (single.replaceWithData (longer.getData(), longer.getSize()));
        ASSERT_TRUE (reader.extractEntryToFile (i, single));
        EXPECT_EQ (readAll (single), entry) << reader.getEntryName (i);
    }
}

TEST (ZipExtraction, ExtractedFilesCarryTheEntryTime)
{
    ScratchFolder scratch;
    const auto archive = scratch / "time.zip";
    writeWithPython (archive, { { "a/timed.wav", bytesOf ("timed"), Method::stored } });

    const auto reader = openFile (archive);
    // None of the folders exist yet, so both calls must create them before they can write.
    ASSERT_TRUE (reader.extractEntryToFolder (0, scratch / "target").wasOk());
    ASSERT_TRUE (reader.extractEntryToFile (0, scratch / "new" / "folders" / "file.wav"));

    for (const auto& file : { scratch / "target" / "a" / "timed.wav", scratch / "new" / "folders" / "file.wav" })
    {
        EXPECT_EQ (readAll (file), bytesOf ("timed"));
        // Checked for both ways of extracting, since each has to set the time on the file it
        // wrote.
        EXPECT_EQ (seconds (file.getLastModificationTime()), seconds (pythonEntryTime())) << file.getFullPathName();
    }
}

TEST (ZipExtraction, FailuresAreReportedWithTheirTexts)
{
    ScratchFolder scratch;
    const auto archive = scratch / "failures.zip";
    const auto target = scratch / "target";
    writeWithPython (archive, { { "packed.txt", bytesOf ("lzma is not read"), Method::lzma },
                                { "blocker/x.wav", bytesOf ("x"), Method::stored },
                                { "taken.wav", bytesOf ("x"), Method::stored } });

    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE ((target / "blocker").replaceWithText ("a file where a folder is needed"));
    // A folder with something in it stands where the file should go, so it cannot simply be
    // removed or renamed over.
    ASSERT_TRUE ((target / "taken.wav").createDirectory());
    ASSERT_TRUE ((target / "taken.wav" / "keep").replaceWithText ("keep"));

    const auto reader = openFile (archive);

    // The second message names the folder that could not be made, the third the file that could
    // not be written.
    const struct { int index; juce::String message; } cases[] = {
        { 0, "Failed to open the zip file for reading" },
        { 1, "Failed to create target folder: " + (target / "blocker").getFullPathName() },
        { 2, "Failed to write to target file: " + (target / "taken.wav").getFullPathName() },
    };

    for (const auto& c : cases)
    {
        const auto result = reader.extractEntryToFolder (c.index, target);
        EXPECT_TRUE (result.failed()) << c.message;
        EXPECT_EQ (result.getErrorMessage(), c.message);
    }

    // The same obstacles through extractEntryToFile, which gives no text, so the disk is checked
    // for leftovers instead.
    EXPECT_FALSE (reader.extractEntryToFile (0, scratch / "lzma.txt"));
    EXPECT_FALSE ((scratch / "lzma.txt").exists());
    EXPECT_FALSE (reader.extractEntryToFile (1, target / "blocker" / "x.wav"));
    // The file in the way must not be deleted to make room for a folder.
    EXPECT_EQ ((target / "blocker").loadFileAsString(), "a file where a folder is needed");
}

TEST (ZipExtraction, DamagedEntryDataLeavesNoFileBehind)
{
    ScratchFolder scratch;
    const auto archive = scratch / "crc.zip";
    const auto target = scratch / "target";
    const auto data = patternBytes (2000, 5);
    writeWithPython (archive, { { "sample.wav", data, Method::stored } });

    // Changing one byte of the stored data breaks the checksum but nothing else.
    auto bytes = readAll (archive);
    const auto reader = openFile (archive);
    // The entry is stored uncompressed, so its range in the archive is as long as the data, and
    // offset + 1000 falls inside the 2000 bytes.
    const auto [offset, length] = reader.getStoredEntryRange (0);
    ASSERT_EQ (length, (juce::int64) data.getSize());
    // XOR with a value other than zero is certain to change the byte, and the archive keeps its
    // length, so all positions recorded in it still fit.
    bytes[(size_t) offset + 1000] = (char) (bytes[(size_t) offset + 1000] ^ 0x55);
    ASSERT_TRUE (archive.replaceWithData (bytes.getData(), bytes.getSize()));

    // Opened anew after the rewrite, so that it reads the changed bytes.
    const auto damaged = openFile (archive);
    const auto result = damaged.extractEntryToFolder (0, target);
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Entry sample.wav is damaged");
    EXPECT_FALSE ((target / "sample.wav").exists());

    EXPECT_FALSE (damaged.extractEntryToFile (0, scratch / "single.wav"));
    EXPECT_FALSE ((scratch / "single.wav").exists());

    // A file that was there keeps every byte: nothing is deleted before the entry has arrived.
    const auto kept = patternBytes (700, 6);

    // Now both destinations hold a file before the failing extraction, unlike in the first round.
    for (const auto& existing : { target / "sample.wav", scratch / "single.wav" })
        ASSERT_TRUE (existing.replaceWithData (kept.getData(), kept.getSize()));

    EXPECT_TRUE (damaged.extractEntryToFolder (0, target).failed());
    EXPECT_FALSE (damaged.extractEntryToFile (0, scratch / "single.wav"));

    for (const auto& existing : { target / "sample.wav", scratch / "single.wav" })
    {
        EXPECT_EQ (readAll (existing), kept) << existing.getFullPathName();
        // The pattern matches names that begin with a dot, so it finds hidden temporaries but not
        // the archive or the kept files.
        EXPECT_EQ (existing.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*").size(), 0)
            << "no temporary is left beside it";
    }

    // The stream itself hands out what is there, as it cannot know before the end.
    juce::MemoryBlock streamed;
    damaged.openEntryStream (0)->readIntoMemoryBlock (streamed);
    // Only the size is compared, as one of the bytes is known to be wrong.
    EXPECT_EQ (streamed.getSize(), data.getSize());
}
