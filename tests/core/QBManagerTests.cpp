/*
 * Drives the manager owned by a real QBProcessor and checks its defaults, its return to the
 * initial state and its navigation notifications. The fixture starts JUCE and then builds a new
 * processor for each test, so no test inherits another's state. The navigation tests attach a
 * recorder that writes callbacks down as short texts, and mostly compare the whole list, so a
 * missing, extra or reordered call fails. Changes made on the test's thread, which is the message
 * thread, are heard before the setter returns, while changes from another thread wait until the
 * message loop runs.
 */
#include "core/QBManager.h"

#include "core/QBProcessor.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSoundsManager.h"
#include "library/QBLibraryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// Keeps the volumes themselves rather than a count, so one comparison checks both how often the
// master notified and with what value.
struct MasterRecorder : QBMaster::Listener
{
    void masterVolumeChanged (float volume) override    { volumes.push_back (volume); }

    std::vector<float> volumes;
};

// Counts calls only; the test reads the resulting values back from the library.
struct LibraryRecorder : QBLibraryManager::Listener
{
    void loadedPresetChanged (juce::String) override    { ++loadedPreset; }
    void cachedPackChanged() override                   { ++cachedPack; }
    void selectedPackChanged() override                 { ++selectedPack; }
    void browserFolderChanged() override                { ++browserFolder; }
    void presetFilterChanged() override                 { ++filterCategory; }

    int loadedPreset = 0, cachedPack = 0, selectedPack = 0, browserFolder = 0, filterCategory = 0;
};

/** Every navigation notification as text, in order. */
struct NavigationRecorder : QBManager::Listener
{
    // Enumerators are recorded as their integer values, so the expected texts depend on the order
    // of the enums: controls gives "page 1", settings gives "overlay 2" and engine3 gives "engine
    // 2". Reordering an enum breaks these tests even if navigation still works.
    void setCurrentEditorPanel (QBEditorPanel p) override                       { events.push_back ("page " + std::to_string ((int) p)); }
    void setCurrentExtraPanel (QBExtraPanel p) override                         { events.push_back ("overlay " + std::to_string ((int) p)); }
    void setCurrentModulationEnginePanel (QBModulationEnginesPanels p) override { events.push_back ("engine " + std::to_string ((int) p)); }
    void setEditorSize (int w, int h) override                                  { events.push_back ("size " + std::to_string (w) + "x" + std::to_string (h)); }
    void updateKeysWithSoundAttached() override                                 { events.push_back ("keys"); }
    void closeSoundEditor() override                                            { events.push_back ("close"); }
    void setShowMappedRange (bool show) override                                { events.push_back (show ? "ranges on" : "ranges off"); }

    // Hands over the list and leaves an empty one behind, so the next call returns only events
    // that came later.
    std::vector<std::string> takeEvents()   { return std::exchange (events, {}); }

    std::vector<std::string> events;
};

class QBManagerTest : public ::testing::Test
{
protected:
    QBManager& manager()    { return processor->getManager(); }

    // Dispatches messages for 50 ms, which delivers calls queued for the message thread. It must
    // run on that thread.
    static void runMessageLoop()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    // Declared before the processor: members are destroyed in reverse order, so JUCE's message
    // manager outlives everything the processor owns.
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
        // Adds the layer index to a failure message, as the expectations in the loop look alike
        // for each layer.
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
    // An MPE lower zone uses channel 1 as its master, so 15 members take channels 2 to 16 and
    // leave none for an upper zone. The two pitchbend ranges are in semitones.
    EXPECT_EQ (lower.numMemberChannels, 15);
    EXPECT_EQ (lower.perNotePitchbendRange, 96);
    EXPECT_EQ (lower.masterPitchbendRange, 2);
    EXPECT_FALSE (layout.getUpperZone().isActive());
}

TEST_F (QBManagerTest, InitialStateNotifiesOnlyWhatItChanges)
{
    auto& master = manager().getMaster();
    auto& library = manager().getLibraryManager();

    // Moves each value away from its initial state before the recorders are attached. The reset
    // then has something to change, and these setup calls aren't counted.
    master.setVolume (0.5f, false);
    library.setLoadedPreset ("USomething");
    library.setSelectedPackIndex (2);
    library.setBrowserFolder (QBLibraryManager::FolderId::userFolder);
    library.setPresetFilterCategory (3);

    MasterRecorder masterRecorder;
    LibraryRecorder libraryRecorder;
    master.addListener (&masterRecorder);
    library.addListener (&libraryRecorder);

    // On the message thread the listeners hear of each change before initState returns.
    manager().initState();

    EXPECT_EQ (masterRecorder.volumes, std::vector<float> { 0.85f });
    EXPECT_EQ (libraryRecorder.loadedPreset, 1);

    // The second reset finds the values already initial and must stay silent. Running the loop
    // afterwards gives any queued notification the chance to arrive and spoil the counts.
    manager().initState();
    runMessageLoop();

    EXPECT_EQ (masterRecorder.volumes, std::vector<float> { 0.85f });
    EXPECT_EQ (libraryRecorder.loadedPreset, 1);
    EXPECT_EQ (libraryRecorder.cachedPack, 1) << "the loaded preset's pack is looked up again";
    EXPECT_EQ (libraryRecorder.selectedPack, 1);
    EXPECT_EQ (libraryRecorder.browserFolder, 1);
    EXPECT_EQ (libraryRecorder.filterCategory, 1);

    EXPECT_EQ (master.getVolume(), 0.85f);
    EXPECT_EQ (library.getLoadedPresetName(), "");
    EXPECT_EQ (library.getSelectedPackIndex(), -1);
    EXPECT_EQ (library.getBrowserFolder(), QBLibraryManager::FolderId::soundsFolder);
    EXPECT_EQ (library.getPresetFilterCategory(), 0);

    // The recorders are locals and die before the fixture's processor, so they have to be detached
    // here.
    master.removeListener (&masterRecorder);
    library.removeListener (&libraryRecorder);
}

//==============================================================================
class ManagerNavigationTest : public QBManagerTest
{
protected:
    // The base fixture is complete when this body runs, so the manager already exists. The
    // destructor detaches the recorder while both are still alive.
    ManagerNavigationTest()     { manager().addListener (&recorder); }
    ~ManagerNavigationTest() override   { manager().removeListener (&recorder); }

    using Events = std::vector<std::string>;
    NavigationRecorder recorder;
};

// Asking for the current page acts as a toggle back to main. The second request for controls
// therefore gives "page 0", and asking for main while on main resolves to main again and still
// notifies.
TEST_F (ManagerNavigationTest, ThePageAlreadyShownGoesBackToMain)
{
    manager().setCurrentEditorPanel (QBEditorPanel::controls);
    manager().setCurrentEditorPanel (QBEditorPanel::controls);
    manager().setCurrentEditorPanel (QBEditorPanel::main);

    EXPECT_EQ (recorder.takeEvents(), (Events { "page 1", "page 0", "page 0" }));
    EXPECT_EQ (manager().getCurrentEditorPanel(), 0);
}

// The order matters: the overlay reports none (0) before the new page is announced, so a listener
// never hears of the page with the overlay still open.
TEST_F (ManagerNavigationTest, APageChangeClosesTheOverlayFirst)
{
    manager().setCurrentExtraPanel (QBExtraPanel::settings);
    manager().setCurrentEditorPanel (QBEditorPanel::effects);

    EXPECT_EQ (recorder.takeEvents(), (Events { "overlay 2", "overlay 0", "page 2" }));
    EXPECT_EQ (manager().getCurrentExtraPanel(), QBExtraPanel::none);
}

// Showing the library announces page 7, but the current page stays 4. That is how hiding it can
// announce page 4 again without the caller naming a page.
TEST_F (ManagerNavigationTest, TheLibraryCoversThePageWithoutChangingIt)
{
    manager().setCurrentEditorPanel (QBEditorPanel::master);
    manager().setShowLibraryPanel (true);
    manager().setShowLibraryPanel (false);

    EXPECT_EQ (recorder.takeEvents(), (Events { "page 4", "page 7", "page 4" }));
    EXPECT_EQ (manager().getCurrentEditorPanel(), 4);

    // A page tab hides the library; the library's own tab keeps it.
    manager().setShowLibraryPanel (true);
    manager().setCurrentEditorPanel (QBEditorPanel::library);
    EXPECT_TRUE (manager().isShowingLibraryPanel());
    manager().setCurrentEditorPanel (QBEditorPanel::chords);
    EXPECT_FALSE (manager().isShowingLibraryPanel());
}

TEST_F (ManagerNavigationTest, ClosingTheSoundEditorReturnsToThePageBeforeAndStopsThePreview)
{
    auto& engine = manager().getLayer (2).getSamplerEngine();
    // The preview plays the selected sound, so the layer gets one sound and it is selected before
    // the editor opens.
    QBSamplerSound::Ptr sound (new QBSamplerSound (2, 60, 60));
    engine.getSounds().addSound (sound);
    engine.getSounds().setSelectSound (sound.get(), false);

    manager().setCurrentEditorPanel (QBEditorPanel::controls);
    manager().showSoundEditor (2);

    EXPECT_TRUE (manager().isSoundEditorVisible());
    EXPECT_EQ (manager().getSoundEditorLayer(), 2);
    EXPECT_EQ (manager().getCurrentEditorPanel(), 1) << "the page under the sound editor stays";

    engine.setPreviewSelectedSound (true);
    // Stops the test if the preview never started, since the later check that it has ended would
    // then prove nothing.
    ASSERT_TRUE (engine.isPreviewActive());

    manager().closeSoundEditor();

    EXPECT_EQ (recorder.takeEvents(), (Events { "page 1", "page 5", "close", "page 1" }));
    EXPECT_FALSE (manager().isSoundEditorVisible());
    EXPECT_FALSE (engine.isPreviewActive());
}

// Leaving by a page tab sends only the new page, with no "close" event and no return to the page
// underneath. The preview keeps running, in contrast to closeSoundEditor.
TEST_F (ManagerNavigationTest, APageTabClosesTheSoundEditorSilently)
{
    auto& engine = manager().getLayer (0).getSamplerEngine();
    QBSamplerSound::Ptr sound (new QBSamplerSound (0, 60, 60));
    engine.getSounds().addSound (sound);
    engine.getSounds().setSelectSound (sound.get(), false);

    manager().showSoundEditor (0);
    engine.setPreviewSelectedSound (true);
    manager().setCurrentEditorPanel (QBEditorPanel::arpeggiator);

    EXPECT_EQ (recorder.takeEvents(), (Events { "page 5", "page 6" }));
    EXPECT_FALSE (manager().isSoundEditorVisible());
    EXPECT_TRUE (engine.isPreviewActive()) << "only closing the sound editor stops the preview";
}

TEST_F (ManagerNavigationTest, EqualValuesNotifyNobody)
{
    // The first three calls repeat the startup values. The size does differ from 1024 x 768, but
    // without the third argument setEditorSize tells no listener.
    manager().setCurrentExtraPanel (QBExtraPanel::none);
    manager().setCurrentModulationEnginePanel (QBModulationEnginesPanels::engine1);
    manager().setShowMappedRange (true);
    manager().setEditorSize (1100, 800);
    EXPECT_EQ (recorder.takeEvents(), Events {});

    manager().setCurrentModulationEnginePanel (QBModulationEnginesPanels::engine3);
    manager().setShowMappedRange (false);
    manager().setEditorSize (1200, 900, true);
    manager().setCurrentExtraPanel (QBExtraPanel::info);
    // A repeated overlay is ignored, unlike a repeated page, so info appears once in the events.
    manager().setCurrentExtraPanel (QBExtraPanel::info);

    EXPECT_EQ (recorder.takeEvents(), (Events { "engine 2", "ranges off", "size 1200x900", "overlay 1" }));
}

TEST_F (ManagerNavigationTest, NotificationsFromOtherThreadsArriveOnTheMessageThreadWithTheLatestValue)
{
    std::thread other ([this]
    {
        manager().setCurrentModulationEnginePanel (QBModulationEnginesPanels::engine2);
        manager().setCurrentModulationEnginePanel (QBModulationEnginesPanels::engine4);
    });
    // Joining first ensures both changes are made and queued before the recorder is read.
    other.join();

    EXPECT_EQ (recorder.takeEvents(), Events {});
    runMessageLoop();
    // Each change queues its own call, but the value is read on delivery. Both calls therefore
    // report engine4, as "engine 3", and engine2 is never seen.
    EXPECT_EQ (recorder.takeEvents(), (Events { "engine 3", "engine 3" }));
}

TEST_F (ManagerNavigationTest, AStoredPageEqualToTheCurrentOneGivesTheMainPage)
{
    // Saving first fills the element with a full state, of which only the page and the mapped
    // range flag are then replaced.
    juce::XmlElement state ("Quillbright.Brindlex_State");
    manager().saveState (state, false);
    state.setAttribute ("e-panel", 3);
    state.setAttribute ("e-mapLines", 0);

    manager().setCurrentEditorPanel (QBEditorPanel::modulation);
    // Drops the event of the page change just made, so what follows comes from loadState alone.
    recorder.takeEvents();
    manager().loadState (&state, false);

    const auto events = recorder.takeEvents();
    // The stored page 3 is the one already shown, so loading it triggers the toggle to main. Only
    // these two events are looked for; their order and any others are left open.
    EXPECT_NE (std::find (events.begin(), events.end(), "page 0"), events.end());
    EXPECT_NE (std::find (events.begin(), events.end(), "ranges off"), events.end());
    EXPECT_EQ (manager().getCurrentEditorPanel(), 0);
}

} // namespace
