// The sound editor's groups panel (QBGroupsPanel) in the sound editor page of a real instance:
// its list, its six actions with their choosers and popups, the page's opening and closing of
// it, and a group carried from one layer to another through a real export and import.

#include "editor/framework/WidgetTestSupport.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBPopupController.h"
#include "editor/library/QBGroupsPanel.h"
#include "editor/sounds/QBSoundsEditorPanel.h"
#include "editor/sounds/QBSoundsMappingsEditor.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundSettings.h"
#include "engine/sampler/SamplerTestSupport.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

/** Every chooser the panel opens, answered later by the test. */
struct ChooserRecord
{
    QBFileChooser::Request request;
    QBFileChooser::ResultCallback answer;
};

// Runs the page on a real processor in a window of 1024 x 768. Group files are real files in the
// manager's groups folder, and choosers are caught by the launcher instead of being opened.
class GroupsPanelTest : public ::testing::Test
{
protected:
    GroupsPanelTest()
    {
        // The folder outlives a test, so it is emptied at both ends. The refresh makes the
        // manager's list agree with the empty folder.
        groupsFolder().deleteRecursively();
        groupsFolder().createDirectory();
        groups().refreshGroupList();
        window.setLookAndFeel (&lookAndFeel);
        window.addAndMakeVisible (*page);
        page->setBounds (window.getLocalBounds());
    }

    ~GroupsPanelTest() override
    {
        // Popups go first, then the page, while the window that shows it and the manager it was
        // built on still exist.
        closeAllPopups();
        page.reset();
        window.setLookAndFeel (nullptr);
        groupsFolder().deleteRecursively();
    }

    QBManager& manager()                    { return processor->getManager(); }
    QBGroupManager& groups()                { return manager().getLibraryManager().getGroupManager(); }
    juce::File groupsFolder()               { return groups().getGroupsFolder(); }
    QBGroupsPanel& panel()                  { return *page->groupsPanel; }
    QBGroupsPanel::ListOfGroups& list()     { return panel().getList(); }
    QBSoundsManager& soundsOf (int layer)   { return manager().getLayer (layer).getSamplerEngine().getSounds(); }
    QBPopupController& popups()             { return manager().getPopupController(); }

    // Writes one small group file for each name, then refreshes, since files written behind the
    // manager's back are not in its list until then. On disk a group is "Pad.qvgrp"; the manager
    // refers to it as "GPad".
    void writeGroups (const juce::StringArray& names, const juce::String& sounds = {})
    {
        for (const auto& name : names)
            ASSERT_TRUE (groupsFolder().getChildFile (name + ".qvgrp")
                             .replaceWithText ("<Quillbright.Brindlex_Group gv=\"1\" pv=\"1.2.1\" rrLayers=\"1\" rrMode=\"0\">"
                                               + sounds + "</Quillbright.Brindlex_Group>"));

        groups().refreshGroupList();
    }

    // Goes through the manager's flag, which the page follows by showing the panel.
    void open()                             { groups().setShowGroupPopupForSoundEditor (true); }

    /** Gives a layer sounds over samples in the sample library, each on its own keys, and saves
        them as a group that the layer then uses. */
    void makePlayableGroup (const juce::String& name, int layer)
    {
        const auto folder = sampleFolder();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        const std::pair<const char*, int> samples[] { { "low.wav", 36 }, { "high.wav", 60 } };

        for (const auto& [file, lowKey] : samples)
        {
            // The last argument to the writer is 0.36 for one file and 0.60 for the other, so
            // their contents differ and a mixed-up sample would be noticed when bytes are
            // compared.
            QBSoundSettings settings;
            settings.entries.push_back ({ QBSampleLocation::fromFile (samplertest::writeConstantWav (folder.getChildFile (file), 4800,
                                                                                                     lowKey / 100.0f)), 0 });
            settings.keyRangeLow = lowKey;
            settings.keyRangeHigh = lowKey + 24;
            ASSERT_NE (soundsOf (layer).loadSoundFromFile (settings, 0, 0, false, true, true), nullptr);
        }

        // Callers pass the plain name; the "G" that marks a group reference is put on here.
        ASSERT_TRUE (groups().saveGroupWithName ("G" + name, (juce::uint8) layer));
    }

    // Lies outside the groups folder, so the fixture does not clear it. A test that calls
    // makePlayableGroup deletes it at its end.
    juce::File sampleFolder()   { return manager().getLibraryManager().getSampleLibraryFolder().getChildFile ("Imported Samples/Mine"); }

    // Null when no button has the text. Tests look a button up again at each use instead of
    // keeping it over a change of the list.
    QBTextButton* findGroupButton (const juce::String& text)
    {
        for (int i = 0; i < list().getNumGroups(); ++i)
            if (list().getGroupButton (i).getButtonText() == text)
                return &list().getGroupButton (i);

        return nullptr;
    }

    // triggerClick only posts the click, so the loop runs here and callers can check the outcome
    // straight away.
    void clickAction (QBGroupsPanel::Action action)     { panel().getActionButton (action).triggerClick(); flush(); }

    static void flush()                     { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }

    /** Runs the message loop until `done` holds, for the background jobs; false if it never does. */
    static bool waitFor (const std::function<bool()>& done)
    {
        // Up to 2000 turns of 5 ms, about ten seconds, ending as soon as the condition holds. It
        // is asked once more at the end, so success on the last turn counts.
        for (int i = 0; i < 2000 && ! done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        return done();
    }

    // Takes the newest popup away until none is left, so popups stacked on each other all go.
    void closeAllPopups()
    {
        while (auto* popup = popups().getNewestPopup())
            popups().removePopupMessage (popup->getType(), 0);
    }

    // The members are in order of need: the program kind and JUCE stand before the processor is
    // created, and the processor before the page that takes its manager. They are destroyed the
    // other way round.
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    std::unique_ptr<QBProcessor> processor = createProcessor();
    QBDefaultLAF lookAndFeel;
    HeadlessWindow window { 1024, 768 };
    std::unique_ptr<QBSoundsEditorPanel> page = std::make_unique<QBSoundsEditorPanel> (manager());
    std::vector<ChooserRecord> choosers;
    // Each request is stored with its callback and no dialog opens. The test answers when it
    // likes, and may answer the same chooser several times.
    QBFileChooser::ScopedLauncher launcher { [this] (const QBFileChooser::Request& request, QBFileChooser::ResultCallback answer)
                                             { choosers.push_back ({ request, std::move (answer) }); } };
};

//==============================================================================
struct ListCase
{
    // With five buttons a row, 7 groups need 2 rows and 12 need 3.
    int numGroups;
    int rows;
};

// The names are out of order on purpose: "bass" is in lower case, and "Drums 10" stands before
// "Drums 9", which a plain text sort would leave so.
TEST_F (GroupsPanelTest, TheListShowsTheGroupsSortedFiveARowWithTheLayersOwnOn)
{
    const juce::StringArray names { "Pad", "bass", "Choir", "Drums 10", "Drums 9", "Echo", "Flute", "Gong", "Harp", "Ice", "Jazz", "Keys" };

    // An empty list, a second row partly filled, and a third row.
    for (const auto& c : { ListCase { 0, 0 }, ListCase { 7, 2 }, ListCase { 12, 3 } })
    {
        groupsFolder().deleteRecursively();
        groupsFolder().createDirectory();
        writeGroups ([&] { juce::StringArray some; for (int i = 0; i < c.numGroups; ++i) some.add (names[i]); return some; }());
        // Closing first makes every round start from a real opening, since the panel is still open
        // from the round before.
        groups().setShowGroupPopupForSoundEditor (false);
        open();

        ASSERT_TRUE (panel().isVisible()) << c.numGroups;
        ASSERT_EQ (list().getNumGroups(), c.numGroups);

        // Natural order without regard to case, from the top left.
        const auto sorted = groups().getGroupList();
        // The expected order comes from the manager's list, so this checks that the buttons follow
        // it one for one.
        auto entry = sorted.begin();

        for (int i = 0; i < c.numGroups; ++i, ++entry)
        {
            auto& button = list().getGroupButton (i);
            // The list holds references such as "GPad"; the button shows the name without its
            // first letter.
            EXPECT_EQ (button.getButtonText(), entry->substring (1));
            EXPECT_EQ (button.getComponentID(), "GroupPopMenuArea");
            // At 865 pixels a column is 173 wide. Button 7, for example, is in column 2 of row 1,
            // at x 346 and y 36.
            EXPECT_EQ (button.getX(), juce::roundToInt (list().getWidth() * 0.2f * (float) (i % 5))) << i;
            EXPECT_EQ (button.getY(), list().getGroupButton (0).getHeight() * (i / 5)) << i;
            EXPECT_FALSE (button.getToggleState()) << "the layer has no group";
        }

        // Without groups there is no button to measure, and the list must be 0 high.
        const auto buttonHeight = c.numGroups > 0 ? list().getGroupButton (0).getHeight() : 0;
        EXPECT_EQ (list().getHeight(), c.rows * buttonHeight) << c.numGroups;
    }

    // 4.2 % of the list's width (865 at 1024 x 768) high, a fifth of it wide.
    EXPECT_EQ (list().getWidth(), 865);
    // 4.2 % of 865 is 36.33, rounded to 36.
    EXPECT_EQ (list().getGroupButton (0).getHeight(), 36);
    EXPECT_EQ (list().getGroupButton (0).getWidth(), 173);
    // The viewport is wider than the list by the scroll bar: 865 + 12 = 877.
    EXPECT_EQ (panel().getViewport().getBounds(), juce::Rectangle<int> (73, 96, 877, 508));
    EXPECT_EQ (panel().getViewport().getScrollBarThickness(), 12);
}

// Two layers hold different groups, so that a panel looking at layer 0 instead of the sound
// editor's layer would light the wrong button and load into the wrong place.
TEST_F (GroupsPanelTest, TheSoundEditorLayersGroupIsOnAndAClickLoadsAGroupIntoThatLayerEvenWhenOn)
{
    writeGroups ({ "Bass", "Keys", "Pad" });
    // Chosen before the panel opens, and different from layer 0, which gets "Pad" below.
    manager().setSoundEditorLayer (2);
    ASSERT_TRUE (groups().loadGroupWithName ("GKeys", 2));
    ASSERT_TRUE (groups().loadGroupWithName ("GPad", 0));
    open();

    EXPECT_TRUE (findGroupButton ("Keys")->getToggleState());
    EXPECT_FALSE (findGroupButton ("Pad")->getToggleState()) << "another layer's group";
    EXPECT_FALSE (findGroupButton ("Bass")->getToggleState());

    struct Loads : QBGroupManager::Listener
    {
        void currentGroupChanged (juce::String reference) override  { heard.add (reference); }
        juce::StringArray heard;
    } loads;

    // Added after the two loads above, so that only the clicks are heard.
    groups().addListener (&loads);
    click (*findGroupButton ("Bass"), leftButton);
    EXPECT_EQ (groups().getGroupName (2), "GBass");
    EXPECT_EQ (groups().getGroupName (0), "GPad");
    EXPECT_TRUE (findGroupButton ("Bass")->getToggleState());
    EXPECT_FALSE (findGroupButton ("Keys")->getToggleState());

    click (*findGroupButton ("Bass"), leftButton);
    EXPECT_EQ (loads.heard, juce::StringArray ({ "GBass", "GBass" })) << "the group already on loads again";
    // The listener is a local and must be taken off before it goes out of scope.
    groups().removeListener (&loads);
}

TEST_F (GroupsPanelTest, TheActionsSitInOneRowAtTheirPlaces)
{
    open();
    // Both arrays run from left to right, so texts[i] belongs to order[i].
    const char* const texts[] { "CREATE NEW", "REMOVE", "IMPORT", "EXPORT", "DUPLICATE", "CLOSE" };
    const QBGroupsPanel::Action order[] { QBGroupsPanel::createNew, QBGroupsPanel::remove, QBGroupsPanel::import,
                                          QBGroupsPanel::exportGroup, QBGroupsPanel::duplicate, QBGroupsPanel::close };

    for (int i = 0; i < QBGroupsPanel::numActions; ++i)
    {
        auto& button = panel().getActionButton (order[i]);
        EXPECT_EQ (button.getButtonText(), texts[i]);
        EXPECT_EQ (button.getComponentID(), "GroupPopMenuArea");
        // Buttons are 141 wide with 4 pixels between them, which makes a step of 145. The first
        // starts at x 75 and the last at 75 + 5 x 145 = 800.
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (75 + 145 * i, 640, 141, 30)) << texts[i];
    }

    // The box: 90 % by 80 % of the page, centred, drawn in the darkest colour.
    const auto box = panel().getBoxBounds();
    // The margins are half of what is left over: 5 % of 1024 is 51.2 and 10 % of 768 is 76.8.
    EXPECT_NEAR (box.getX(), 51.2f, 0.001f);
    EXPECT_NEAR (box.getY(), 76.8f, 0.001f);
    EXPECT_NEAR (box.getWidth(), 921.6f, 0.001f);
    EXPECT_NEAR (box.getHeight(), 614.4f, 0.001f);
    const auto image = snapshot (panel());
    // This point lies in the box below the viewport, which ends at 96 + 508 = 604, and above the
    // buttons at 640, so nothing but the box is drawn there.
    EXPECT_EQ (pixel (image, 300, 620), juce::Colour (0xff1c1c23));
    EXPECT_EQ (pixel (image, 10, 10).getAlpha(), 0) << "outside the box the page shows through";
}

// The panel takes no presses on its bare area. They fall through to the page, which closes the
// panel unless the press began on one of the group controls.
TEST_F (GroupsPanelTest, PressesOnThePanelsOwnAreaReachThePageBeneathWhichClosesIt)
{
    writeGroups ({ "Pad" });
    open();
    ASSERT_TRUE (panel().isShowing());

    // A point in the box but on no button and outside the viewport goes to what lies beneath.
    const juce::Point<int> inTheBox (60, 620);
    auto* beneath = window.getComponentAt (inTheBox);
    ASSERT_NE (beneath, nullptr);
    EXPECT_FALSE (panel().isParentOf (beneath) || beneath == &panel());
    EXPECT_EQ (window.getComponentAt (panel().getActionButton (QBGroupsPanel::close).getBounds().getCentre()),
               &panel().getActionButton (QBGroupsPanel::close));

    // A press the page hears on a group control keeps the panel open.
    auto& button = panel().getActionButton (QBGroupsPanel::remove);
    // The event is moved into the page's coordinates but keeps the button as its original
    // component, which lets the page tell where the press began.
    page->mouseDown (mouseEvent (button, leftButton).getEventRelativeTo (page.get()));
    EXPECT_TRUE (panel().isVisible());

    // One on the mappings editor, heard through the page's mouse listening, closes it.
    page->mouseDown (mouseEvent (*page->mappingsEditor, leftButton).getEventRelativeTo (page.get()));
    EXPECT_FALSE (panel().isVisible());
    EXPECT_FALSE (groups().isShowingGroupPopupForSoundEditor());

    // With the panel closed, a press changes nothing.
    page->mouseDown (mouseEvent (*page, leftButton));
    EXPECT_FALSE (groups().isShowingGroupPopupForSoundEditor());

    open();
    clickAction (QBGroupsPanel::close);
    EXPECT_FALSE (panel().isVisible());
}

// The question stays tied to the group it named, not to what the layer holds when the answer
// comes. The test changes the layer, and then the list, between question and answer.
TEST_F (GroupsPanelTest, RemoveAsksWithTheNameAndRemovesOnlyTheGroupItNamed)
{
    writeGroups ({ "Keys", "Pad" });
    open();

    clickAction (QBGroupsPanel::remove);
    EXPECT_EQ (popups().getNewestPopup(), nullptr) << "nothing to remove without a group";

    ASSERT_TRUE (groups().loadGroupWithName ("GPad", 0));
    clickAction (QBGroupsPanel::remove);
    auto* question = popups().getNewestPopup();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getType(), QBPopupType::confirmDeleteGroup);
    EXPECT_TRUE (question->getContent().labelText.contains ("Pad"));

    // After "No", both the list entry and the file must still be there.
    ASSERT_TRUE (popups().pressButton (*question, QBPopupController::resultNo));
    EXPECT_TRUE (groups().isGroupListed ("GPad"));
    EXPECT_TRUE (groupsFolder().getChildFile ("Pad.qvgrp").existsAsFile());

    // The layer loads another group before the answer: the one the question named goes.
    clickAction (QBGroupsPanel::remove);
    // The layer now holds "Keys" while the open question is about "Pad". "Yes" must delete "Pad"
    // and leave the layer's new group alone.
    ASSERT_TRUE (groups().loadGroupWithName ("GKeys", 0));
    ASSERT_TRUE (popups().pressButton (*popups().getNewestPopup(), QBPopupController::resultYes));
    flush();
    EXPECT_FALSE (groups().isGroupListed ("GPad"));
    EXPECT_FALSE (groupsFolder().getChildFile ("Pad.qvgrp").exists());
    EXPECT_TRUE (groups().isGroupListed ("GKeys"));
    EXPECT_EQ (groups().getGroupName (0), "GKeys");
    EXPECT_EQ (findGroupButton ("Pad"), nullptr) << "the open list follows";

    // The named group went elsewhere meanwhile: the answer removes nothing.
    clickAction (QBGroupsPanel::remove);
    // The question names "Keys", which is removed here by another way. "Other" is then the group
    // within reach, and the late "Yes" must not take it instead.
    groups().removeGroup ("GKeys");
    flush();
    writeGroups ({ "Other" });
    ASSERT_TRUE (popups().pressButton (*popups().getNewestPopup(), QBPopupController::resultYes));
    flush();
    EXPECT_TRUE (groups().isGroupListed ("GOther"));
    EXPECT_TRUE (groupsFolder().getChildFile ("Other.qvgrp").existsAsFile());
}

// A duplicate becomes the layer's group. The first is "Pad Copy", and since that name is then
// taken, the next is "Pad Copy 2".
TEST_F (GroupsPanelTest, DuplicateSavesTheNextFreeCopyAndCreateNewStartsAnEmptyGroup)
{
    writeGroups ({ "Pad" });
    open();

    clickAction (QBGroupsPanel::duplicate);
    EXPECT_EQ (groups().getGroupList().size(), 1u) << "nothing to duplicate without a group";

    ASSERT_TRUE (groups().loadGroupWithName ("GPad", 0));
    clickAction (QBGroupsPanel::duplicate);
    EXPECT_EQ (groups().getGroupName (0), "GPad Copy");
    EXPECT_NE (findGroupButton ("Pad Copy"), nullptr) << "the open list follows";

    // Goes back to "Pad", since otherwise the second duplicate would be a copy of "Pad Copy".
    ASSERT_TRUE (groups().loadGroupWithName ("GPad", 0));
    clickAction (QBGroupsPanel::duplicate);
    EXPECT_EQ (groups().getGroupName (0), "GPad Copy 2");

    // Starting a new group closes the panel as well, so the empty sound editor is in view.
    clickAction (QBGroupsPanel::createNew);
    EXPECT_TRUE (groups().isCreateGroupActive());
    EXPECT_FALSE (panel().isVisible());
    EXPECT_EQ (soundsOf (0).getNumSounds(), 0);
}

// Import and export share one remembered folder. It moves when a file is chosen, and stays when
// the chooser is cancelled or answers with a folder.
TEST_F (GroupsPanelTest, ChoosersStartOnTheDesktopThenInTheFolderOfTheLastFileChosen)
{
    const auto desktop = manager().getDesktopFolder();
    // The folder has to exist, because a chooser is not given a missing one to start in.
    ASSERT_TRUE (desktop.createDirectory().wasOk());
    // createTempFile only finds an unused name, so the folder is made on the next line.
    const auto elsewhere = juce::File::createTempFile ("groups");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    // Export needs a group that has sounds, so an empty group file would not do here.
    makePlayableGroup ("Pad", 0);
    open();

    clickAction (QBGroupsPanel::import);
    ASSERT_EQ (choosers.size(), 1u);
    EXPECT_EQ (choosers[0].request.title, "Import group..");
    EXPECT_EQ (choosers[0].request.filePatterns, "*.qvgroup");
    EXPECT_EQ (choosers[0].request.initialFileOrDirectory, desktop);
    EXPECT_EQ (choosers[0].request.parent, &panel());
    EXPECT_TRUE ((choosers[0].request.flags & juce::FileBrowserComponent::openMode) != 0);

    // Cancelled, or a folder chosen: nothing changes.
    choosers[0].answer ({});
    choosers[0].answer (juce::URL (elsewhere));
    // The folder in the second answer exists, so it would show up here if it had been taken.
    EXPECT_EQ (panel().getLastFolder(), desktop);

    clickAction (QBGroupsPanel::exportGroup);
    ASSERT_EQ (choosers.size(), 2u);
    EXPECT_EQ (choosers[1].request.title, "Please select a location...");
    // The suggested file has the group's name without the "G".
    EXPECT_EQ (choosers[1].request.initialFileOrDirectory, desktop.getChildFile ("Pad.qvgroup"));
    EXPECT_EQ (choosers[1].request.filePatterns, "*.qvgroup");
    EXPECT_EQ (choosers[1].request.parent, nullptr);
    EXPECT_TRUE ((choosers[1].request.flags & juce::FileBrowserComponent::saveMode) != 0);
    EXPECT_TRUE ((choosers[1].request.flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0);

    choosers[1].answer (juce::URL (elsewhere.getChildFile ("Mine.qvgroup")));
    // The folder is remembered as soon as the file is chosen, before the background export has
    // written anything.
    EXPECT_EQ (panel().getLastFolder(), elsewhere);
    ASSERT_TRUE (waitFor ([&] { return elsewhere.getChildFile ("Mine.qvgroup").existsAsFile(); }));

    clickAction (QBGroupsPanel::import);
    // Import now starts where the export was saved.
    EXPECT_EQ (choosers.back().request.initialFileOrDirectory, elsewhere);

    elsewhere.deleteRecursively();
    sampleFolder().deleteRecursively();
}

TEST_F (GroupsPanelTest, ExportNeedsSoundsAndAMissingDesktopLeavesTheChooserAtItsOwnPlace)
{
    // This group file holds no sounds, so the layer has a group and still nothing to put in an
    // archive.
    writeGroups ({ "Pad" });
    ASSERT_TRUE (groups().loadGroupWithName ("GPad", 0));
    manager().getDesktopFolder().deleteRecursively();
    open();

    clickAction (QBGroupsPanel::exportGroup);
    EXPECT_TRUE (choosers.empty()) << "a layer without sounds has nothing to export";

    clickAction (QBGroupsPanel::import);
    ASSERT_EQ (choosers.size(), 1u);
    // An empty file tells the chooser to pick its own starting place.
    EXPECT_EQ (choosers[0].request.initialFileOrDirectory, juce::File());
}

//==============================================================================
TEST_F (GroupsPanelTest, AGroupExportedFromOneLayerAndImportedIntoAnotherPlaysTheSameSounds)
{
    makePlayableGroup ("Pad", 0);
    open();
    // Loads the group from its saved file, so the comparison below starts from what was stored.
    click (*findGroupButton ("Pad"), leftButton);
    ASSERT_EQ (soundsOf (0).getNumSounds(), 2);

    const auto outFolder = juce::File::createTempFile ("shared");
    ASSERT_TRUE (outFolder.createDirectory().wasOk());
    // Named differently from "Pad", so the imported group gets a reference of its own and the wait
    // below can tell it apart.
    const auto archive = outFolder.getChildFile ("Pad Shared.qvgroup");

    clickAction (QBGroupsPanel::exportGroup);
    ASSERT_FALSE (choosers.empty());
    choosers.back().answer (juce::URL (archive));
    // Waits until no popup is left as well, so that nothing from the export is still open when the
    // import starts.
    ASSERT_TRUE (waitFor ([&] { return archive.existsAsFile() && popups().getNewestPopup() == nullptr; }));

    // An import goes into the sound editor's layer, so switching here is what sends it to layer 1.
    manager().setSoundEditorLayer (1);
    clickAction (QBGroupsPanel::import);
    choosers.back().answer (juce::URL (archive));
    ASSERT_TRUE (waitFor ([&] { return groups().getGroupName (1) == "GPad Shared"; }));
    flush();

    auto& original = soundsOf (0);
    auto& imported = soundsOf (1);
    ASSERT_EQ (imported.getNumSounds(), original.getNumSounds());

    // Sounds are compared by position, so the import must keep their order as well as their key
    // ranges.
    for (int i = 0; i < original.getNumSounds(); ++i)
    {
        const auto* a = original.getSounds()[i].get();
        const auto* b = imported.getSounds()[i].get();
        EXPECT_EQ (b->getKeyRangeLow(), a->getKeyRangeLow()) << i;
        EXPECT_EQ (b->getKeyRangeHigh(), a->getKeyRangeHigh()) << i;
        ASSERT_EQ (b->getNumSampleLayers(), a->getNumSampleLayers());

        // The bytes must match while the paths differ: the import unpacks its own copies and does
        // not point at the exporter's samples.
        juce::MemoryBlock played, copied;
        ASSERT_TRUE (a->getSampleLayer (0).getLocation().file.loadFileAsData (played));
        ASSERT_TRUE (b->getSampleLayer (0).getLocation().file.loadFileAsData (copied));
        EXPECT_EQ (copied, played) << i;
        EXPECT_NE (b->getSampleLayer (0).getLocation().file, a->getSampleLayer (0).getLocation().file);
    }

    outFolder.deleteRecursively();
    sampleFolder().deleteRecursively();
    // The import puts its samples in a folder named after the archive, next to the first one.
    sampleFolder().getSiblingFile ("Pad Shared").deleteRecursively();
}

} // namespace
