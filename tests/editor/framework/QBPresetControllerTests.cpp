/*
 * Drives the preset bar as a user would, by clicking its buttons, and checks the outcome in the
 * manager, the library and the save panel. The bar and the library panel are built on the manager
 * of one processor, and this shared state connects them: a click changes the page or the loaded
 * preset, and the toggle states and texts follow. Remaining tests cover the cutting of names, the
 * drawing of the two text lines and the layout at 336 x 33.
 */
#include "WidgetTestSupport.h"

#include "core/QBProcessor.h"
#include "editor/framework/QBPresetController.h"
#include "editor/library/QBLibraryPanel.h"
#include "editor/library/QBPresetList.h"
#include "editor/library/QBSavePresetPanel.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

// Puts the bar in a window, while the library panel has a size but no parent, so its children are
// checked with isVisible and not with isShowing.
class QBPresetControllerTest : public ::testing::Test
{
protected:
    QBPresetControllerTest()
    {
        window.addAndMakeVisible (controller);
        controller.setBounds (0, 0, 336, 33);
        libraryPanel.setBounds (0, 0, 1014, 482);
    }

    QBManager& manager()            { return processor->getManager(); }
    QBLibraryManager& library()     { return manager().getLibraryManager(); }

    juce::ScopedJuceInitialiser_GUI juce;
    // The order of these members matters: panel and controller are built from the processor's
    // manager, the controller also from the panel, and destruction runs the other way round.
    std::unique_ptr<QBProcessor> processor = createProcessor();
    HeadlessWindow window { 400, 100 };
    QBLibraryPanel libraryPanel { processor->getManager(), nullptr };
    QBPresetController controller { processor->getManager(), libraryPanel };
};

TEST_F (QBPresetControllerTest, TheButtonShowsTheDisplayNameCutAfterThirtyCharacters)
{
    using Button = QBPresetController::PresetButton;
    const juce::String twentyNine ("abcdefghijklmnopqrstuvwxyzABC"), thirty (twentyNine + "D");

    // The first character of the stored name is not shown. What remains is kept whole at 29
    // characters; from 30 on, the first 30 are followed by two dots, even when nothing was cut
    // off.
    EXPECT_EQ (Button::textFor ("U" + twentyNine), twentyNine);
    EXPECT_EQ (Button::textFor ("U" + thirty), thirty + "..");
    EXPECT_EQ (Button::textFor ("U" + thirty + "EFG"), thirty + "..");
    // For a pack preset everything up to the slash is dropped as well.
    EXPECT_EQ (Button::textFor ("IPack Folder/Warm Pad"), "Warm Pad");
    EXPECT_EQ (Button::textFor (""), "-");

    EXPECT_EQ (controller.presetButton->getButtonText(), "-") << "no preset loaded";
    EXPECT_EQ (controller.presetButton->getPackLine(), "USER SOUNDS");

    // No refresh is requested here, so the button has to follow the library's change by itself.
    library().setLoadedPreset ("UMy Sound");
    EXPECT_EQ (controller.presetButton->getButtonText(), "My Sound");
}

TEST_F (QBPresetControllerTest, ThePackLineIsDrawnAboveThePresetName)
{
    controller.presetButton->setButtonText ("Bell");
    EXPECT_EQ (controller.presetButton->getPackLine(), "USER SOUNDS") << "no preset of a pack loaded";

    // Drawn: the pack line in 0xff9fa1b7 above the name in white, from 6.16 % of the width.
    const auto image = snapshot (*controller.presetButton);
    // Small anti-aliased text: the strongest pixels of each colour.
    const auto grey = boundsOf (image, [] (juce::Colour c) { return c.getAlpha() > 150 && c.getBlue() > c.getRed() + 10; });
    const auto white = boundsOf (image, [] (juce::Colour c) { return c.getAlpha() > 150 && c.getBlue() <= c.getRed() + 2 && c.getRed() > 200; });
    ASSERT_FALSE (grey.isEmpty());
    ASSERT_FALSE (white.isEmpty());
    EXPECT_LT (grey.getY(), white.getY());
    // The button is 174 wide, and 6.16 % of that is 10.7, cut to 10; the tolerance covers the
    // space before the first glyph.
    EXPECT_NEAR (white.getX(), (int) (controller.presetButton->getWidth() * 0.0616f), 2);
}

TEST_F (QBPresetControllerTest, ButtonsAreCutFromTheRightEdge)
{
    // Width 336: five buttons of trunc (31.92) from the right, then the name trunc (174.05).
    EXPECT_EQ (controller.saveButton->getBounds(), juce::Rectangle<int> (305, 0, 31, 33));
    EXPECT_EQ (controller.menuButton->getBounds(), juce::Rectangle<int> (274, 0, 31, 33));
    EXPECT_EQ (controller.favouriteButton->getBounds(), juce::Rectangle<int> (243, 0, 31, 33));
    EXPECT_EQ (controller.nextButton->getBounds(), juce::Rectangle<int> (212, 0, 31, 33));
    EXPECT_EQ (controller.previousButton->getBounds(), juce::Rectangle<int> (181, 0, 31, 33));
    EXPECT_EQ (controller.presetButton->getBounds(), juce::Rectangle<int> (7, 0, 174, 33));
}

TEST_F (QBPresetControllerTest, ThePresetAndMenuButtonsOpenTheLibraryClosingAnOverlayFirst)
{
    // With an overlay open, one click must both close it and show the library page.
    manager().setCurrentExtraPanel (QBExtraPanel::settings);

    click (*controller.presetButton, leftButton);
    EXPECT_EQ (manager().getCurrentExtraPanel(), QBExtraPanel::none);
    EXPECT_TRUE (manager().isShowingLibraryPanel());
    EXPECT_TRUE (controller.menuButton->getToggleState()) << "both follow the library page";
    EXPECT_TRUE (controller.presetButton->getToggleState());

    // The second click comes from the other button, which shows that the two share the page's
    // state instead of each keeping its own.
    click (*controller.menuButton, leftButton);
    EXPECT_FALSE (manager().isShowingLibraryPanel()) << "back to the page shown before";
    EXPECT_FALSE (controller.presetButton->getToggleState());
}

TEST_F (QBPresetControllerTest, SaveOpensTheSavePanelAndLeavingTheLibraryClosesIt)
{
    click (*controller.saveButton, leftButton);
    EXPECT_TRUE (manager().isShowingLibraryPanel());
    EXPECT_TRUE (libraryPanel.savePresetPanel->isVisible());
    EXPECT_TRUE (controller.saveButton->getToggleState());

    // Leaving by way of the manager, without touching the bar, must still release the save button
    // and hide its panel.
    manager().setCurrentEditorPanel (QBEditorPanel::controls);
    EXPECT_FALSE (controller.saveButton->getToggleState());
    EXPECT_FALSE (libraryPanel.savePresetPanel->isVisible());

    // The save panel's own close button does the same.
    click (*controller.saveButton, leftButton);
    ASSERT_TRUE (libraryPanel.savePresetPanel->isVisible());
    click (*libraryPanel.savePresetPanel->closeButton, leftButton);
    EXPECT_FALSE (controller.saveButton->getToggleState());
    EXPECT_FALSE (libraryPanel.savePresetPanel->isVisible());
}

TEST_F (QBPresetControllerTest, ArrowsStepThroughThePresetListAndTheStarMarksAFavourite)
{
    // Two presets listed: the arrows load them in turn, wrapping.
    for (auto name : { "A", "B" })
        ASSERT_TRUE (library().savePreset (juce::String ("U") + name, {}, -1));

    // The arrows walk the panel's list, so it is rebuilt to take in the two presets just saved.
    libraryPanel.presetList->rebuildTree (false);
    click (*controller.previousButton, leftButton);
    EXPECT_EQ (library().getLoadedPresetName(), "UA");
    // With A loaded, the first in the list, a step back wraps to B, and the step forward after it
    // wraps from B to A.
    click (*controller.previousButton, leftButton);
    EXPECT_EQ (library().getLoadedPresetName(), "UB");
    click (*controller.nextButton, leftButton);
    EXPECT_EQ (library().getLoadedPresetName(), "UA");

    for (auto name : { "UA", "UB" })
        library().deletePreset (name, false, false);

    library().setLoadedPreset ("UMy Sound");
    click (*controller.favouriteButton, leftButton);
    EXPECT_TRUE (library().isFavorite ("UMy Sound"));

    // Changed in the library and not by a click, so the star has to pick up the change from there.
    library().setFavorite ("UMy Sound", false);
    EXPECT_FALSE (controller.favouriteButton->getToggleState()) << "the star follows the favourites";

    library().setFavorite ("UMy Sound", true);
    // The favourite mark stays with the former preset; the star goes out because the one now
    // loaded has none.
    library().setLoadedPreset ("UOther");
    EXPECT_FALSE (controller.favouriteButton->getToggleState()) << "and the loaded preset";
}
} // namespace
