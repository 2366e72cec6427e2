// Group archives (".qvgroup"): QBGroupManager::exportGroup and importGroup with their jobs,
// GroupExportJob and GroupImportJob; archives read back and written by Python's zipfile.

#include "library/GroupImportJob.h"

#include "library/LibraryTestSupport.h"
#include "library/QBGroupManager.h"

#include <gtest/gtest.h>

using namespace librarytest;
using namespace ziptest;

namespace
{

// Starts with an empty groups folder. The tests write groups or archives into it or beside it, run
// an export or import through the group manager, wait for the pool, and then compare files, stored
// XML and popups.
class GroupArchives : public LibraryTest
{
protected:
    GroupArchives()
    {
        folders.groupsFolder.createDirectory();
    }

    QBGroupManager& groups()            { return library->getGroupManager(); }
    juce::File sampleLibrary() const    { return folders.documentsFolder; }
    juce::File groupFile (const juce::String& name) const   { return folders.groupsFolder / (name + ".qvgrp"); }

    void writeGroup (const juce::String& name, const juce::String& sounds)
    {
        ASSERT_TRUE (groupFile (name).replaceWithText ("<Quillbright.Brindlex_Group gv=\"1\" pv=\"1.2.1\" rrLayers=\"1\" rrMode=\"0\">"
                                                       + sounds + "</Quillbright.Brindlex_Group>"));
        // The file was written without the manager's knowledge, so its list has to be read again
        // before the group can be chosen or exported.
        groups().refreshGroupList();
    }

    void waitForJobs()
    {
        // "lambda" is the name JUCE gives to a job added as a function instead of a job object.
        // The loop therefore waits for whatever job of that kind is in the pool, queued or
        // running.
        while (pool().getNamesOfAllJobs (false).contains ("lambda"))
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    /** Every entry as "name time-or-0 size", read by Python. */
    static juce::String listWithPython (const juce::File& archive)
    {
        // Prints four columns: name, compression method, time flag and size. Zip dates begin in
        // 1980, so an entry written with time 0 shows that year and gets flag 0.
        const auto result = runPython ("import sys, zipfile\n"
                                       "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                       "    print(i.filename, i.compress_type, 0 if i.date_time[0] == 1980 else 1, i.file_size)\n",
                                       { archive.getFullPathName() });
        // This is EXPECT because ASSERT returns without a value and cannot be used in a function
        // that returns a string.
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return result.output;
    }

    static juce::String entryText (const juce::File& archive, const juce::String& name)
    {
        // Writes the text without a line end of its own, since print would add one byte and upset
        // the size comparison in the export test.
        return runPython ("import sys, zipfile\nsys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())\n",
                          { archive.getFullPathName(), name }).output;
    }

    /** The open popups' types, without the missing-samples reports of sounds that this
        instance's layers cannot play. */
    juce::StringArray openPopups()
    {
        juce::StringArray types;

        for (const auto& popup : popups().getPopupQueue())
            if (popup->getType() != QBPopupType::samplesMissing)
                types.add (juce::String ((int) popup->getType()));

        return types;
    }

    juce::String lastPopupText()
    {
        auto* popup = popups().getNewestPopup();
        // "(none)" takes the place of a missing popup, so a test that expects a message fails with
        // readable text.
        return popup != nullptr ? popup->getContent().labelText + popup->getContent().listText : juce::String ("(none)");
    }

    void closeAllPopups()
    {
        // Takes the newest popup until there is none. This ends because a removed popup is no
        // longer returned as the newest one.
        while (auto* popup = popups().getNewestPopup())
            popups().removePopupMessage (popup->getType(), 0);
    }

    void importArchive (const juce::File& archive, juce::uint8 layer = 1)
    {
        groups().importGroup (juce::URL (archive), layer);
        // The import goes on in the pool after importGroup has returned; the files and popups are
        // final once this wait is over.
        waitForJobs();
    }

    static juce::String description (const juce::String& sounds, const juce::String& samples)
    {
        // The sample list follows the sounds. Passing an empty string for it gives a description
        // without any list, which one of the tests needs.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillbright.Brindlex_Group gv=\"1\" rrLayers=\"1\">" + sounds + samples
             + "</Quillbright.Brindlex_Group>";
    }
};

TEST_F (GroupArchives, ExportListsEachSampleOnceThenTheDescriptionWithIndexesAndSamples)
{
    const auto pad = sampleLibrary() / "Imported Samples/Keys/pad.wav";
    ASSERT_TRUE (pad.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (pad.replaceWithText ("pad bytes"));

    // A pack's archive holds the bell: its entry gets time 0.
    const auto packArchive = sampleLibrary() / "Imported Samples/Bells/samples.qvsample";
    packArchive.getParentDirectory().createDirectory();
    writeWithPython (packArchive, { { "bell.wav", bytesOf ("bell bytes") } });

    // Four references lead to two entries: pad.wav is named twice, bell.wav sits in a pack's
    // archive, and missing.wav does not exist.
    writeGroup ("Warm Keys", R"(<S f0="Imported Samples/Keys/pad.wav" f1="Imported Samples/Bells/samples.qvsample/bell.wav"/>)"
                             R"(<S f0="Imported Samples/Keys/pad.wav" f1="Imported Samples/Keys/missing.wav"/>)");
    // exportGroup is not told which group to write; it takes the one on the sound editor's layer,
    // so that has to be set first. The name carries a leading "G" that the file name does not
    // have.
    groups().setGroupName ("GWarm Keys", (juce::uint8) manager().getSoundEditorLayer(), false);

    const auto target = root / "out/Warm Keys.qvgroup";
    // Atomic because the callback may come from another thread than the one that reads the flag.
    std::atomic<bool> done { false };
    groups().exportGroup (target, [&done] { done = true; });
    waitForJobs();

    EXPECT_TRUE (done);
    // The first line reads: s0, stored, with a time, 9 bytes ("pad bytes"). The second has flag 0
    // and 10 bytes ("bell bytes"). The description comes last, and its expected size is taken from
    // its own text because the XML's length is not fixed here.
    EXPECT_EQ (listWithPython (target), "_samples/s0 0 1 9\n_samples/s1 0 0 10\ngroup.kvx 0 1 " + juce::String (entryText (target, "group.kvx").getNumBytesAsUTF8()) + "\n");
    EXPECT_EQ (entryText (target, "_samples/s1"), "bell bytes");

    const auto kvx = juce::XmlDocument::parse (entryText (target, "group.kvx"));
    ASSERT_NE (kvx, nullptr);
    EXPECT_EQ (kvx->getTagName(), "Quillbright.Brindlex_Group");
    // Paths have become indexes into the "Samples" list: 0 is pad.wav and 1 is bell.wav, matching
    // the entries s0 and s1.
    EXPECT_EQ (kvx->getChildElement (0)->getStringAttribute ("f0"), "0");
    EXPECT_EQ (kvx->getChildElement (0)->getStringAttribute ("f1"), "1");
    EXPECT_EQ (kvx->getChildElement (1)->getStringAttribute ("f0"), "0") << "one entry for a shared sample";
    EXPECT_FALSE (kvx->getChildElement (1)->hasAttribute ("f1")) << "a missing sample is left out";
    // The list is looked up as the last child, which also checks that it comes after the sounds.
    auto* samples = kvx->getChildElement (kvx->getNumChildElements() - 1);
    EXPECT_EQ (samples->getTagName(), "Samples");
    ASSERT_EQ (samples->getNumChildElements(), 2);
    // The entries are called s0 and s1, so this list is the one place in the archive that keeps
    // the files' real names.
    EXPECT_EQ (samples->getChildElement (0)->getAllSubText(), "pad.wav");
    EXPECT_EQ (samples->getChildElement (1)->getAllSubText(), "bell.wav");
    EXPECT_EQ (openPopups(), juce::StringArray());
}

TEST_F (GroupArchives, ExportWithoutAListedGroupOrOverAnythingButAFileFailsWithItsMessage)
{
    writeGroup ("Keys", "");
    const auto target = root / "Keys.qvgroup";
    auto called = false;

    // With no group on the layer there is nothing to export, although the target itself would be
    // fine.
    groups().setGroupName ({}, (juce::uint8) manager().getSoundEditorLayer(), false);
    groups().exportGroup (target, [&called] { called = true; });
    EXPECT_EQ (lastPopupText(), "Failed to export group.");
    // Clears the message so that the next check cannot be satisfied by this one, which has the
    // same text.
    closeAllPopups();

    // From here on the group is valid, so a failure can come from the target alone: first a
    // directory, then a link.
    groups().setGroupName ("GKeys", (juce::uint8) manager().getSoundEditorLayer(), false);
    ASSERT_TRUE (target.createDirectory().wasOk());
    groups().exportGroup (target, [&called] { called = true; });
    EXPECT_EQ (lastPopupText(), "Failed to export group.");
    closeAllPopups();

    // Only a regular file is replaced: a link keeps pointing at the file it names, untouched.
    const auto linked = root / "elsewhere.txt";
    ASSERT_TRUE (linked.replaceWithText ("the user's"));
    const auto link = root / "Link.qvgroup";
    // JUCE's call creates its argument as the link and lets it point at the object it is called
    // on, so "Link.qvgroup" leads to "elsewhere.txt".
    ASSERT_TRUE (linked.createSymbolicLink (link, true));
    groups().exportGroup (link, [&called] { called = true; });
    EXPECT_EQ (lastPopupText(), "Failed to export group.");
    closeAllPopups();

    // Waits before looking at the flag, so that a callback arriving late from the pool would still
    // be noticed.
    waitForJobs();
    EXPECT_FALSE (called);
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (linked.loadFileAsString(), "the user's");
}

TEST_F (GroupArchives, ImportNamesTheGroupAfterTheFileAndStoresItsSamplesBesideTheOthers)
{
    const auto folder = sampleLibrary() / "Imported Samples/Warm Keys";
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // Occupies the name of the first sample, which forces the import to find another one.
    ASSERT_TRUE ((folder / "kick.wav").replaceWithText ("already here"));

    const auto archive = root / "Warm Keys.qvgroup";
    writeWithPython (archive, {
        { "_samples/s0", bytesOf ("new kick") },
        { "_samples/s1", bytesOf ("pad") },
        { "group.kvx", bytesOf (description (R"(<S f0="0" f1="1" bpm0="0"/><S f0="-1" f1="5" f2="x"/>)",
                                             "<Samples><S>kick.wav</S><S>pad.wav</S></Samples>").toRawUTF8()) } });

    importArchive (archive, 1);

    EXPECT_EQ ((folder / "kick.wav").loadFileAsString(), "already here");
    // The sample from the archive gives way: it gets "(2)" before its extension, and the file that
    // was there keeps its name and content.
    EXPECT_EQ ((folder / "kick(2).wav").loadFileAsString(), "new kick");
    EXPECT_EQ ((folder / "pad.wav").loadFileAsString(), "pad");

    const auto stored = juce::XmlDocument::parse (groupFile ("Warm Keys"));
    ASSERT_NE (stored, nullptr);
    EXPECT_FALSE (stored->hasAttribute ("name"));
    // The list is needed just to turn indexes into paths. The stored group has real paths and no
    // longer carries it.
    EXPECT_EQ (stored->getChildByName ("Samples"), nullptr);
    // The index 0 must become the name the sample was finally stored under, not the "kick.wav" the
    // archive lists; otherwise the group would play the older file.
    EXPECT_EQ (stored->getChildElement (0)->getStringAttribute ("f0"), "Imported Samples/Warm Keys/kick(2).wav");
    EXPECT_EQ (stored->getChildElement (0)->getStringAttribute ("f1"), "Imported Samples/Warm Keys/pad.wav");
    EXPECT_EQ (stored->getChildElement (1)->getStringAttribute ("f0"), "") << "a negative index";
    EXPECT_EQ (stored->getChildElement (1)->getStringAttribute ("f1"), "") << "an index past the list";
    EXPECT_EQ (stored->getChildElement (1)->getStringAttribute ("f2"), "Imported Samples/Warm Keys/kick(2).wav") << "text reads as 0";

    EXPECT_TRUE (groups().isGroupListed ("GWarm Keys"));
    EXPECT_EQ (groups().getGroupName (1), "GWarm Keys");
    EXPECT_FALSE (groups().isGroupTouched (1));
    EXPECT_EQ (openPopups(), juce::StringArray()) << "the loading popup closed";
    // openPopups leaves out the missing-samples reports, so some may still be open even though the
    // list above was empty. They are removed before the next message is read.
    closeAllPopups();

    // The same name again, in another case: refused, nothing written.
    const auto again = root / "warm KEYS.qvgroup";
    archive.copyFileTo (again);
    const auto filesBefore = folder.findChildFiles (juce::File::findFiles, true).size();
    importArchive (again, 2);
    EXPECT_EQ (lastPopupText(), "Group with the following name already exists:\r\n\r\nwarm KEYS");
    // Compares the number of files before and after, which shows that the name is refused before a
    // sample is extracted.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true).size(), filesBefore);
    EXPECT_FALSE (groupFile ("warm KEYS").exists());
    EXPECT_EQ (openPopups(), juce::StringArray ({ "14" })) << "only the message stays";
}

TEST_F (GroupArchives, HostileArchivesWriteNothingOutsideTheirSampleFolderAndTheGroups)
{
    // This local name hides the fixture's library for the rest of the test; the helpers still use
    // the member.
    const auto library = sampleLibrary() / "Imported Samples";

    // Sample names that lead elsewhere keep only their last component.
    const auto archive = root / "Evil.qvgroup";
    writeWithPython (archive, {
        { "_samples/s0", bytesOf ("x") },
        { "_samples/s1", bytesOf ("abs") },
        { "group.kvx", bytesOf (description (R"(<S f0="0" f1="1"/>)", "<Samples><S>../../x.wav</S><S>/abs.wav</S></Samples>").toRawUTF8()) } });
    importArchive (archive);

    EXPECT_EQ ((library / "Evil/x.wav").loadFileAsString(), "x");
    EXPECT_EQ ((library / "Evil/abs.wav").loadFileAsString(), "abs");
    // This is where "../../x.wav" would lead from "Imported Samples/Evil": two levels up, into the
    // sample library itself.
    EXPECT_FALSE ((sampleLibrary() / "x.wav").exists());
    EXPECT_FALSE (juce::File ("/abs.wav").exists());

    // Without "Samples" every path is empty.
    const auto plain = root / "Plain.qvgroup";
    writeWithPython (plain, { { "_samples/s0", bytesOf ("x") }, { "group.kvx", bytesOf (description (R"(<S f0="0"/>)", "").toRawUTF8()) } });
    importArchive (plain);
    ASSERT_TRUE (groupFile ("Plain").existsAsFile());
    // The default "(none)" tells an attribute that is there but empty from one that is absent; the
    // first is expected.
    EXPECT_EQ (juce::XmlDocument::parse (groupFile ("Plain"))->getChildElement (0)->getStringAttribute ("f0", "(none)"), "");

    closeAllPopups();

    // Names that are no group name, no description, no archive at all: popup 13, nothing made.
    const auto good = readAll (archive);
    struct Case { const char* fileName; juce::MemoryBlock bytes; };
    // Without the extension the first name is "..", the second is empty, and the third has the
    // wrong extension. The last has a proper name but content that is no archive.
    const std::vector<Case> cases {
        { "...qvgroup", good },
        { ".qvgroup", good },
        { "Keys.zip", good },
        { "Damaged.qvgroup", bytesOf ("no zip") },
    };

    for (const auto& c : cases)
    {
        const auto file = root / "in" / c.fileName;
        file.getParentDirectory().createDirectory();
        file.replaceWithData (c.bytes.getData(), c.bytes.getSize());
        // Taken after the input file and its folder have been made, so the listing can be expected
        // to stay exactly the same.
        const auto everything = root.listEverything();

        importArchive (file);
        EXPECT_EQ (lastPopupText(), "Failed to import group.\r\n\r\nThe file may be damaged.") << c.fileName;
        EXPECT_EQ (root.listEverything(), everything) << c.fileName;
        closeAllPopups();
    }

    // The extension is recognised in either case, while the name before it keeps its own spelling.
    EXPECT_EQ (GroupImportJob::groupNameOf (juce::File ("/in/Warm Keys.QVGROUP")), "Warm Keys");
    // An empty result means that the file name gives no usable group name; here the colon is the
    // reason.
    EXPECT_EQ (GroupImportJob::groupNameOf (juce::File ("/in/a:b.qvgroup")), "");
}

/** The process's resident memory in bytes: its peak since the last reset, or now. */
juce::int64 residentBytes (const char* field)
{
    // A line of this file looks like "VmRSS:    2048 kB". The text after the field is trimmed and
    // the number read up to the first character that is no digit, so 2048 becomes 2048 * 1024 =
    // 2097152 bytes. A field that is not found gives 0.
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    return status.fromFirstOccurrenceOf (field, false, false).trim().getLargeIntValue() * 1024;
}

void resetPeakResidentBytes()
{
    // On Linux, writing 5 here sets the peak (VmHWM) back to the present resident size. The stream
    // is a temporary, so the text is flushed and the file closed by the end of the statement.
    juce::FileOutputStream (juce::File ("/proc/self/clear_refs")).writeText ("5", false, false, nullptr);
}

TEST_F (GroupArchives, ADescriptionThatInflatesPastTheLimitIsRefusedUnreadAndLeavesNothing)
{
    // About 1.5 MB on disk that inflates to 192 MiB: repeats of a random 4 kB block, well
    // within what deflate can really do, so the reader does not refuse it as damaged.
    const auto archive = root / "Bomb.qvgroup";
    // The fixed seed makes the archive the same on each run. 192 * 256 = 49152 blocks of 4096
    // bytes give 192 MiB. The filler sits in an XML comment and has no "-" among its characters,
    // so it cannot end the comment early: the description is well formed, and its size is the one
    // reason to refuse it.
    const auto written = runPython ("import sys, zipfile, random\n"
                                    "block = bytes(random.Random(1).choice(b'abcdefghij <>/=') for _ in range(4096))\n"
                                    "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n"
                                    "    z.writestr('_samples/s0', b'kick')\n"
                                    "    with z.open('group.kvx', 'w') as f:\n"
                                    "        f.write(b'<Quillbright.Brindlex_Group gv=\"1\"><!--')\n"
                                    "        for _ in range(192 * 256): f.write(block)\n"
                                    "        f.write(b'--><Samples><S>kick.wav</S></Samples></Quillbright.Brindlex_Group>')\n",
                                    { archive.getFullPathName() });
    ASSERT_EQ (written.exitCode, 0) << written.output;
    // Checks the test's own input: the archive has to be small on disk, or its file size could be
    // what stops the import.
    ASSERT_LT (archive.getSize(), 8 * 1024 * 1024);
    const auto everything = root.listEverything();

    const auto startBytes = residentBytes ("VmRSS:");
    // Without the reset the peak could stem from earlier work in this process, and the difference
    // below would not describe the import.
    resetPeakResidentBytes();
    importArchive (archive);
    const auto growth = residentBytes ("VmHWM:") - startBytes;

    EXPECT_EQ (lastPopupText(), "Failed to import group.\r\n\r\nThe file may be damaged.");
    EXPECT_EQ (openPopups(), juce::StringArray ({ "13" })) << "the loading popup closed";
    EXPECT_LT (growth, 200 * 1024 * 1024) << "the description was never inflated";
    EXPECT_EQ (root.listEverything(), everything) << "nothing in Imported Samples or the groups folder";
    // The name itself would be acceptable, so this shows that the failed import did not leave a
    // list entry behind either.
    EXPECT_FALSE (groups().isGroupListed ("GBomb"));
}

} // namespace
