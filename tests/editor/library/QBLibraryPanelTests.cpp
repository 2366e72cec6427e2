/*
 * Runs the whole library page against a real library, checking where its three columns place their
 * parts and how a choice made in one part reaches the others. Most steps go round through the
 * library: a thumbnail, tree row or button changes the library, and the page answers by moving,
 * showing or renaming its parts. The first group of tests sizes the panel by hand, while the
 * second puts it in a window at its real size and catches the file choosers. Sizes are cut to
 * whole pixels at each step, so the expected numbers depend on the order of the calculation.
 */
#include "LibraryPageTestSupport.h"

#include "core/QBActionManager.h"
#include "editor/framework/QBFileChooser.h"
#include "editor/framework/QBInfoPanel.h"
#include "editor/framework/QBPopupController.h"
#include "editor/framework/QBTagSelectorPanel.h"
#include "editor/framework/WidgetTestSupport.h"
#include "library/QBPresetAudition.h"
#include "support/HeadlessWindow.h"
#include "editor/library/QBFilterBox.h"
#include "editor/library/QBLibraryPanel.h"
#include "editor/library/QBPackBox.h"
#include "editor/library/QBPackThumbnail.h"
#include "editor/library/QBPackThumbnailBox.h"
#include "editor/library/QBPresetCategoryBox.h"
#include "editor/library/QBPresetList.h"
#include "editor/library/QBPresetListItem.h"
#include "editor/library/QBSavePresetPanel.h"
#include "editor/library/QBSearchBox.h"

namespace
{
using namespace librarypage;

// The selector comes first because the panel is given its address and must be destroyed before it.
class QBLibraryPanelTest : public LibraryPageTest
{
protected:
    QBTagSelectorPanel selector;
    QBLibraryPanel panel { manager(), &selector };
};

TEST_F (QBLibraryPanelTest, TheSearchAndFilterBoxesAndTheListTakeTheirColumns)
{
    panel.setSize (1000, 500);

    // Left column int (20 %) = 200: search int (7.8 %) = 39 high, filter int (25 %) = 125 below it.
    EXPECT_EQ (panel.searchBox->getBounds(), juce::Rectangle<int> (0, 0, 200, 39));
    EXPECT_EQ (panel.filterBox->getBounds(), juce::Rectangle<int> (0, 39, 200, 125));

    // Right column from 200 + int (29 %) = 490, the list inset by int (1 %) of the height.
    EXPECT_EQ (panel.presetList->getBounds(), juce::Rectangle<int> (490, 5, 510, 490));
    // The list is told the page's height, 500, not its own 490, which changes when the save panel
    // or pack editor opens.
    EXPECT_EQ (panel.presetList->getReferenceHeight(), 500);
    EXPECT_EQ (panel.presetList->getViewport()->getScrollBarThickness(), 10);

    auto& scrollBar = panel.presetList->getViewport()->getVerticalScrollBar();
    EXPECT_EQ (&scrollBar.getLookAndFeel(), &panel.scrollBarLAF);
    EXPECT_EQ (panel.scrollBarLAF.thumbWidthPercent, 35.0f);
    EXPECT_EQ (panel.scrollBarLAF.thumbOffsetPercent, 65.0f);
    EXPECT_EQ (panel.filterBox->getExplicitFocusOrder(), 1);

    // The save panel pushes the list down by int (35 %).
    panel.setShowSavePresetPanel (true);
    EXPECT_EQ (panel.savePresetPanel->getBounds(), juce::Rectangle<int> (490, 0, 510, 175));
    // The list starts 5 below the save panel, 175 + 5 = 180, and keeps 5 free at the bottom: 500 -
    // 175 - 10 = 315.
    EXPECT_EQ (panel.presetList->getBounds(), juce::Rectangle<int> (490, 180, 510, 315));
    panel.setShowSavePresetPanel (false);
    EXPECT_EQ (panel.presetList->getBounds(), juce::Rectangle<int> (490, 5, 510, 490));
}

// User presets are referred to with a "U" in front of the name, so "Beta" is found as "UBeta". It
// is the second row, so simply selecting the first row would fail.
TEST_F (QBLibraryPanelTest, ShowingTheFolderSelectsTheLoadedPresetsRow)
{
    addUserPreset ("Alpha");
    addUserPreset ("Beta");
    library().setLoadedPreset ("UBeta");
    panel.setSize (1000, 500);

    panel.selectCurrentFolderItem();
    EXPECT_EQ (panel.presetList->getNumRows(), 2);
    EXPECT_EQ (panel.presetList->getSelectedReferences(), juce::StringArray ("UBeta"));
}

TEST_F (QBLibraryPanelTest, TheLeftColumnIsDarkerThanThePage)
{
    panel.setSize (1000, 500);
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    // The first point is in the left column below both boxes. The second is below the list, which
    // ends at y 495, so the page's own colour shows.
    EXPECT_EQ (image.getPixelAt (100, 400), juce::Colour (0xff25252f));
    EXPECT_EQ (image.getPixelAt (700, 498), juce::Colour (0xff1c1c23));
}

// Packs stand two to a row: three packs need 2 x 155, and one pack needs 155.
TEST_F (QBLibraryPanelTest, TheMiddleColumnHoldsTheCategoryAndPackGrids)
{
    addPack ("A", {});
    addPack ("B", {});
    addPack ("C", {});
    panel.packBox->packListChanged();
    panel.setSize (1000, 500);

    // The middle column from 200, int (29 %) = 290 wide; rows int (31 %) = 155 high.
    EXPECT_EQ (panel.sections->getBounds(), juce::Rectangle<int> (200, 0, 290, 500));
    EXPECT_EQ (panel.getRowHeight(), 155);
    // The grids sit inside viewports, so their position is left out and only the size is compared.
    EXPECT_EQ (panel.categoryBox->getBounds().withPosition (0, 0), juce::Rectangle<int> (290, 7 * 155));
    EXPECT_EQ (panel.packBox->getBounds().withPosition (0, 0), juce::Rectangle<int> (290, 2 * 155));
    EXPECT_EQ (panel.categoriesHeader.getHeight(), 17) << "headers int (3.5 %) of the height";
    EXPECT_EQ (panel.packViewport->getScrollBarThickness(), 11);

    // The first showing opens the packs to one row; later ones keep what the user made of it.
    panel.selectCurrentFolderItem();
    EXPECT_EQ (panel.packViewport->getHeight(), 155);
    // Stands for the user dragging the section to 60. Showing the page again must not open it back
    // to a full row.
    panel.sections->setPanelSize (panel.packViewport.get(), 60, false);
    panel.selectCurrentFolderItem();
    EXPECT_EQ (panel.packViewport->getHeight(), 60);

    // A pack list change elsewhere resizes the grid.
    library().removePack (0, false);
    library().removePack (0, false);
    EXPECT_EQ (panel.packBox->getHeight(), 155);
    EXPECT_EQ (panel.packBox->getNumThumbnails(), 1);
}

// No packs would mean no rows and a grid without height, so it takes the viewport's size instead.
TEST_F (QBLibraryPanelTest, WithoutPacksTheGridFillsItsViewport)
{
    panel.setSize (1000, 500);
    panel.sections->setPanelSize (panel.packViewport.get(), 120, false);
    EXPECT_EQ (panel.packBox->getWidth(), panel.packViewport->getWidth());
    EXPECT_EQ (panel.packBox->getHeight(), panel.packViewport->getHeight());
}

// Long pack names are shortened: this title keeps the first 18 characters and adds two dots.
TEST_F (QBLibraryPanelTest, TheHeadersNameTheChosenCategoryAndPack)
{
    addPack ("A pack with a long long name", {});
    library().setSelectedPackIndex (0);
    // A category is filtered as 128 plus its index, here index 2, and 0 means no category. For
    // packs, -1 means none.
    library().setPresetFilterCategory (128 + 2);
    EXPECT_EQ (panel.packsHeader.getTitle(), "PACKS: A pack with a long..");
    EXPECT_EQ (panel.categoriesHeader.getTitle(), "CATEGORIES: Drums & Perc");

    library().setSelectedPackIndex (-1);
    library().setPresetFilterCategory (0);
    EXPECT_EQ (panel.packsHeader.getTitle(), "PACKS");
    EXPECT_EQ (panel.categoriesHeader.getTitle(), "CATEGORIES");
}

TEST_F (QBLibraryPanelTest, ThePackEditorSitsAboveTheListWhileAPackIsSelected)
{
    addPack ("A", {});
    panel.packBox->packListChanged();
    panel.setSize (1000, 500);
    EXPECT_FALSE (panel.packEditor->isVisible());

    // Selecting by its thumbnail shows the strip, int (25 %) high; the list moves below it.
    panel.packBox->getThumbnail (0)->setToggleState (true, juce::sendNotificationSync);
    ASSERT_EQ (library().getSelectedPackIndex(), 0);
    EXPECT_TRUE (panel.packEditor->isVisible());
    EXPECT_EQ (panel.packEditor->getBounds(), juce::Rectangle<int> (490, 0, 510, 125));
    EXPECT_EQ (panel.packEditor->referenceHeight, 500);
    // 5 below the strip, 125 + 5 = 130, and 500 - 125 - 10 = 365 high.
    EXPECT_EQ (panel.presetList->getBounds(), juce::Rectangle<int> (490, 130, 510, 365));

    // Editing takes the whole column; the save panel ends it and takes the top.
    panel.packEditor->editButton.onClick();
    panel.resized();
    EXPECT_EQ (panel.packEditor->getBounds(), juce::Rectangle<int> (490, 0, 510, 500));
    // The pack is still selected, yet the list starts right below the save panel: the strip takes
    // no room while a preset is being saved.
    panel.setShowSavePresetPanel (true);
    EXPECT_FALSE (panel.packEditor->isEditing());
    EXPECT_EQ (panel.presetList->getBounds(), juce::Rectangle<int> (490, 180, 510, 315));
    panel.setShowSavePresetPanel (false);

    // Deselecting hides it again.
    library().setSelectedPackIndex (-1);
    EXPECT_FALSE (panel.packEditor->isVisible());
    EXPECT_EQ (panel.presetList->getBounds(), juce::Rectangle<int> (490, 5, 510, 490));
}
//==============================================================================
/** The page at the size a 1024 x 768 editor gives it, in a window, with its choosers answered
    by the test. */
class QBLibraryPageTest : public QBLibraryPanelTest
{
protected:
    // One chooser the page asked for, with the callback that the test calls in the user's place.
    struct Chooser
    {
        QBFileChooser::Request request;
        QBFileChooser::ResultCallback answer;
    };

    QBLibraryPageTest()
    {
        window.addAndMakeVisible (panel);
        panel.setBounds (0, 0, 1014, 482);
        runPostedCalls();       // the tree builds its rows by a posted update
    }

    ~QBLibraryPageTest() override
    {
        // Background jobs go before the popups, since a failing import can open one, and before
        // the folder whose files they may be reading.
        library().removeJobs ({});

        while (auto* popup = manager().getPopupController().getNewestPopup())
            manager().getPopupController().removePopupMessage (popup->getType(), 0);

        folder.deleteRecursively();
    }

    // Rows 0 to 2 are the folders and rows 3 and 4 the actions. The index must be in that range,
    // as the cast result is used without a check.
    QBLibraryPanel::BrowserItem& item (int index)   { return *dynamic_cast<QBLibraryPanel::BrowserItem*> (panel.rootItem.getSubItem (index)); }

    /** The button the tree shows on an action row, or null. */
    QBLibraryPanel::BrowserItem::BrowserButton* actionButton (int index)
    {
        // A row's component holds the button as its first child. Each step may give null, so a
        // folder row ends as null and not as a failure.
        auto* row = panel.folderTree->getItemComponent (&item (index));
        auto* content = row != nullptr && row->getNumChildComponents() > 0 ? row->getChildComponent (0) : nullptr;
        return dynamic_cast<QBLibraryPanel::BrowserItem::BrowserButton*> (content);
    }

    /** Presses an action row's own button. */
    void clickAction (int index)
    {
        // The assertion leaves only this helper, so a test finds out about a missing button from
        // the failure it records.
        auto* button = actionButton (index);
        ASSERT_NE (button, nullptr);
        // Calls the handler directly, so the chooser has been asked for when this returns.
        button->onClick();
    }

    template <typename Condition>
    static bool waitFor (Condition&& condition)
    {
        // About ten seconds at most, 2000 turns of 5 ms, for the imports that run in the
        // background.
        for (int i = 0; i < 2000 && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        return condition();
    }

    HeadlessWindow window { 1014, 482 };
    std::vector<Chooser> choosers;
    QBFileChooser::ScopedLauncher launcher { [this] (const QBFileChooser::Request& request, QBFileChooser::ResultCallback answer)
                                             { choosers.push_back ({ request, std::move (answer) }); } };
    // Only an unused name at first. Tests that need the folder create it.
    juce::File folder = juce::File::createTempFile ("library-page");
};

// All cut down: 20 % of 1014 is 202.8, giving 202; 7.8 % of 482 is 37.6, giving 37; and 29 % of
// 1014 is 294. The right column therefore starts at 202 + 294 = 496 and has 518 left.
TEST_F (QBLibraryPageTest, ThePageOfA1024By768EditorHasItsThreeColumns)
{
    EXPECT_EQ (panel.searchBox->getBounds(), juce::Rectangle<int> (0, 0, 202, 37));
    EXPECT_EQ (panel.filterBox->getBounds(), juce::Rectangle<int> (0, 37, 202, 120));
    EXPECT_EQ (panel.folderTree->getBounds(), juce::Rectangle<int> (0, 176, 202, 270));
    EXPECT_EQ (panel.browseButton->getBounds(), juce::Rectangle<int> (0, 444, 202, 36));
    EXPECT_EQ (panel.sections->getBounds(), juce::Rectangle<int> (202, 0, 294, 482));
    EXPECT_EQ (panel.presetList->getBounds(), juce::Rectangle<int> (496, 4, 518, 474));

    addPack ("A", {});
    library().setSelectedPackIndex (0);
    EXPECT_EQ (panel.packEditor->getBounds(), juce::Rectangle<int> (496, 0, 518, 120));
    // The gap is 1 % of 482, cut to 4, so the list starts at 120 + 4 here and at 168 + 4 under the
    // save panel.
    EXPECT_EQ (panel.presetList->getY(), 124);

    panel.setShowSavePresetPanel (true);
    EXPECT_EQ (panel.savePresetPanel->getBounds(), juce::Rectangle<int> (496, 0, 518, 168));
    EXPECT_EQ (panel.presetList->getY(), 172);
}

TEST_F (QBLibraryPageTest, TheFolderTreeHoldsThreeFoldersAndTwoActions)
{
    const char* const names[] { "Sounds", "User", "Favorites", "Import Pack", "Create Pack" };
    ASSERT_EQ (panel.rootItem.getNumSubItems(), 5);

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (item (i).getName(), names[i]);
        EXPECT_EQ (item (i).getItemHeight(), 36) << "int (7.6 %) of the page";
        EXPECT_EQ (item (i).canBeSelected(), i < 3) << names[i];
        EXPECT_EQ (actionButton (i) != nullptr, i >= 3) << names[i] << ": actions have buttons";
    }

    // Choosing a folder shows it; a change elsewhere selects its row quietly.
    item (2).setSelected (true, true);
    EXPECT_EQ (library().getBrowserFolder(), QBLibraryManager::FolderId::favoritesFolder);
    // The change comes from the library this time, and the tree has to follow it by moving the
    // selection from "Favorites" to "User".
    library().setBrowserFolder (QBLibraryManager::FolderId::userFolder);
    EXPECT_TRUE (item (1).isSelected());
    EXPECT_FALSE (item (2).isSelected());

    // The actions never stay selected.
    item (3).setSelected (true, true);
    item (4).setSelected (true, true);
    EXPECT_FALSE (item (3).isSelected() || item (4).isSelected());
    EXPECT_EQ (library().getBrowserFolder(), QBLibraryManager::FolderId::userFolder);
}

// The first pack holds an imported preset only and would leave the user folder's list empty, so
// its selection is dropped. The second holds "UMine" and stays selected.
TEST_F (QBLibraryPageTest, TheUserFolderDropsAPackWithoutUserPresets)
{
    addUserPreset ("Mine");
    addPack ("Imported only", { "IImported only/Keys" });
    addPack ("With mine", { "UMine" });
    panel.packBox->packListChanged();

    struct Case { juce::int16 pack; juce::int16 after; };
    for (const auto c : { Case { 0, -1 }, Case { 1, 1 } })
    {
        // Goes back to "Sounds" first, so that choosing "User" is a real change in both rounds.
        item (0).setSelected (true, true);
        library().setSelectedPackIndex (c.pack);
        item (1).setSelected (true, true);
        EXPECT_EQ (library().getSelectedPackIndex(), c.after) << c.pack;
        EXPECT_EQ (library().getBrowserFolder(), QBLibraryManager::FolderId::userFolder);
    }
}

TEST_F (QBLibraryPageTest, ShowingThePageSelectsItsFolderAndSwitchesTheCategoriesOff)
{
    library().setBrowserFolder (QBLibraryManager::FolderId::favoritesFolder);
    library().setPresetFilterCategory (128 + 3);
    library().setPresetFilterCategory (0);
    // Switched on without notification, so the button is on while the filter has no category.
    // Showing the page has to clear such a leftover.
    panel.categoryBox->getThumbnail (3)->setToggleState (true, juce::dontSendNotification);

    panel.selectCurrentFolderItem();
    EXPECT_TRUE (item (2).isSelected());
    EXPECT_FALSE (panel.categoryBox->getThumbnail (3)->getToggleState());
    // 31 % of 482 is 149.4, cut to 149.
    EXPECT_EQ (panel.packViewport->getHeight(), 149) << "one row: int (31 %) of the page";
}

TEST_F (QBLibraryPageTest, ImportPackAsksForAnArchiveAndImportsIt)
{
    clickAction (3);
    ASSERT_EQ (choosers.size(), 1u);
    EXPECT_EQ (choosers[0].request.title, "Import pack..");
    EXPECT_EQ (choosers[0].request.filePatterns, "*.qvpack");
    EXPECT_EQ (choosers[0].request.initialFileOrDirectory,
               QBFileChooser::existingFolderOrNone (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)));

    // Cancelled, or a folder: nothing.
    ASSERT_TRUE (folder.createDirectory().wasOk());
    // The same callback is answered three times, first with nothing, then with a folder, then with
    // a file. Only the file may have an effect.
    choosers[0].answer ({});
    choosers[0].answer (juce::URL (folder));
    EXPECT_EQ (panel.importFolder, QBFileChooser::existingFolderOrNone (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)));
    EXPECT_EQ (manager().getPopupController().getNewestPopup(), nullptr);

    // An archive is imported (this one is no pack, which the import reports), and the next
    // chooser starts in its folder.
    const auto archive = folder.getChildFile ("Broken.qvpack");
    ASSERT_TRUE (archive.replaceWithText ("not a zip"));
    choosers[0].answer (juce::URL (archive));
    // The import runs in the background, so its failure has to be waited for.
    EXPECT_TRUE (waitFor ([&] { auto* popup = manager().getPopupController().getNewestPopup();
                                return popup != nullptr && popup->getType() == QBPopupType::packImportFailed; }));

    clickAction (3);
    ASSERT_EQ (choosers.size(), 2u);
    // The folder is remembered even though the import failed, so the user can pick another file
    // there.
    EXPECT_EQ (choosers[1].request.initialFileOrDirectory, folder);
}

// The request is made by index, but it must hold on to the pack itself, because indices shift when
// a pack before it is removed.
TEST_F (QBLibraryPageTest, APencilAsksForTheIconOfItsPack)
{
    addPack ("First", {});
    addPack ("Second", {});
    panel.packBox->packListChanged();

    // Stands for a press on the second thumbnail's pencil.
    panel.packBox->onPackIconRequest (1);
    ASSERT_EQ (choosers.size(), 1u);
    EXPECT_EQ (choosers[0].request.title, "Load icon for pack [Second]..");
    EXPECT_EQ (choosers[0].request.filePatterns, "*.jpg;*.jpeg;*.gif;*.png");
    EXPECT_EQ (choosers[0].request.initialFileOrDirectory,
               QBFileChooser::existingFolderOrNone (juce::File::getSpecialLocation (juce::File::userPicturesDirectory)));

    // The first pack goes while the chooser is open: the icon still reaches "Second".
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto picture = folder.getChildFile ("icon.png");
    {
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        image.clear (image.getBounds(), juce::Colours::orange);
        // The stream is closed at the end of this block, so the picture is complete on disk before
        // the page reads it.
        juce::FileOutputStream out (picture);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    // "Second" moves from index 1 to index 0, which is where its icon is looked for below.
    library().removePack (0, false);
    choosers[0].answer ({});
    choosers[0].answer (juce::URL (picture));
    EXPECT_EQ (panel.iconFolder, folder);
    EXPECT_TRUE (waitFor ([&] { return ! library().getPacks()[0]->icon.isEmpty(); }));
}

TEST_F (QBLibraryPageTest, CreatePackStartsANewPackInTheEditor)
{
    addPack ("A", {});
    panel.packBox->packListChanged();
    // A pack is selected first, to show that starting a new one drops the selection in the library
    // and on the thumbnail.
    panel.packBox->getThumbnail (0)->setToggleState (true, juce::sendNotificationSync);
    ASSERT_EQ (library().getSelectedPackIndex(), 0);

    clickAction (4);
    EXPECT_EQ (library().getSelectedPackIndex(), -1);
    EXPECT_FALSE (panel.packBox->getThumbnail (0)->getToggleState());
    // The editor shows although no pack is selected, since it is working on the cached pack, which
    // has no name yet.
    EXPECT_TRUE (panel.packEditor->isVisible());
    EXPECT_TRUE (panel.packEditor->isEditing());
    ASSERT_NE (library().getCachedPack(), nullptr);
    EXPECT_TRUE (library().getCachedPack()->name.isEmpty());
    // While editing, it takes the column's full height of 482.
    EXPECT_EQ (panel.packEditor->getBounds(), juce::Rectangle<int> (496, 0, 518, 482));
}

TEST_F (QBLibraryPageTest, APressBelowTheLastPackThumbnailDeselectsThePack)
{
    addPack ("A", {});
    panel.packBox->packListChanged();
    panel.resized();
    // The single row is 149 high, so at 300 the viewport has bare space below the grid.
    panel.sections->setPanelSize (panel.packViewport.get(), 300, false);
    panel.packBox->getThumbnail (0)->setToggleState (true, juce::sendNotificationSync);
    ASSERT_EQ (library().getSelectedPackIndex(), 0);

    auto& viewport = *panel.packViewport;
    // Makes sure that the point 5 pixels below the grid is still inside the viewport.
    ASSERT_LT (panel.packBox->getBottom(), viewport.getHeight() - 10);
    const juce::Point<float> inside (20.0f, (float) panel.packBox->getBottom() - 5.0f);
    const juce::Point<float> below (20.0f, (float) panel.packBox->getBottom() + 5.0f);

    EXPECT_EQ (viewport.getComponentAt (below.toInt()), &viewport) << "the press below reaches the viewport";
    // The viewport gets both presses directly and must tell them apart by their position against
    // the grid's lower edge.
    viewport.mouseDown (WidgetTest::mouseEvent (viewport, inside, WidgetTest::leftButton, inside));
    EXPECT_EQ (library().getSelectedPackIndex(), 0) << "a press on the grid is the grid's";
    viewport.mouseDown (WidgetTest::mouseEvent (viewport, below, WidgetTest::leftButton, below));
    EXPECT_EQ (library().getSelectedPackIndex(), -1);
}

TEST_F (QBLibraryPageTest, BrowseMorePacksOpensTheProjectsPage)
{
    juce::StringArray opened;
    // Takes the address in place of a browser, so nothing is opened while testing.
    panel.openWebPage = [&] (const juce::URL& address) { opened.add (address.toString (false)); };
    panel.browseButton->onClick();
    EXPECT_EQ (opened, juce::StringArray (QBInfoPanel::projectPage));
    EXPECT_TRUE (QBInfoPanel::projectPage.startsWith ("https://"));
    EXPECT_EQ (panel.browseButton->getButtonText(), "Browse More Packs");
}

TEST_F (QBLibraryPageTest, TheHeaderBandsLightUpForAChoice)
{
    addPack ("A", {});
    const auto bandColour = [] (QBLibraryPanel::NavigatorHeader& header)
    {
        const auto image = header.createComponentSnapshot (header.getLocalBounds(), true, 1.0f);
        // One pixel near the left edge, a third of the way down, stands for the whole band.
        return image.getPixelAt (6, header.getHeight() / 3);
    };

    EXPECT_EQ (bandColour (panel.packsHeader), juce::Colour (0xff25252f));
    EXPECT_EQ (bandColour (panel.categoriesHeader), juce::Colour (0xff25252f));
    library().setSelectedPackIndex (0);
    // 128 is the category with index 0, which must count as a choice and not be confused with 0
    // for none.
    library().setPresetFilterCategory (128);
    EXPECT_EQ (bandColour (panel.packsHeader), juce::Colour (0xff434153));
    EXPECT_EQ (bandColour (panel.categoriesHeader), juce::Colour (0xff434153));
    EXPECT_EQ (panel.categoriesHeader.getTitle(), "CATEGORIES: Bass");
}

TEST_F (QBLibraryPageTest, TheSavePanelOpensOnTheLoadedPreset)
{
    addUserPreset ("Warm Pad", { 3, 131, 0 });
    library().setLoadedPreset ("UWarm Pad");
    addPack ("A", {});
    library().setSelectedPackIndex (0);
    // Editing is on beforehand so that the last check can show the save panel ending it.
    panel.packEditor->setEditing (true, false);

    panel.setShowSavePresetPanel (true);
    auto& save = *panel.savePresetPanel;
    EXPECT_TRUE (save.isVisible());
    EXPECT_EQ (save.nameField.getText(), "Warm Pad");
    // All eight characters of "Warm Pad" are selected, so typing replaces the name at once.
    EXPECT_EQ (save.nameField.getHighlightedRegion(), juce::Range<int> (0, 8));
    EXPECT_TRUE (save.nameField.hasKeyboardFocus (false));
    EXPECT_EQ (save.tags, (Tags { 3, 131, 0 }));
    // The second tag is 131, which is 128 + 3, and the button shows a name for it as the filter
    // does for a category.
    EXPECT_EQ (save.tagButtons[1]->getButtonText(), "Guitar & Plucked");
    EXPECT_FALSE (panel.packEditor->isEditing());
}

// Everything the save has to close is opened first: the library page, the save panel, an extra
// panel and a preview.
TEST_F (QBLibraryPageTest, ASuccessfulSaveLeavesThePageAndRecordsNoUndoStep)
{
    manager().setShowLibraryPanel (true);
    panel.setShowSavePresetPanel (true);
    manager().setCurrentExtraPanel (QBExtraPanel::info);
    library().previewPreset (addUserPreset ("Other"));
    // Noted before the save. A recorded step would make undo possible where it was not, or stay
    // pending.
    const auto couldUndo = manager().getActionManager().canUndo();

    panel.savePresetPanel->nameField.setText ("Saved", false);
    // The handler runs synchronously, so the save and all that follows from it are done when the
    // checks begin.
    panel.savePresetPanel->saveButton->onClick();

    EXPECT_EQ (library().getLoadedPresetName(), "USaved");
    EXPECT_FALSE (manager().isShowingLibraryPanel());
    EXPECT_EQ (manager().getCurrentExtraPanel(), QBExtraPanel::none);
    EXPECT_TRUE (library().getAudition().getPreviewedPresetName().isEmpty());
    EXPECT_FALSE (panel.savePresetPanel->isVisible());
    // Back at the plain inset of 4, so the room taken by the save panel has been given back to the
    // list.
    EXPECT_EQ (panel.presetList->getY(), 4);
    EXPECT_FALSE (manager().getActionManager().isActionPending());
    EXPECT_EQ (manager().getActionManager().canUndo(), couldUndo);
}
} // namespace
