#include "library/LibraryTestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{

using namespace librarytest;

/**
    Three instances share one library folder, as instances in one host do: each changes its
    favourites quickly, so their save jobs overlap on the shared pool and all write the same
    file, and each instance is closed and made again while its writes run. Under
    ThreadSanitizer this checks that a save job reads nothing its manager changes and that
    closing waits for the manager's own jobs; without it, that the shared file is always whole.
*/
TEST (QBLibraryManagerRaceTest, InstancesSavingOneLibraryFileWhileTheyCloseAndOpen)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ScratchFolder root;
    const auto folders = foldersIn (root.folder);
    auto processor = std::make_unique<QBProcessor>();
    auto& manager = processor->getManager();

    std::vector<std::unique_ptr<QBLibraryManager>> instances;

    for (int i = 0; i < 3; ++i)
        instances.push_back (std::make_unique<QBLibraryManager> (manager, folders));

    for (int round = 0; round < 60; ++round)
    {
        auto& instance = instances[(size_t) round % instances.size()];
        instance->setFavorite ("URound" + juce::String (round), true);
        instance->setFavorite ("URound" + juce::String (round - 3), false);

        if (round % 7 == 0)
            instance = std::make_unique<QBLibraryManager> (manager, folders);

        const auto document = juce::parseXML (folders.presetsFolder.getChildFile ("library.kvx"));
        EXPECT_TRUE (document == nullptr || document->hasTagName ("Quillbright.Brindlex_PresetLibrary")) << round;
    }

    instances.clear();

    const auto document = juce::parseXML (folders.presetsFolder.getChildFile ("library.kvx"));
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->hasTagName ("Quillbright.Brindlex_PresetLibrary"));
}

/**
    A job raises notifications, popups and posted calls while the message thread changes the
    loaded preset and the favourites, then the manager is closed with the job still running.
    Everything the job raised arrives on the message thread, or not at all once the manager
    has gone; nothing is called on the job's thread.
*/
TEST (QBLibraryManagerRaceTest, AJobReportingWhileItsManagerChangesAndCloses)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ScratchFolder root;
    auto processor = std::make_unique<QBProcessor>();
    auto library = std::make_unique<QBLibraryManager> (processor->getManager(), foldersIn (root.folder));

    struct Counter : QBLibraryManager::Listener
    {
        void loadedPresetChanged (juce::String name) override   { names.push_back (name); }
        void packListChanged() override                         { ++packLists; }

        std::vector<juce::String> names;
        int packLists = 0;
    } counter;

    library->addListener (&counter);

    std::atomic<int> reports { 0 };
    std::atomic<int> posted { 0 };
    juce::WaitableEvent started;

    library->addJob ("reporting-job", [&] (QBLibraryJob& job)
    {
        started.signal();
        auto& owner = job.getOwner();

        while (! job.shouldExit())
        {
            owner.notifyPackListChanged();
            owner.notifyLoadedPresetChanged();
            owner.importProgress = (double) (reports % 100) / 100.0;
            owner.callOnMessageThread ([&posted] (QBLibraryManager&) { ++posted; });
            owner.showProgressPopup (QBPopupType::loadingProgress, owner.importProgress);

            if (reports % 2 == 0)
                owner.closeProgressPopup (QBPopupType::loadingProgress, 0);
            ++reports;
            juce::Thread::sleep (1);
        }
    });

    ASSERT_TRUE (started.wait (5000));

    for (int i = 0; i < 200 && reports < 50; ++i)
    {
        library->setLoadedPreset ("UName" + juce::String (i));
        library->setFavorite ("UName" + juce::String (i % 5), i % 2 == 0);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    library->removeListener (&counter);
    library.reset();
    const auto postedBeforeClosing = posted.load();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_GT (counter.packLists, 0);
    EXPECT_EQ (posted.load(), postedBeforeClosing) << "calls posted to a closed manager do nothing";
    EXPECT_TRUE (processor->getManager().getPopupController().getPopupQueue().empty())
        << "progress popups left open by the closed manager's job went with it";

    for (const auto& name : counter.names)
        EXPECT_TRUE (name.startsWith ("UName")) << "always the name held when the listener ran";
}

} // namespace
