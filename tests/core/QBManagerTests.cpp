#include "core/QBManager.h"

#include "core/QBProcessor.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "library/QBLibraryManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

struct MasterRecorder : QBMaster::Listener
{
    void masterVolumeChanged (float volume) override    { volumes.push_back (volume); }

    std::vector<float> volumes;
};

struct LibraryRecorder : QBLibraryManager::Listener
{
    void loadedPresetChanged() override             { ++loadedPreset; }
    void selectedPackChanged() override             { ++selectedPack; }
    void browserFolderChanged() override            { ++browserFolder; }
    void presetFilterCategoryChanged() override     { ++filterCategory; }

    int loadedPreset = 0, selectedPack = 0, browserFolder = 0, filterCategory = 0;
};

class QBManagerTest : public ::testing::Test
{
protected:
    QBManager& manager()    { return processor->getManager(); }

    static void runMessageLoop()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = std::make_unique<QBProcessor>();
};

TEST_F (QBManagerTest, StartsWithTheDefaultEditorAndLevels)
{
    EXPECT_EQ (manager().getEditorWidth(), 1024);
    EXPECT_EQ (manager().getEditorHeight(), 768);
    EXPECT_EQ (manager().getCurrentEditorPanel(), 0);
    EXPECT_TRUE (manager().isShowingMappedRange());

    EXPECT_EQ (manager().getMaster().getVolume(), 0.85f);

    for (int i = 0; i < QBManager::numLayers; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (manager().getLayer (i).getIndex(), i);
        EXPECT_EQ (manager().getLayer (i).getVolume(), 0.75f);
    }
}

TEST_F (QBManagerTest, ThePreviewInstrumentPlaysOnTheLowerZoneOnly)
{
    const auto layout = manager().getPreviewInstrument().getZoneLayout();
    const auto lower = layout.getLowerZone();

    EXPECT_TRUE (lower.isActive());
    EXPECT_EQ (lower.numMemberChannels, 15);
    EXPECT_EQ (lower.perNotePitchbendRange, 96);
    EXPECT_EQ (lower.masterPitchbendRange, 2);
    EXPECT_FALSE (layout.getUpperZone().isActive());
}

TEST_F (QBManagerTest, InitialStateNotifiesOnlyWhatItChanges)
{
    auto& master = manager().getMaster();
    auto& library = manager().getLibraryManager();

    master.setVolume (0.5f, false);
    library.setLoadedPreset ("USomething");
    library.setSelectedPackIndex (2);
    library.setBrowserFolder (1);
    library.setPresetFilterCategory (3);

    MasterRecorder masterRecorder;
    LibraryRecorder libraryRecorder;
    master.addListener (&masterRecorder);
    library.addListener (&libraryRecorder);

    // On the message thread the listeners hear of each change before initState returns.
    manager().initState();

    EXPECT_EQ (masterRecorder.volumes, std::vector<float> { 0.85f });
    EXPECT_EQ (libraryRecorder.loadedPreset, 1);

    manager().initState();
    runMessageLoop();

    EXPECT_EQ (masterRecorder.volumes, std::vector<float> { 0.85f });
    EXPECT_EQ (libraryRecorder.loadedPreset, 1);
    EXPECT_EQ (libraryRecorder.selectedPack, 1);
    EXPECT_EQ (libraryRecorder.browserFolder, 1);
    EXPECT_EQ (libraryRecorder.filterCategory, 1);

    EXPECT_EQ (master.getVolume(), 0.85f);
    EXPECT_EQ (library.getLoadedPreset(), "");
    EXPECT_EQ (library.getSelectedPackIndex(), -1);
    EXPECT_EQ (library.getBrowserFolder(), 0);
    EXPECT_EQ (library.getPresetFilterCategory(), 0);

    master.removeListener (&masterRecorder);
    library.removeListener (&libraryRecorder);
}

} // namespace
