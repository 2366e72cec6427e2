/*
 * Checks the library manager against real files in a scratch folder: making the folder tree,
 * turning references into files, telling listeners, choosing the current pack, loading presets,
 * and closing while jobs and posted calls are pending. Many tests add a recorder as listener and
 * compare what it took with an exact list, so an extra, lost or reordered event fails. Calls
 * raised on other threads are delivered only when the test runs the message loop, which lets a
 * test look at the state before and after delivery. Tests that close the manager check what is
 * left behind, and the fixture's teardown accepts that the manager may be gone.
 */
#include "library/LibraryTestSupport.h"

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using namespace librarytest;

class QBLibraryManagerTest : public LibraryTest
{
protected:
    // Some tests end without a manager, hence the null check. The recorder is a member of this
    // class and goes before the inherited library, so it has to be unregistered first.
    void TearDown() override
    {
        if (library != nullptr)
            library->removeListener (&recorder);
    }

    // Runs the loop for 50 milliseconds on the calling thread, which must be the message thread,
    // so that calls posted by jobs or other threads get delivered.
    static void runMessageLoop()    { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    SlotRecorder recorder;
};

//==============================================================================
TEST_F (QBLibraryManagerTest, AnEmptyRootGetsItsFolderTree)
{
    EXPECT_TRUE (library->hasLibrary());

    for (const auto* folder : { "User", "Imported", "ImageCache" })
        EXPECT_TRUE (presetsFolder().getChildFile (folder).isDirectory()) << folder;

    EXPECT_TRUE (folders.documentsFolder.getChildFile ("Imported Samples").isDirectory());
    EXPECT_EQ (library->getSampleLibraryFolder(), folders.documentsFolder);
    EXPECT_FALSE (libraryFile().exists()) << "nothing is written until something changes";
    EXPECT_TRUE (popups().getPopupQueue().empty());
    EXPECT_TRUE (library->getPacks().empty());
    EXPECT_TRUE (library->getUserPresets().empty());
    EXPECT_TRUE (library->getFavorites().empty());
}

TEST_F (QBLibraryManagerTest, AFolderTreeThatCannotBeMadeIsReportedOnceAndHoldsNoLibrary)
{
    // Presets/User can be made, Presets/Imported cannot: a file of that name is in the way.
    const juce::String keptLibrary ("<Quillbright.Brindlex_PresetLibrary><Favorite><F>UKeep</F></Favorite>"
                                    "<Packs><Pack name='Kept'/></Packs></Quillbright.Brindlex_PresetLibrary>");
    // The manager is closed before its folder is deleted. Closing waits for its own jobs, so none
    // of them can write into the tree while it is rebuilt.
    library.reset();
    root.folder.deleteRecursively();
    ASSERT_TRUE (presetsFolder().createDirectory().wasOk());
    ASSERT_TRUE (presetsFolder().getChildFile ("Imported").replaceWithText ("in the way"));
    ASSERT_TRUE (libraryFile().replaceWithText (keptLibrary));
    // A real user preset is on disk, so the empty preset list checked below shows that loading was
    // skipped and not that there was nothing to find.
    addUserPreset ("Mine");

    makeLibrary();

    ASSERT_EQ (popups().getPopupQueue().size(), 1u);
    EXPECT_EQ (popups().getPopupQueue()[0]->getType(), QBPopupType::presetSystemFailed);
    EXPECT_FALSE (library->hasLibrary());
    EXPECT_TRUE (library->getPacks().empty()) << "the library file is not read";
    EXPECT_TRUE (library->getFavorites().empty());
    EXPECT_TRUE (library->getUserPresets().empty());
    EXPECT_FALSE (presetsFolder().getChildFile ("ImageCache").exists()) << "nothing after the first failure";
    EXPECT_FALSE (folders.documentsFolder.getChildFile ("Imported Samples").exists());

    // A change in this state must not replace the user's library with an empty one.
    library->setFavorite ("UMine", true);
    // Closing comes before the comparison, so a save started by the change above would have had
    // its chance to overwrite the file.
    library.reset();
    EXPECT_EQ (libraryFile().loadFileAsString(), keptLibrary);
}

TEST_F (QBLibraryManagerTest, ReferencesNameTheirFiles)
{
    const auto user = presetsFolder().getChildFile ("User");
    const auto imported = presetsFolder().getChildFile ("Imported");

    // The first character picks the folder, User for "U" and Imported for anything else, even for
    // an empty reference. The rest is the path below it plus ".qvset". In "I/etc/passwd" the rest
    // is an absolute path, which is refused like one that climbs with "..".
    const std::vector<std::pair<juce::String, juce::File>> cases {
        { "UMy Bass",               user.getChildFile ("My Bass.qvset") },
        { "IDeep House/Warm Pad",   imported.getChildFile ("Deep House").getChildFile ("Warm Pad.qvset") },
        { "XFoo",                   imported.getChildFile ("Foo.qvset") },
        { "U",                      user.getChildFile (".qvset") },
        { "",                       imported.getChildFile (".qvset") },
        // A reference that climbs out of its folder names no file at all.
        { "U../library",            juce::File() },
        { "I../../Groups/x",        juce::File() },
        { "I/etc/passwd",           juce::File() },
    };

    for (const auto& [reference, file] : cases)
        EXPECT_EQ (library->getPresetFile (reference), file) << reference;
}

TEST_F (QBLibraryManagerTest, DisplayNamesDropTheFolderLetterOrThePackFolder)
{
    // With a slash, all up to and including the first one is dropped, so "IDeep House/Sub/Pad"
    // keeps "Sub/Pad". Without one, a user reference loses its letter, while "IFoo" is shown
    // whole.
    const std::vector<std::pair<const char*, const char*>> cases {
        { "IDeep House/Warm Pad", "Warm Pad" },
        { "IDeep House/Sub/Pad",  "Sub/Pad" },
        { "UMy Bass",             "My Bass" },
        { "IFoo",                 "IFoo" },
        { "U",                    "" },
        { "",                     "" },
    };

    for (const auto& [reference, shown] : cases)
        EXPECT_EQ (QBLibraryManager::getPresetDisplayName (reference), juce::String (shown)) << reference;
}

//==============================================================================
TEST_F (QBLibraryManagerTest, EverySlotCarriesItsArgumentsInOrder)
{
    library->addListener (&recorder);
    // The closing notification is passed only the yes or no. The 5 that listeners receive comes
    // from this stored index, so it has to be set first.
    library->setColourPickerIndex (5);

    library->notifyLoadedPresetChanged();
    library->notifyPreloadedPresetChanged();
    library->notifyBrowserFolderChanged();
    library->notifySelectedPackChanged();
    library->notifyPresetFilterChanged();
    library->notifyFavoritesChanged();
    library->notifyPackImageChanged (3);
    library->notifyCachedPackChanged();
    library->notifyPackListChanged();
    library->notifyPresetPreviewChanged();
    library->notifyColourPickerClosed (true);

    // No preset is loaded or preloaded, so those two events carry an empty name. The calls were
    // made on the message thread and have arrived without running the loop.
    EXPECT_EQ (recorder.take(), (Events { "loaded ", "preloaded ", "folder", "selected", "filter", "favorites",
                                          "image 3", "cached", "packs", "preview", "picker yes 5" }));
}

TEST_F (QBLibraryManagerTest, OperationsRaiseTheirSlotsOnlyOnAChange)
{
    const auto reference = addUserPreset ("Lead");
    library->addListener (&recorder);

    library->setLoadedPreset (reference);
    // Recording the same name again is no change, so the two calls together raise one pair of
    // events.
    library->setLoadedPreset (reference);
    EXPECT_EQ (recorder.take(), (Events { "loaded ULead", "cached" }));

    library->setBrowserFolder (QBLibraryManager::FolderId::favoritesFolder);
    library->setBrowserFolder (QBLibraryManager::FolderId::favoritesFolder);
    library->setSelectedPackIndex (2);
    library->setSelectedPackIndex (2);
    library->setPresetFilterCategory (130);
    library->setPresetFilterCategory (130);
    library->setFavorite (reference, true);
    library->setFavorite (reference, true);
    library->createCachedPack (-1);
    library->cachedPackUpdated();

    // The four setters were called twice each with the same value and raise one event each.
    // Creating the working copy and reporting it updated add one "cached" each.
    EXPECT_EQ (recorder.take(), (Events { "folder", "selected", "filter", "favorites", "cached", "cached" }));
}

TEST_F (QBLibraryManagerTest, AListenerIsHeldOnceAndOneRemovedDuringACallIsSkipped)
{
    // Removes itself and a listener whose turn is still to come from inside the call, which would
    // upset a plain walk over the list.
    struct Remover : SlotRecorder
    {
        void selectedPackChanged() override
        {
            add ("selected");
            library->removeListener (this);
            library->removeListener (other);
        }

        QBLibraryManager* library = nullptr;
        QBLibraryManager::Listener* other = nullptr;
    };

    Remover first;
    SlotRecorder second, third;
    first.library = library.get();
    first.other = &second;

    library->addListener (&first);
    // The second add of the same listener and the null added below must leave no entry, or the
    // notification would call one twice or call through null.
    library->addListener (&first);
    library->addListener (&second);
    library->addListener (&third);
    library->addListener (nullptr);

    library->notifySelectedPackChanged();
    EXPECT_EQ (first.take(), Events { "selected" }) << "added twice, called once";
    EXPECT_TRUE (second.take().empty()) << "removed before its turn";
    EXPECT_EQ (third.take(), Events { "selected" });

    library->notifySelectedPackChanged();
    EXPECT_TRUE (first.take().empty());
    EXPECT_EQ (third.take(), Events { "selected" });

    library->removeListener (&third);
    // Removing a listener that is no longer held has to be harmless, because owners may unregister
    // more than once.
    library->removeListener (&third);
}

TEST_F (QBLibraryManagerTest, CallsRaisedOnAPoolThreadArriveInOrderWithTheNewestName)
{
    library->addListener (&recorder);

    juce::WaitableEvent raised;

    library->addJob ("test-notify", [&raised] (QBLibraryJob& job)
    {
        auto& owner = job.getOwner();
        owner.notifyPackListChanged();
        owner.notifyLoadedPresetChanged();
        owner.notifyPackImageChanged (7);
        owner.notifySelectedPackChanged();
        raised.signal();
    });

    // The event is signalled after the fourth call, so all four are pending here. The message loop
    // has not run since, which is why the recorder must still be empty.
    ASSERT_TRUE (raised.wait (5000));

    EXPECT_TRUE (recorder.take().empty()) << "nothing is called on the job's thread";

    // The name is read when the listener is called, not when the job raised the call.
    library->setLoadedPreset ("UNewest");
    // This drops the events that setting the name raised directly on this thread, so that the next
    // check sees only the job's calls.
    recorder.take();
    runMessageLoop();

    EXPECT_EQ (recorder.take(), (Events { "packs", "loaded UNewest", "image 7", "selected" }));
}

//==============================================================================
TEST_F (QBLibraryManagerTest, TheCurrentPackFollowsTheWorkingCopyTheSelectionOrTheLoadedPreset)
{
    std::vector<juce::String> presetOfPack;

    for (int i = 0; i < 3; ++i)
    {
        presetOfPack.push_back (addUserPreset ("P" + juce::String (i)));
        library->getPacks().push_back (makePack ("Pack " + juce::String (i), { presetOfPack.back() }));
    }

    // Holds the selected index, the pack of the loaded preset, whether the library panel is shown,
    // and the index of the expected current pack, with -1 for none.
    struct Case { int selected; int loadedPack; bool libraryShown; int current; };

    // The selection wins while the panel is shown, and the loaded preset's pack wins while it is
    // hidden. Each falls back to the other when it is unset, as in the second and fifth rows.
    const std::vector<Case> cases {
        { -1,  2, false, 2 },     // no selection: the loaded preset's pack
        { -1,  2, true,  2 },
        {  1,  2, true,  1 },     // the library shows the selection
        {  1,  2, false, 2 },     // hidden: the loaded preset's pack
        {  1, -1, false, 1 },     // nothing loaded: the selection
        {  3, -1, true, -1 },     // an index equal to the count names no pack
        { -1, -1, false, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("selected " + juce::String (c.selected) + ", loaded " + juce::String (c.loadedPack)
                      + (c.libraryShown ? ", library shown" : ", library hidden"));

        // The selection is cleared before the preset is recorded, so that the one left by the
        // previous case cannot affect which pack the preset is counted to.
        library->setSelectedPackIndex (-1);
        library->setLoadedPreset (c.loadedPack >= 0 ? presetOfPack[(size_t) c.loadedPack] : juce::String());
        EXPECT_EQ (library->getLoadedPresetPackIndex(), c.loadedPack);

        library->setSelectedPackIndex ((juce::int16) c.selected);
        manager().setShowLibraryPanel (c.libraryShown);

        // Pointers are compared, so the manager must return the listed pack itself and not an
        // equal copy.
        const auto* expected = c.current >= 0 ? library->getPacks()[(size_t) c.current].get() : nullptr;
        EXPECT_EQ (library->getCurrentPack(), expected);
    }

    // The working copy beats everything.
    auto* copy = library->createCachedPack (0);
    // The working copy is a separate object with the same presets, so edits to it do not touch the
    // listed pack.
    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copy, library->getPacks()[0].get());
    EXPECT_EQ (copy->presets, library->getPacks()[0]->presets);
    // The last case left nothing selected and nothing loaded, so without the working copy the
    // result here would be null.
    EXPECT_EQ (library->getCurrentPack(), copy);
}

TEST_F (QBLibraryManagerTest, ThemeColoursComeFromTheCurrentPackOrTheDefaults)
{
    // Indexes 0 to 3 are the layer colours, 4 and 5 the top and bottom of the gradient and 6 the
    // button background. From 7 on the colour is white.
    const std::vector<juce::uint32> defaults { 0xFFFF6370, 0xFFFFB46B, 0xFF70CF97, 0xFF6561FC, 0xFF434153, 0xFF32313E, 0xFF25252F, 0xFFFFFFFF, 0xFFFFFFFF };

    for (juce::uint8 i = 0; i < defaults.size(); ++i)
        EXPECT_EQ (library->getPackColour (i).getARGB(), defaults[i]) << (int) i;

    // An index far past the table gives white as well, so callers need no range check.
    EXPECT_EQ (library->getPackColour (255).getARGB(), 0xFFFFFFFF);

    auto pack = makePack ("Blue");
    // The values run from 1 to 7 in index order, so index i must return i + 1 and a swapped pair
    // of fields shows up at once.
    pack->layerColours = { 1, 2, 3, 4 };
    pack->gradientTop = 5;
    pack->gradientBottom = 6;
    pack->buttonBackground = 7;
    library->getPacks().push_back (std::move (pack));
    library->setSelectedPackIndex (0);

    for (juce::uint8 i = 0; i < 7; ++i)
        EXPECT_EQ (library->getPackColour (i).getARGB(), (juce::uint32) i + 1) << (int) i;

    EXPECT_EQ (library->getPackColour (7).getARGB(), 0xFFFFFFFF) << "the master section draws in white";
}

//==============================================================================
TEST_F (QBLibraryManagerTest, PresetsLoadOrReportAndRecordTheirPackAndTags)
{
    // The tags are kept as single bytes, so values outside 0 to 255 wrap: 300 becomes 300 - 256 =
    // 44, and -1 becomes 255.
    writePresetFile (userPreset ("Tagged"), 300, 5, -1);
    library->getPacks().push_back (makePack ("A"));
    library->getPacks().push_back (makePack ("B", { "UTagged" }));
    library->addListener (&recorder);

    library->loadPreset ("UTagged");
    EXPECT_EQ (recorder.take(), (Events { "loaded UTagged", "cached" }));
    // Only pack B lists the preset, so its index 1 is recorded while nothing is selected.
    EXPECT_EQ (library->getLoadedPresetPackIndex(), 1);
    EXPECT_EQ (library->getLoadedPresetTags(), (std::array<juce::uint8, 3> { 44, 5, 255 }));

    // Loaded again: applied again, the pack unchanged.
    library->loadPreset ("UTagged");
    // There is no "cached" this time because the preset's pack is still index 1.
    EXPECT_EQ (recorder.take(), Events { "loaded UTagged" });

    // With a pack selected, the loaded preset belongs to it.
    library->setSelectedPackIndex (0);
    recorder.take();
    library->loadPreset ("UTagged");
    EXPECT_EQ (recorder.take(), (Events { "loaded UTagged", "cached" }));
    // Pack A does not list the preset, yet it is recorded as the owner because it is selected.
    EXPECT_EQ (library->getLoadedPresetPackIndex(), 0);

    // A file that holds no preset is reported by its display name and changes nothing.
    ASSERT_TRUE (importedPreset ("Deep House/Broken").create().wasOk());
    // Broken is an existing but empty file and Missing has no file at all. Both end in the same
    // popup, and neither may disturb the preset that is already loaded.
    library->loadPreset ("IDeep House/Broken");
    library->loadPreset ("UMissing");

    EXPECT_TRUE (recorder.take().empty());
    EXPECT_EQ (library->getLoadedPresetName(), "UTagged");

    const auto& queue = popups().getPopupQueue();
    ASSERT_EQ (queue.size(), 2u);
    EXPECT_EQ (queue[0]->getType(), QBPopupType::presetLoadFailed);
    EXPECT_EQ (queue[0]->getContent().labelText, "Failed to load preset with name:\r\n\r\nBroken");
    EXPECT_EQ (queue[1]->getContent().labelText, "Failed to load preset with name:\r\n\r\nMissing");
}

TEST_F (QBLibraryManagerTest, ARecordedPresetThatIsNoPresetHasNoPackAndNoTags)
{
    writePresetFile (userPreset ("Known"), 1, 2, 3);
    // UGone is listed in the pack but has no file, so being listed is not enough to give a preset
    // a pack.
    library->getPacks().push_back (makePack ("A", { "UKnown", "UGone" }));

    library->setLoadedPreset ("UKnown");
    EXPECT_EQ (library->getLoadedPresetPackIndex(), 0);
    EXPECT_EQ (library->getLoadedPresetTags(), (std::array<juce::uint8, 3> { 1, 2, 3 }));

    library->setLoadedPreset ("UGone");
    EXPECT_EQ (library->getLoadedPresetName(), "UGone");
    EXPECT_EQ (library->getLoadedPresetPackIndex(), -1);
    // The tags 1, 2, 3 of the preset before must not linger, so they go back to zero while the new
    // name is kept.
    EXPECT_EQ (library->getLoadedPresetTags(), (std::array<juce::uint8, 3> {}));
}

TEST_F (QBLibraryManagerTest, ARecordMadeOnAHostThreadArrivesOnTheMessageThread)
{
    std::thread host ([this] { library->setLoadedPreset ("UFromHost"); });
    // After the join the call has surely returned, so the name that is still empty below shows
    // that the change was posted and not made on the host's thread.
    host.join();

    EXPECT_EQ (library->getLoadedPresetName(), "");
    runMessageLoop();
    EXPECT_EQ (library->getLoadedPresetName(), "UFromHost");
}

//==============================================================================
TEST_F (QBLibraryManagerTest, ClosingWaitsForOwnJobsOnlyAndPostedCallsToAGoneManagerDoNothing)
{
    auto other = std::make_unique<QBLibraryManager> (manager(), foldersIn (root.folder.getChildFile ("other")));

    std::atomic<bool> ownStopped { false }, otherStopped { false }, posted { false };
    juce::WaitableEvent ownStarted, otherStarted;

    // Makes a job that signals once it runs and then loops until asked to exit. The flag is set as
    // its last step, so a true flag means the task got to its end. The event and the flag are held
    // by reference and must outlive the job.
    const auto untilAsked = [] (juce::WaitableEvent& started, std::atomic<bool>& stopped)
    {
        return [&started, &stopped] (QBLibraryJob& job)
        {
            started.signal();

            while (! job.shouldExit())
                juce::Thread::sleep (1);

            stopped = true;
        };
    };

    // Same name in both: only the owner decides which go.
    library->addJob ("long-job", untilAsked (ownStarted, ownStopped));
    other->addJob ("long-job", untilAsked (otherStarted, otherStopped));
    // Both jobs must be running before the manager closes. One that had not begun might never set
    // its flag.
    ASSERT_TRUE (ownStarted.wait (5000));
    ASSERT_TRUE (otherStarted.wait (5000));

    juce::WaitableEvent postedFromJob;

    // Both long jobs still occupy their threads, so the pool needs another free one for this job
    // to start within the five seconds.
    library->addJob ("poster", [&] (QBLibraryJob& job)
    {
        job.getOwner().callOnMessageThread ([&] (QBLibraryManager&) { posted = true; });
        postedFromJob.signal();
    });

    ASSERT_TRUE (postedFromJob.wait (5000));

    // The message loop has not run since the job posted its call, so that call is still waiting
    // when the manager goes.
    library.reset();
    EXPECT_TRUE (ownStopped) << "its own job returned before the manager went";
    EXPECT_FALSE (otherStopped);

    runMessageLoop();
    EXPECT_FALSE (posted) << "the posted call found its manager gone";

    other.reset();
    // The second job ran on through the first close and ends only when its own manager is closed.
    EXPECT_TRUE (otherStopped);
    makeLibrary();
}

TEST_F (QBLibraryManagerTest, ProgressPopupsOfAClosedManagerGoWithIt)
{
    // Stands for a popup of some other owner. The address of the progress value is what tells it
    // apart from the manager's popups below.
    std::atomic<double> foreignProgress { 0.0 };
    popups().addPopupMessage (QBPopupType::exportingProgress, {}, {}, &foreignProgress);
    library->showProgressPopup (QBPopupType::loadingProgress, library->importProgress);
    library->showProgressPopup (QBPopupType::processingProgress, library->archiveProgress);
    library->closeProgressPopup (QBPopupType::processingProgress, 0);
    // Three popups were opened and one was closed with no delay, which leaves the foreign one and
    // the loading one.
    ASSERT_EQ (popups().getPopupQueue().size(), 2u);
    // The popup points straight at a member of the manager, so it has to be closed with the
    // manager or it would read freed memory.
    EXPECT_EQ (popups().getNewestPopup()->getProgress(), &library->importProgress);

    // A popup posted by a job after its manager went is never opened either.
    juce::WaitableEvent posted;
    library->addJob ("late-popup", [&posted] (QBLibraryJob& job)
    {
        job.getOwner().showProgressPopup (QBPopupType::loadingProgress, job.getOwner().transferProgress);
        posted.signal();
    });
    // The job has asked for its popup, but the loop has not run, so the request is still pending
    // when the manager is closed.
    ASSERT_TRUE (posted.wait (5000));

    library.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    ASSERT_EQ (popups().getPopupQueue().size(), 1u);
    EXPECT_EQ (popups().getNewestPopup()->getProgress(), &foreignProgress);
    makeLibrary();
}

TEST (QBLibraryJob, RunsItsTaskOnceAndAlwaysFinishes)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    QBProcessor processor;
    auto& library = processor.getManager().getLibraryManager();

    int runs = 0;
    // The job is run by a direct call on this thread without a pool, so the plain int counter
    // needs no lock.
    QBLibraryJob job ("one", library, [&] (QBLibraryJob& self) { ++runs; EXPECT_EQ (&self.getOwner(), &library); });

    EXPECT_EQ (job.runJob(), juce::ThreadPoolJob::jobHasFinished);
    EXPECT_EQ (runs, 1);

    // A job without a task must finish too, or a pool would never be done with it.
    QBLibraryJob empty ("empty", library);
    EXPECT_EQ (empty.runJob(), juce::ThreadPoolJob::jobHasFinished);

    // With a name, the selector wants both owner and name to match. Without one, the owner alone
    // decides, so it also takes the job called "empty".
    QBLibraryJob::OwnerSelector ownNamed (library, "one"), ownAny (library);
    EXPECT_TRUE (ownNamed.isJobSuitable (&job));
    EXPECT_FALSE (ownNamed.isJobSuitable (&empty));
    EXPECT_TRUE (ownAny.isJobSuitable (&empty));

    // Shares the name "one" but is not a library job. It has no owner to compare, so a selector
    // has to reject it by its type, and null likewise.
    struct ForeignJob : juce::ThreadPoolJob
    {
        ForeignJob() : juce::ThreadPoolJob ("one") {}
        JobStatus runJob() override     { return jobHasFinished; }
    } foreign;

    EXPECT_FALSE (ownAny.isJobSuitable (&foreign));
    EXPECT_FALSE (ownAny.isJobSuitable (nullptr));
}

} // namespace
