#include "LibraryPageTestSupport.h"

#include "editor/framework/QBTagSelectorPanel.h"
#include "editor/library/QBFilterBox.h"
#include "editor/library/QBLibraryPanel.h"
#include "editor/library/QBPackBox.h"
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
} // namespace
