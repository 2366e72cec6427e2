/*
 * Runs the control bar against a real processor in a headless window. Layout is checked at two
 * sizes to show how preset bar, dice and tabs divide the width, the painting is checked with the
 * children left out, and the dice is pressed to see what it leaves in the undo history.
 */
#include "WidgetTestSupport.h"

#include "core/QBProcessor.h"
#include "editor/framework/QBControlBar.h"
#include "editor/library/QBLibraryPanel.h"
#include "engine/sampler/QBLayer.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

class QBControlBarTest : public ::testing::Test
{
protected:
    QBControlBarTest()
    {
        window.addAndMakeVisible (bar);
        bar.setBounds (0, 0, 1014, 33);
    }

    QBManager& manager()    { return processor->getManager(); }

    juce::ScopedJuceInitialiser_GUI juce;
    // The panel and the bar below are built from this processor's manager, and the bar also takes
    // the panel. The order of these members therefore has to stay as it is.
    std::unique_ptr<QBProcessor> processor = createProcessor();
    HeadlessWindow window { 1014, 100 };
    QBLibraryPanel libraryPanel { processor->getManager(), nullptr };
    QBControlBar bar { processor->getManager(), libraryPanel };
};

TEST_F (QBControlBarTest, ThePresetBarTheDiceAndTheTabsShareTheWidth)
{
    // The tabs start a little after the dice and end at the bar's edge, the last tab whole.
    EXPECT_EQ (bar.editorSelector->getBounds(), juce::Rectangle<int> (381, 0, 633, 33));
    EXPECT_EQ (bar.diceButton->getBounds(), juce::Rectangle<int> (336, 0, 40, 33));
    EXPECT_EQ (bar.presetController->getBounds(), juce::Rectangle<int> (0, 0, 336, 33));
    // A tab's right edge is relative to the selector, so the selector's own position is added to
    // get the bar's coordinates.
    EXPECT_LE (bar.editorSelector->getX() + bar.editorSelector->tabs.back()->getRight(), bar.getWidth());

    // In a 1266 x 950 editor.
    bar.setBounds (0, 0, 1254, 41);
    // The tabs again end at the bar's edge, 470 + 784 = 1254, and the gap after the dice grows
    // from 5 to 6 pixels.
    EXPECT_EQ (bar.editorSelector->getBounds(), juce::Rectangle<int> (470, 0, 784, 41));
    EXPECT_EQ (bar.diceButton->getBounds(), juce::Rectangle<int> (414, 0, 50, 41));
    EXPECT_LE (bar.editorSelector->getX() + bar.editorSelector->tabs.back()->getRight(), bar.getWidth());

    // Each starts as the opposite of the expected answer, so an untouched variable would fail the
    // test.
    bool takesClicks = true, childrenTakeClicks = false;
    bar.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);
    EXPECT_TRUE (childrenTakeClicks);
}

TEST_F (QBControlBarTest, AThinLineInThePacksButtonColourRunsAlongTheBottom)
{
    // Calling paint directly leaves the children out, so they cannot cover the line.
    const auto image = draw (1014, 33, [this] (juce::Graphics& g) { bar.paint (g); });
    const auto line = image.getPixelAt (500, 32);
    EXPECT_NEAR (line.getRed(), 0x25, 2);
    EXPECT_NEAR (line.getBlue(), 0x2f, 2);
    EXPECT_NEAR (line.getAlpha(), 128, 1) << "half a pixel high";
    EXPECT_EQ (image.getPixelAt (500, 31).getAlpha(), 0);
}

TEST_F (QBControlBarTest, TheDiceIsOneUndoStepEvenWithEveryLayerOff)
{
    for (int i = 0; i < QBManager::numLayers; ++i)
        manager().getLayer (i).setActive (false, false);

    auto& history = manager().getActionManager();
    // Read after the layers are switched off, so that whatever that did to the history is not
    // counted as the dice's step.
    const auto writeIndex = history.getWriteIndex();

    // The dice rolls on the press, before any release.
    bar.diceButton->mouseDown (mouseEvent (*bar.diceButton, leftButton));
    EXPECT_EQ (history.getWriteIndex(), writeIndex + 1);
    // The step is already complete after the press and does not wait for a release to close it.
    EXPECT_FALSE (history.isActionPending());
    EXPECT_TRUE (history.canUndo());
}
} // namespace
