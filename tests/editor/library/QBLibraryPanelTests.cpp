#include "LibraryPageTestSupport.h"

#include "editor/framework/QBTagSelectorPanel.h"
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
    EXPECT_EQ (panel.presetList->getBounds(), juce::Rectangle<int> (490, 180, 510, 315));
    panel.setShowSavePresetPanel (false);
    EXPECT_EQ (panel.presetList->getBounds(), juce::Rectangle<int> (490, 5, 510, 490));
}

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
    EXPECT_EQ (image.getPixelAt (100, 400), juce::Colour (0xff25252f));
    EXPECT_EQ (image.getPixelAt (700, 498), juce::Colour (0xff1c1c23));
}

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
    EXPECT_EQ (panel.categoryBox->getBounds().withPosition (0, 0), juce::Rectangle<int> (290, 7 * 155));
    EXPECT_EQ (panel.packBox->getBounds().withPosition (0, 0), juce::Rectangle<int> (290, 2 * 155));
    EXPECT_EQ (panel.categoriesHeader.getHeight(), 17) << "headers int (3.5 %) of the height";
    EXPECT_EQ (panel.packViewport->getScrollBarThickness(), 11);

    // The first showing opens the packs to one row; later ones keep what the user made of it.
    panel.selectCurrentFolderItem();
    EXPECT_EQ (panel.packViewport->getHeight(), 155);
    panel.sections->setPanelSize (panel.packViewport.get(), 60, false);
    panel.selectCurrentFolderItem();
    EXPECT_EQ (panel.packViewport->getHeight(), 60);

    // A pack list change elsewhere resizes the grid.
    library().removePack (0, false);
    library().removePack (0, false);
    EXPECT_EQ (panel.packBox->getHeight(), 155);
    EXPECT_EQ (panel.packBox->getNumThumbnails(), 1);
}

TEST_F (QBLibraryPanelTest, WithoutPacksTheGridFillsItsViewport)
{
    panel.setSize (1000, 500);
    panel.sections->setPanelSize (panel.packViewport.get(), 120, false);
    EXPECT_EQ (panel.packBox->getWidth(), panel.packViewport->getWidth());
    EXPECT_EQ (panel.packBox->getHeight(), panel.packViewport->getHeight());
}

TEST_F (QBLibraryPanelTest, TheHeadersNameTheChosenCategoryAndPack)
{
    addPack ("A pack with a long long name", {});
    library().setSelectedPackIndex (0);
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
    EXPECT_EQ (panel.presetList->getBounds(), juce::Rectangle<int> (490, 130, 510, 365));

    // Editing takes the whole column; the save panel ends it and takes the top.
    panel.packEditor->editButton.onClick();
    panel.resized();
    EXPECT_EQ (panel.packEditor->getBounds(), juce::Rectangle<int> (490, 0, 510, 500));
    panel.setShowSavePresetPanel (true);
    EXPECT_FALSE (panel.packEditor->isEditing());
    EXPECT_EQ (panel.presetList->getBounds(), juce::Rectangle<int> (490, 180, 510, 315));
    panel.setShowSavePresetPanel (false);

    // Deselecting hides it again.
    library().setSelectedPackIndex (-1);
    EXPECT_FALSE (panel.packEditor->isVisible());
    EXPECT_EQ (panel.presetList->getBounds(), juce::Rectangle<int> (490, 5, 510, 490));
}
} // namespace
