// Sample archiving: a pack's samples compacted into "samples.qvsample" and expanded again by
// ArchiveSamplesJob, with the sample paths of the pack's presets and groups rewritten
// (QBSampleArchive does the file and path work).

#include "library/ArchiveSamplesJob.h"

#include "core/qbr/ZipReader.h"
#include "engine/sampler/streaming/QBSoundResource.h"
#include "library/LibraryTestSupport.h"
#include "library/QBGroupManager.h"
#include "library/QBSampleArchive.h"

#include <gtest/gtest.h>

using namespace librarytest;
using namespace ziptest;

namespace
{

/** The types of the open popups each time one opens (a hidden controller hears of no removal). */
struct PopupLog : juce::ComponentListener
{
    // The log is registered for exactly its own lifetime. It holds a plain reference, so the
    // controller has to outlive it, as it does when the log is a local variable of a test.
    explicit PopupLog (QBPopupController& controllerToWatch) : controller (controllerToWatch)   { controller.addComponentListener (this); }
    ~PopupLog() override    { controller.removeComponentListener (this); }

    // JUCE calls this when the controller gains, loses or reorders a child, so an entry in the log
    // is a snapshot of what is open at that moment, not the popup that caused the call.
    void componentChildrenChanged (juce::Component&) override
    {
        juce::StringArray open;

        // A popup on its way out is no longer one by the time its removal is heard.
        for (auto* child : controller.getChildren())
            if (auto* popup = dynamic_cast<QBPopupController::Popup*> (child))
                open.add (juce::String ((int) popup->getType()));

        // Types are joined with "," inside a snapshot, and the tests join the snapshots with "|".
        // Two popups of type 34 shown one after the other read "34|34"; a second one opening
        // beside the first would add "34,34".
        states.add (open.joinIntoString (","));
    }

    QBPopupController& controller;
    juce::StringArray states;
};

// Lays the same files on disk for each test: two samples, a pack that owns their folder, two
// presets that share a group, and two files the path rewriting must not touch. The tests then
// switch the pack's state through the library and look at the folder, the presets and the popups.
class SampleArchiving : public LibraryTest
{
protected:
    SampleArchiving()
    {
        // The seeds decide size and time as well as content: kick.wav has 301 bytes and second 8,
        // snare.wav 302 bytes and second 10. The archive listing in the first test depends on
        // these numbers.
        drums().createDirectory();
        writeSample (drums() / "kick.wav", 1);
        writeSample (drums() / "snare.wav", 2);

        {
            // The pack list is changed under the library's lock, and the inner block gives the
            // lock back before the preset files are written.
            const juce::ScopedLock sl (library->getLock());
            auto pack = makePack ("Drums", { "IDrums/Beat", "IDrums/Fill", "IDrums/Broken", "IDrums/Old" });
            // This has to name the same folder as drums(), relative to "Imported Samples". The
            // tests address the pack by its index, 0.
            pack->sampleFolder = "Drums";
            library->getPacks().push_back (std::move (pack));
        }

        // Beat plays its own sounds on layer 0 and the group Kit on layers 1 and 2; Fill plays
        // Kit as well. Paths into other folders must stay as they are.
        writePreset ("Drums/Beat", R"(<L><Sounds><S f0="Imported Samples/Drums/kick.wav" f1="Imported Samples/Other/kick.wav" bpm0="0">AAAA</S>
                                         <S f0="/elsewhere/snare.wav"/></Sounds></L><L/><L/><L/>)", "GKit");
        // Fill has four empty layers, so its one link to a sample goes through the group on layers
        // 1 and 2.
        writePreset ("Drums/Fill", "<L/><L/><L/><L/>", "GKit");
        // Kit has one path inside the pack's folder and one outside it, so a single file shows
        // both that a path is rewritten and that its neighbour is left alone.
        writeGroup ("Kit", R"(<S f0="Imported Samples/Drums/snare.wav" f1="Imported Samples/Samples/x.wav"/>)");

        // A file that is no preset, and a preset without layers: both stay byte for byte.
        importedPreset ("Drums/Broken").replaceWithText ("<NotAPreset><Layers><L><Sounds><S f0=\"Imported Samples/Drums/kick.wav\"/></Sounds></L></Layers></NotAPreset>");
        importedPreset ("Drums/Old").replaceWithText ("<Quillbright.Brindlex_Preset v=\"1\"/>");
    }

    juce::File sampleLibrary() const    { return folders.documentsFolder; }
    juce::File drums() const            { return sampleLibrary() / "Imported Samples/Drums"; }
    // The archive lies in the very folder it is made from, so a listing of drums() would include
    // it.
    juce::File archive() const          { return drums() / "samples.qvsample"; }
    juce::File groupFile (const juce::String& name) const   { return folders.groupsFolder / (name + ".qvgrp"); }

    static void writeSample (const juce::File& file, int seed)
    {
        // A failed ASSERT leaves this helper but not the test that called it; the test goes on and
        // reports its own failures.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithData (patternBytes (300 + (size_t) seed, seed).getData(), 300 + (size_t) seed));
        // JUCE counts months from 0, so 2 is March, and the last argument asks for local time. The
        // seconds are even (6 + 2 * 1 = 8, 6 + 2 * 2 = 10) because zip entries store times in
        // steps of two seconds; an odd second would not come back unchanged.
        file.setLastModificationTime (juce::Time (2024, 2, 3, 4, 5, 6 + 2 * seed, 0, true));
    }

    void writePreset (const juce::String& path, const juce::String& layers, const juce::String& group)
    {
        // The same group goes on layers 1 and 2 while 0 and 3 get none, so one preset names its
        // group twice.
        const auto text = "<Quillbright.Brindlex_Preset v=\"1\" g0=\"\" g1=\"" + group + "\" g2=\"" + group + "\" g3=\"\"><Layers>"
                        + layers + "</Layers></Quillbright.Brindlex_Preset>";
        ASSERT_TRUE (importedPreset (path).getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (importedPreset (path).replaceWithText (text));
    }

    void writeGroup (const juce::String& name, const juce::String& sounds)
    {
        ASSERT_TRUE (folders.groupsFolder.createDirectory().wasOk());
        ASSERT_TRUE (groupFile (name).replaceWithText ("<Quillbright.Brindlex_Group gv=\"1\" rrLayers=\"1\">" + sounds + "</Quillbright.Brindlex_Group>"));
    }

    /** Queues the change and waits until the job and the popups it posted have finished. */
    void setArchived (bool archived)
    {
        // The request is made on the test's thread and the work happens in the pool, so nothing on
        // disk may be checked before waitForJobs returns.
        library->setPackUsingArchivedSamples (0, archived);
        waitForJobs();
    }

    void waitForJobs()
    {
        // Passing false counts waiting jobs as well as running ones; otherwise the loop could end
        // before the job had started. The message loop runs meanwhile so that what the job posts
        // to this thread is handled.
        while (pool().getNamesOfAllJobs (false).contains (ArchiveSamplesJob::jobName))
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

        // The job may post messages just before it leaves the pool. This last turn of the loop
        // delivers them, so that the popup checks see the final state.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::File& file) const    { return juce::XmlDocument::parse (file); }

    // Looks in the first layer, where Beat keeps its own sounds. Sounds count from 0: sound 1 of
    // Beat is the one with "/elsewhere/snare.wav". An absent attribute reads as an empty string.
    juce::String presetPath (const juce::String& preset, int sound, const juce::String& attribute) const
    {
        const auto root = parse (importedPreset (preset));
        return root->getChildByName ("Layers")->getChildElement (0)->getChildByName ("Sounds")
                   ->getChildElement (sound)->getStringAttribute (attribute);
    }

    juce::String groupPath (const juce::String& attribute) const
    {
        return parse (groupFile ("Kit"))->getChildElement (0)->getStringAttribute (attribute);
    }
};

TEST_F (SampleArchiving, CompactsAFlatFolderAndExpandsItAgainRewritingOnlyItsOwnPaths)
{
    // These bytes must be read before the first run, because compaction removes the loose files
    // and the later comparisons need the originals.
    const auto kickBytes = readAll (drums() / "kick.wav");
    const auto broken = readAll (importedPreset ("Drums/Broken"));
    const auto old = readAll (importedPreset ("Drums/Old"));
    PopupLog popupLog (popups());

    EXPECT_FALSE (library->isPackUsingArchivedSamples (0));
    setArchived (true);

    ASSERT_TRUE (library->isPackUsingArchivedSamples (0));
    EXPECT_FALSE ((drums() / "kick.wav").exists());
    EXPECT_FALSE ((drums() / "snare.wav").exists());

    // Read back by an independent reader: two stored entries by bare name with the files' times.
    const auto listing = runPython ("import sys, zipfile\n"
                                    "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                    "    print(i.filename, i.compress_type, '%d-%d-%d %d:%d:%d' % i.date_time, i.file_size)\n",
                                    { archive().getFullPathName() });
    ASSERT_EQ (listing.exitCode, 0) << listing.output;
    // The columns are name, method, time and size. Method 0 means stored without compression, and
    // 301 and 302 are the sizes that seeds 1 and 2 give.
    EXPECT_EQ (listing.output, "kick.wav 0 2024-3-3 4:5:8 301\nsnare.wav 0 2024-3-3 4:5:10 302\n");

    // The archive's name is slipped in between the folder and the file name, which leaves the rest
    // of the path as it was.
    EXPECT_EQ (presetPath ("Drums/Beat", 0, "f0"), "Imported Samples/Drums/samples.qvsample/kick.wav");
    EXPECT_EQ (presetPath ("Drums/Beat", 0, "f1"), "Imported Samples/Other/kick.wav");
    EXPECT_EQ (presetPath ("Drums/Beat", 1, "f0"), "/elsewhere/snare.wav");
    // Beat and Fill both lead to Kit, yet the archive's name may appear in the path just once.
    EXPECT_EQ (groupPath ("f0"), "Imported Samples/Drums/samples.qvsample/snare.wav") << "the group two presets share";
    EXPECT_EQ (groupPath ("f1"), "Imported Samples/Samples/x.wav");
    EXPECT_EQ (readAll (importedPreset ("Drums/Broken")), broken);
    EXPECT_EQ (readAll (importedPreset ("Drums/Old")), old);

    // The sampler reads the archived path back to the same bytes.
    const auto location = library->getGroupManager().resolveSamplePath (presetPath ("Drums/Beat", 0, "f0"));
    // Stops here if the path was taken for a loose file, since reading it as one could not
    // succeed: kick.wav is gone from the folder.
    ASSERT_TRUE (location.isArchived());
    juce::MemoryBlock played;
    openSampleStream (location)->readIntoMemoryBlock (played);
    EXPECT_EQ (played, kickBytes);

    // The way back starts from the files the first half left behind, so a mistake in either
    // direction shows in the comparisons below.
    setArchived (false);

    EXPECT_FALSE (library->isPackUsingArchivedSamples (0));
    EXPECT_FALSE (archive().exists());
    EXPECT_EQ (readAll (drums() / "kick.wav"), kickBytes);
    EXPECT_EQ (presetPath ("Drums/Beat", 0, "f0"), "Imported Samples/Drums/kick.wav");
    EXPECT_EQ (presetPath ("Drums/Beat", 0, "f1"), "Imported Samples/Other/kick.wav");
    EXPECT_EQ (groupPath ("f0"), "Imported Samples/Drums/snare.wav");
    EXPECT_EQ (readAll (importedPreset ("Drums/Broken")), broken);

    // "Processing..." opened and closed for each run, and nothing else was shown.
    EXPECT_EQ (popupLog.states.joinIntoString ("|"), "34|34");
    // The log cannot show that a popup closed, as it hears of no removal here. The empty queue
    // proves that part.
    EXPECT_TRUE (popups().getPopupQueue().empty());
}

TEST_F (SampleArchiving, AFolderThatCannotBeCompactedIsLeftAsItWas)
{
    // A case changes the folder after the common starting point has been restored; its text names
    // the case in failure messages.
    struct Case { const char* what; std::function<void (const juce::File&)> prepare; };

    const std::vector<Case> cases {
        { "no files",                [] (const juce::File& folder) { folder.deleteRecursively(); folder.createDirectory(); } },
        { "a file in a sub-folder",  [] (const juce::File& folder) { writeSample (folder / "Toms/low.wav", 3); } },
        { "names equal but for case",[] (const juce::File& folder) { writeSample (folder / "KICK.wav", 4); } },
    };

    for (const auto& c : cases)
    {
        // Restores a folder with kick.wav alone, so that nothing from the previous case, such as
        // "Toms", is carried over.
        drums().deleteRecursively();
        writeSample (drums() / "kick.wav", 1);
        c.prepare (drums());
        const auto beat = readAll (importedPreset ("Drums/Beat"));
        juce::StringArray filesBefore;

        // The search is recursive and includes directories, so for the second case the list holds
        // "Toms" as well as "Toms/low.wav" and would reveal a sub-folder that was emptied or
        // flattened.
        for (const auto& f : drums().findChildFiles (juce::File::findFilesAndDirectories, true))
            filesBefore.add (f.getRelativePathFrom (drums()));

        PopupLog popupLog (popups());
        setArchived (true);

        juce::StringArray filesAfter;

        for (const auto& f : drums().findChildFiles (juce::File::findFilesAndDirectories, true))
            filesAfter.add (f.getRelativePathFrom (drums()));

        EXPECT_FALSE (archive().exists()) << c.what;
        EXPECT_EQ (filesAfter, filesBefore) << c.what;
        EXPECT_EQ (readAll (importedPreset ("Drums/Beat")), beat) << c.what;
        // One snapshot with type 34 shows that the job did run and then gave up, rather than the
        // request being ignored. No further popup reports the refusal.
        EXPECT_EQ (popupLog.states.joinIntoString ("|"), "34") << c.what;
        EXPECT_TRUE (popups().getPopupQueue().empty()) << c.what;
    }
}

// Three archives are laid into the folder by hand and expanded in turn. The first two must fail
// without a trace, the last one succeeds with nothing to extract.
TEST_F (SampleArchiving, ExpandingKeepsAnUnopenableArchiveAndTakesBackOnlyWhatItExtracted)
{
    (drums() / "kick.wav").deleteFile();
    (drums() / "snare.wav").deleteFile();
    // Seed 5 gives this file 305 bytes, which cannot be confused with the four bytes of the
    // archive entry of the same name.
    writeSample (drums() / "mine.wav", 5);
    const auto mine = readAll (drums() / "mine.wav");

    // An archive that is no zip stays, and so does everything beside it.
    ASSERT_TRUE (archive().replaceWithText ("not a zip archive"));
    setArchived (false);
    EXPECT_TRUE (archive().existsAsFile());
    // The preset was never rewritten for an archive in this test, so a failed expansion has to
    // leave its path in the plain form.
    EXPECT_EQ (presetPath ("Drums/Beat", 0, "f0"), "Imported Samples/Drums/kick.wav");

    // The second entry leads out of the folder: the first one is taken back, the user's own
    // file with the name of the third stays.
    writeWithPython (archive(), { { "a.wav", bytesOf ("aaaa") }, { "../escape.wav", bytesOf ("bbbb") }, { "mine.wav", bytesOf ("cccc") } });
    const auto archiveBytes = readAll (archive());
    setArchived (false);

    EXPECT_EQ (readAll (archive()), archiveBytes);
    // The first entry is harmless by itself, but it is refused together with the rest: an
    // expansion either completes or leaves the folder as it found it.
    EXPECT_FALSE ((drums() / "a.wav").exists());
    EXPECT_FALSE ((drums().getParentDirectory() / "escape.wav").exists());
    EXPECT_EQ (readAll (drums() / "mine.wav"), mine);

    // An archive without entries expands to nothing and goes.
    writeWithPython (archive(), {});
    // No compaction ran in this test, so the pack counts as archived through the file in its
    // folder. Were it not so, the next request would be ignored and the test would prove nothing.
    ASSERT_TRUE (library->isPackUsingArchivedSamples (0));
    setArchived (false);
    EXPECT_FALSE (archive().exists());
    EXPECT_EQ (presetPath ("Drums/Beat", 0, "f0"), "Imported Samples/Drums/kick.wav");
}

TEST_F (SampleArchiving, ARequestForTheStateThePackIsInOrForAPackAtWorkQueuesNothing)
{
    library->setPackUsingArchivedSamples (0, false);
    // There is one pack, so 7 is past the end of the list and the request must be dropped without
    // touching anything.
    library->setPackUsingArchivedSamples (7, true);
    EXPECT_FALSE (pool().getNamesOfAllJobs (false).contains (ArchiveSamplesJob::jobName));

    {
        // Keeps the pool's threads busy, so the first request stays queued while the second one
        // arrives.
        PoolBlocker blocker (*library, pool());
        library->setPackUsingArchivedSamples (0, true);
        library->setPackUsingArchivedSamples (0, true);
        // The blocker takes one job per thread, and these are subtracted. With four threads and
        // one queued request that is 5 - 4 = 1; a second accepted request would give 2.
        EXPECT_EQ (pool().getNamesOfAllJobs (false).size() - pool().getNumThreads(), 1) << "the second request is ignored";
    }

    waitForJobs();
    EXPECT_TRUE (library->isPackUsingArchivedSamples (0));

    library->setPackUsingArchivedSamples (0, true);
    EXPECT_FALSE (pool().getNamesOfAllJobs (false).contains (ArchiveSamplesJob::jobName));
}

TEST_F (SampleArchiving, ClosingTheInstanceWhileAJobWaitsDropsItAndFreesTheFolder)
{
    {
        PoolBlocker blocker (*library, pool());
        library->setPackUsingArchivedSamples (0, true);
        // The library goes while its job is still waiting behind the blocker, so the job must be
        // taken out of the queue without having run.
        library.reset();
    }

    EXPECT_FALSE (archive().exists());
    EXPECT_TRUE ((drums() / "kick.wav").existsAsFile());

    // The new instance does not know the pack that was added to the old one by hand, so it is
    // added again. It lists no presets, as the samples alone matter here.
    makeLibrary();
    {
        const juce::ScopedLock sl (library->getLock());
        auto pack = makePack ("Drums");
        pack->sampleFolder = "Drums";
        library->getPacks().push_back (std::move (pack));
    }
    setArchived (true);
    EXPECT_TRUE (archive().existsAsFile()) << "the dropped job gave its claim on the folder back";
}

struct PathCase
{
    const char* stored;
    const char* archived;   // what compaction makes of it; expansion makes the stored form again
};

// Works on path text alone; the folder "/music/Library" need not exist.
TEST (SampleArchivePaths, OnlyPathsIntoThePackFolderChangeForm)
{
    const juce::File library ("/music/Library");
    const QBSampleArchive drums (library, "Drums");

    const PathCase cases[] {
        { "Imported Samples/Drums/kick.wav",           "Imported Samples/Drums/samples.qvsample/kick.wav" },
        { "Imported Samples/Drums Extra/kick.wav",     "Imported Samples/Drums Extra/kick.wav" },
        { "Imported Samples/drums/kick.wav",           "Imported Samples/drums/kick.wav" },
        { "Imported Samples/Samples/kick.wav",         "Imported Samples/Samples/kick.wav" },
        { "/elsewhere/kick.wav",                       "/elsewhere/kick.wav" },
        { "",                                          "" },
    };

    for (const auto& c : cases)
    {
        // Each row is checked in both directions. The first row is the one that changes; the rows
        // below it must come back unchanged, among them a folder that merely begins with "Drums"
        // and one that differs in case.
        EXPECT_EQ (drums.toArchivedPath (c.stored), c.archived) << c.stored;
        EXPECT_EQ (drums.toExpandedPath (c.archived), c.stored) << c.archived;
    }

    // Written in either form, a path comes back relative, with "/".
    EXPECT_EQ (drums.toArchivedPath ("/music/Library/Imported Samples/Drums/kick.wav"), "Imported Samples/Drums/samples.qvsample/kick.wav");
    EXPECT_EQ (drums.toArchivedPath ("Imported Samples\\Drums\\kick.wav"), "Imported Samples/Drums/samples.qvsample/kick.wav");
    EXPECT_EQ (drums.toExpandedPath ("Imported Samples\\Drums\\samples.qvsample\\kick.wav"), "Imported Samples/Drums/kick.wav");

    // A pack that names no folder, or one outside "Imported Samples", has nothing to archive.
    for (const auto* folder : { "", "../..", "/tmp" })
    {
        const QBSampleArchive outside (library, folder);
        // An empty juce::File stands for "no folder". With it the path conversion becomes a plain
        // pass-through, as the next check shows.
        EXPECT_EQ (outside.getFolder(), juce::File()) << folder;
        EXPECT_EQ (outside.toArchivedPath ("Imported Samples/kick.wav"), "Imported Samples/kick.wav") << folder;
    }
}

} // namespace
