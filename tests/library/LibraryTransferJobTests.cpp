// Moving the sample library: QBLibraryManager::setLibraryPath, its question and
// LibraryTransferJob with its progress popup.

#include "library/LibraryTransferJob.h"

#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>

using namespace librarytest;
using namespace ziptest;

namespace
{

// Drives a move the way a user would: setLibraryPath raises the question, answer presses one of
// its buttons, and waitForJobs runs the pool and the message loop until the move has settled. The
// tests then compare both folder trees, the open popups and the path in the library file.
class LibraryTransfer : public LibraryTest
{
protected:
    juce::File oldLibrary() const   { return folders.documentsFolder; }
    // Only a path: each test creates the folder itself, because setLibraryPath ignores a folder
    // that does not exist.
    juce::File newLibrary() const   { return root / "New Place"; }

    void write (const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    /** Twice: the end of the move queues the deletion of the old copies. */
    void waitForJobs()
    {
        for (int round = 0; round < 2; ++round)
        {
            // The name list includes queued jobs as well as running ones. Dispatching instead of
            // sleeping lets messages posted by the job arrive meanwhile. There is no timeout, so a
            // job that never ends hangs the test.
            while (pool().getNamesOfAllJobs (false).contains (LibraryTransferJob::jobName))
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

            // A job can leave the pool while its end is still an undelivered message. In the first
            // round this delivers that message, which queues the deletion that the second round
            // waits for.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
    }

    QBPopupController::Popup* newest()      { return popups().getNewestPopup(); }

    void answer (int result)
    {
        // A failed ASSERT returns from this helper only, so the calling test carries on. The null
        // check has to come first because the later lines dereference the popup.
        ASSERT_NE (newest(), nullptr);
        ASSERT_EQ (newest()->getType(), QBPopupType::confirmLibraryTransfer);
        popups().pressButton (*newest(), result);
    }

    /** The library file's "path", once the file has been written. */
    juce::String storedPath()
    {
        // Reads the file once without waiting, so call it after waitForJobs. A missing or
        // malformed file gives "(no file)", a document without the attribute "(none)".
        const auto document = juce::XmlDocument::parse (libraryFile());
        return document != nullptr ? document->getStringAttribute ("path", "(none)") : juce::String ("(no file)");
    }
};

TEST_F (LibraryTransfer, TheSameFolderOrNoneShowsNothingAndNoChangesNothing)
{
    ASSERT_TRUE (newLibrary().createDirectory().wasOk());

    library->setLibraryPath (juce::File (oldLibrary().getFullPathName()));
    library->setLibraryPath (root / "missing");
    library->setLibraryPath ({});
    // One check covers all three calls, since a popup opened by any of them would still be in the
    // queue.
    EXPECT_EQ (newest(), nullptr);

    write (oldLibrary() / "Imported Samples/Drums/kick.wav", "kick");
    library->setLibraryPath (newLibrary());
    ASSERT_NE (newest(), nullptr);
    EXPECT_EQ (newest()->getContent().listText, "Old sample library location:\r\n" + oldLibrary().getFullPathName()
                                               + "\r\n\r\nNew sample library location:\r\n" + newLibrary().getFullPathName());
    answer (QBPopupController::resultNo);
    waitForJobs();

    EXPECT_EQ (library->getSampleLibraryFolder(), oldLibrary());
    EXPECT_TRUE ((oldLibrary() / "Imported Samples/Drums/kick.wav").existsAsFile());
    EXPECT_FALSE ((newLibrary() / "Imported Samples").exists());
}

TEST_F (LibraryTransfer, SamplesMoveWithTheirPlacesAndTheNewLocationIsSavedBeforeTheOldCopiesGo)
{
    ASSERT_TRUE (newLibrary().createDirectory().wasOk());
    write (oldLibrary() / "Imported Samples/Drums/kick.wav", "kick");
    write (oldLibrary() / "Imported Samples/Drums/samples.qvsample", "archive");
    // The upper-case extension checks that samples are recognised regardless of case; notes.txt
    // below is the counterexample that has to stay behind.
    write (oldLibrary() / "Loops/LOOP.WAV", "loop");
    write (oldLibrary() / "Loops/old.wma", "wma");
    write (oldLibrary() / "Loops/notes.txt", "notes");

    auto told = 0;
    library->onLibraryPathChanged = [&told] { ++told; };
    library->setLibraryPath (newLibrary());
    answer (QBPopupController::resultYes);
    waitForJobs();

    EXPECT_EQ (library->getSampleLibraryFolder(), newLibrary());
    // Exactly one notice for the whole move, although it takes both a copying and a deleting job.
    EXPECT_EQ (told, 1);
    EXPECT_EQ (storedPath(), newLibrary().getFullPathName());
    // Both the question and the progress popup must have closed by themselves.
    EXPECT_EQ (popups().getPopupQueue().size(), 0u);

    for (const auto* moved : { "Imported Samples/Drums/kick.wav", "Imported Samples/Drums/samples.qvsample", "Loops/LOOP.WAV", "Loops/old.wma" })
    {
        EXPECT_TRUE ((newLibrary() / moved).existsAsFile()) << moved;
        EXPECT_FALSE ((oldLibrary() / moved).exists()) << moved;
    }

    EXPECT_EQ ((newLibrary() / "Loops/LOOP.WAV").loadFileAsString(), "loop");
    EXPECT_TRUE ((oldLibrary() / "Loops/notes.txt").existsAsFile()) << "only samples move";
    EXPECT_FALSE ((newLibrary() / "Loops/notes.txt").exists());
    EXPECT_TRUE ((oldLibrary() / "Imported Samples/Drums").isDirectory()) << "the old folders stay";
}

TEST_F (LibraryTransfer, ALibraryWithoutSamplesMovesAtOnce)
{
    ASSERT_TRUE (newLibrary().createDirectory().wasOk());
    library->setLibraryPath (newLibrary());
    answer (QBPopupController::resultYes);
    waitForJobs();

    EXPECT_EQ (library->getSampleLibraryFolder(), newLibrary());
    // The folder is created at the new place even though there was nothing to copy into it.
    EXPECT_TRUE ((newLibrary() / "Imported Samples").isDirectory());
    EXPECT_EQ (storedPath(), newLibrary().getFullPathName());
}

TEST_F (LibraryTransfer, AFailedCopyOrAStopTakesTheCopiesBackAndKeepsTheOldLocation)
{
    ASSERT_TRUE (newLibrary().createDirectory().wasOk());
    // Three files put the blocked b.wav between two free ones: a copy made before the collision
    // has to be taken back, and one not yet made must not follow.
    write (oldLibrary() / "Imported Samples/A/a.wav", "a");
    write (oldLibrary() / "Imported Samples/B/b.wav", "b");
    write (oldLibrary() / "Imported Samples/C/c.wav", "c");

    // A file of the user's stands where one copy would go: never replaced, the move stops.
    write (newLibrary() / "Imported Samples/B/b.wav", "someone else's");
    library->setLibraryPath (newLibrary());
    answer (QBPopupController::resultYes);
    waitForJobs();

    EXPECT_EQ (library->getSampleLibraryFolder(), oldLibrary());
    ASSERT_NE (newest(), nullptr);
    EXPECT_EQ (newest()->getType(), QBPopupType::libraryTransferFailed);
    EXPECT_EQ (newest()->getContent().labelText, "Failed to move the sample library: this file could not be copied.\r\n\r\n"
                                                  "The library stays at its old location.");
    EXPECT_EQ (newest()->getContent().listText, (oldLibrary() / "Imported Samples/B/b.wav").getFullPathName()) << "the file is named";
    // The failure message is the single popup left, which shows that the progress popup is gone.
    EXPECT_EQ (popups().getPopupQueue().size(), 1u) << "the progress popup closed";
    // Taking copies back may delete only what this move wrote, so the file that was already there
    // keeps its text.
    EXPECT_EQ ((newLibrary() / "Imported Samples/B/b.wav").loadFileAsString(), "someone else's");
    EXPECT_FALSE ((newLibrary() / "Imported Samples/A/a.wav").exists());
    EXPECT_FALSE ((newLibrary() / "Imported Samples/C/c.wav").exists());

    for (const auto* kept : { "A/a.wav", "B/b.wav", "C/c.wav" })
        EXPECT_TRUE ((oldLibrary() / "Imported Samples" / kept).existsAsFile()) << kept;

    // Closes the failure message so that newest() finds the next question, then removes the
    // colliding file so that the second attempt starts with no files at the new place.
    popups().pressButton (*newest(), QBPopupController::resultOk);
    (newLibrary() / "Imported Samples/B/b.wav").deleteFile();

    // Stopped before the job ran: nothing is copied, the location stays, the new folders stay.
    {
        // Occupies every pool thread so that the move is still queued when it is stopped. The
        // block must end before waitForJobs, because the blocker's destructor is what frees the
        // threads.
        PoolBlocker blocker (*library, pool());
        library->setLibraryPath (newLibrary());
        answer (QBPopupController::resultYes);
        ASSERT_NE (newest(), nullptr);
        ASSERT_EQ (newest()->getType(), QBPopupType::libraryTransferProgress);
        // On the progress popup, resultOk is the button that stops the move.
        popups().pressButton (*newest(), QBPopupController::resultOk);
    }

    waitForJobs();
    EXPECT_EQ (library->getSampleLibraryFolder(), oldLibrary());
    EXPECT_TRUE ((newLibrary() / "Imported Samples").isDirectory());
    // The search is recursive but counts files only, so the empty folders left behind do not fail
    // it.
    EXPECT_TRUE (newLibrary().findChildFiles (juce::File::findFiles, true).isEmpty());
    EXPECT_TRUE ((oldLibrary() / "Imported Samples/A/a.wav").existsAsFile());
}

TEST_F (LibraryTransfer, StoppingAMoveLeavesTheCleanUpOfAnEarlierOneToFinish)
{
    const auto newer = root / "Newer Place";
    ASSERT_TRUE (newLibrary().createDirectory().wasOk());
    ASSERT_TRUE (newer.createDirectory().wasOk());
    write (oldLibrary() / "Imported Samples/A/a.wav", "a");

    // The first move copies everything; its end, which queues the deletion of the old copies,
    // is delivered while the pool is held, so the deletion waits in the queue.
    library->setLibraryPath (newLibrary());
    answer (QBPopupController::resultYes);

    // Sleeps instead of dispatching on purpose: the first move's end must stay undelivered until
    // the pool is blocked, or its deletion job could run straight away.
    while (pool().getNamesOfAllJobs (false).contains (LibraryTransferJob::jobName))
        juce::Thread::sleep (1);

    {
        PoolBlocker blocker (*library, pool());
        // Delivers the first move's end, which switches the location and queues the deletion
        // behind the blockers.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        ASSERT_EQ (library->getSampleLibraryFolder(), newLibrary());
        ASSERT_TRUE (pool().getNamesOfAllJobs (false).contains (LibraryTransferJob::jobName)) << "the clean-up waits";

        // A second move, stopped before it ran.
        library->setLibraryPath (juce::File (newer));
        answer (QBPopupController::resultYes);
        ASSERT_NE (newest(), nullptr);
        ASSERT_EQ (newest()->getType(), QBPopupType::libraryTransferProgress);
        popups().pressButton (*newest(), QBPopupController::resultOk);
        // Stopping must cancel the second move's job alone. Removing jobs by name would also drop
        // the waiting clean-up, which carries the same jobName, and the old a.wav would never be
        // deleted.
        EXPECT_TRUE (pool().getNamesOfAllJobs (false).contains (LibraryTransferJob::jobName)) << "the clean-up is still queued";
    }

    waitForJobs();
    EXPECT_EQ (library->getSampleLibraryFolder(), newLibrary());
    EXPECT_EQ ((newLibrary() / "Imported Samples/A/a.wav").loadFileAsString(), "a");
    // Shows that the clean-up really ran once the blocker let go, and was not merely still listed.
    EXPECT_FALSE ((oldLibrary() / "Imported Samples/A/a.wav").exists()) << "the earlier move's old copy went";
    EXPECT_FALSE ((newer / "Imported Samples/A/a.wav").exists()) << "the stopped move copied nothing";
}

} // namespace
