/*
 * Drives a row of page tabs against a real processor's manager and checks both directions: a press
 * sets the manager's current page, and a page change from elsewhere comes back to light the
 * matching tab and move the highlight. Time is not waited for; the tests call the timer callback
 * by hand, and eight calls complete one slide. Where the highlight has to stand still before it is
 * painted, it is placed with the immediate form of the move. Painting is checked pixel by pixel on
 * the strip's own image, which leaves the tab buttons out.
 */
#include "../framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBImages.h"
#include "editor/layers/QBEditorSelector.h"
#include "library/QBLibraryManager.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

// These are positions in the row, not page numbers: MASTER is tab 6 but opens page 4, and CONTROLS
// is tab 0 but opens page 1.
constexpr int controls = 0, master = 6;     // tab indices

// Each test gets its own processor, window and selector. The selector is a visible child of the
// window, which matters because a hidden selector places its highlight without sliding.
class QBEditorSelectorTest : public ::testing::Test
{
protected:
    // The control bar of a 1024 x 768 editor gives the tabs 633 x 33 pixels.
    QBEditorSelectorTest()
    {
        window.addAndMakeVisible (selector);
        selector.setBounds (0, 0, 633, 33);
    }

    QBManager& manager()    { return processor->getManager(); }

    /** A press and release of tab `index` with the left button. */
    void clickTab (int index)
    {
        auto& tab = selector.getTab (index);
        press (tab, leftButton);
        release (tab, leftButton);
    }

    /** The tab indices that are lit. */
    std::vector<int> litTabs()
    {
        std::vector<int> lit;

        for (int i = 0; i < QBEditorSelector::numTabs; ++i)
            if (selector.getTab (i).getToggleState())
                lit.push_back (i);

        return lit;
    }

    /** The selector's own painting, without the tabs. */
    juce::Image paintSelector()
    {
        return draw (selector.getWidth(), selector.getHeight(), [this] (juce::Graphics& g) { selector.paint (g); });
    }

    // The order of these members matters: the framework has to be up before any component exists,
    // and the selector holds on to the processor's manager, so it is declared after the processor
    // and destroyed before it.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    HeadlessWindow window { 700, 40 };
    QBEditorSelector selector { processor->getManager() };
};

TEST_F (QBEditorSelectorTest, SevenTabsWithTheirIconsAndCaptionsFillTheRowFromTheLeft)
{
    struct Tab
    {
        const char* caption;
        int page;
        const char* imageOff;
        const char* imageOn;
        // Percentages that the tab keeps as given, so they are compared directly and not as
        // pixels.
        float iconX, iconInset, captionShift;
    };

    const Tab expected[] {
        { "CONTROLS", 1, "layer_icon_off", "layer_icon", 19.4f, 33.8f, 14.0f },
        { "EFFECTS", 2, "effects_off", "effects_on", 23.88f, 33.8f, 12.11f },
        { "MODULATION", 3, "modulation_off", "modulation_on", 12.8692f, 33.8f, 12.1f },
        { "CHORDS", 9, "chords_off", "chords_on", 20.0f, 32.0f, 14.0f },
        { "ARP", 6, "arp_off", "arp_on", 25.0f, 35.8f, 15.2f },
        { "VECTOR", 8, "vector_off", "vector_on", 18.46f, 29.8f, 15.1f },
        { "MASTER", 4, "master_off", "master_on", 26.3f, 41.7475f, 13.14f },
    };

    for (int i = 0; i < QBEditorSelector::numTabs; ++i)
    {
        const auto& want = expected[i];
        auto& tab = selector.getTab (i);
        SCOPED_TRACE (want.caption);

        EXPECT_EQ (tab.getButtonText(), want.caption);
        EXPECT_EQ (QBEditorSelector::tabPages[(size_t) i], want.page);
        EXPECT_EQ (tab.imageOff, QBImages::getDrawable (want.imageOff));
        EXPECT_EQ (tab.imageOn, QBImages::getDrawable (want.imageOn));
        EXPECT_FLOAT_EQ (tab.imageXPercent, want.iconX);
        EXPECT_FLOAT_EQ (tab.imageInsetPercent, want.iconInset);
        EXPECT_FLOAT_EQ (tab.textXOffsetPercent, want.captionShift);
        EXPECT_TRUE (tab.showImage);
        EXPECT_FALSE (tab.drawBackground);
        EXPECT_FALSE (tab.showToggleBar);
        EXPECT_FALSE (tab.getClickingTogglesState());
        EXPECT_FLOAT_EQ (tab.textHeightPercent, 24.4f);
        EXPECT_EQ (tab.textColour, juce::Colour (0xff9fa1b7));
        EXPECT_EQ (tab.textOnColour, juce::Colours::white);
        EXPECT_TRUE (tab.backgroundColour.isTransparent());

        // 633 / 7 = 90: the three pixels left over stay empty at the right.
        EXPECT_EQ (tab.getBounds(), juce::Rectangle<int> (90 * i, 0, 90, 33));
    }

    // 640 / 7 = 91, so the last tab starts at 6 x 91 = 546 and again three pixels stay empty.
    selector.setSize (640, 41);
    EXPECT_EQ (selector.getTab (master).getBounds(), juce::Rectangle<int> (546, 0, 91, 41));
}

TEST_F (QBEditorSelectorTest, APressSwitchesThePageAndThePagesNotificationLightsTheTab)
{
    auto& history = manager().getActionManager();
    // Compared at the end: page changes must leave the undo history where it was.
    const auto writeIndex = history.getWriteIndex();

    // The tab acts on the press, before any release.
    press (selector.getTab (4), leftButton);
    EXPECT_EQ (manager().getCurrentEditorPanel(), (int) QBEditorPanel::arpeggiator);
    EXPECT_EQ (litTabs(), std::vector<int> { 4 });
    release (selector.getTab (4), leftButton);

    // A page changed elsewhere lights its tab too; a click that is not a press does nothing.
    manager().setCurrentEditorPanel (QBEditorPanel::xyPad);
    // The XY page is page 8, which belongs to the sixth tab, VECTOR.
    EXPECT_EQ (litTabs(), std::vector<int> { 5 });
    // Toggling with a notification sends a click without any mouse press, so the page has to stay
    // where it is.
    selector.getTab (0).setToggleState (true, juce::sendNotification);
    EXPECT_EQ (manager().getCurrentEditorPanel(), (int) QBEditorPanel::xyPad);

    EXPECT_EQ (history.getWriteIndex(), writeIndex) << "tab clicks record no undo step";
    EXPECT_FALSE (history.isActionPending());
}

TEST_F (QBEditorSelectorTest, TheLitTabAgainReturnsToTheMainPageAndTheHighlightHeadsForTheLeftEdge)
{
    clickTab (master);
    // One tick of the 540 px slide moves the highlight to 540 / 8 = 67, so the second click
    // arrives while it is still on its way.
    selector.timerCallback();   // the slide has begun

    clickTab (master);
    EXPECT_EQ (manager().getCurrentEditorPanel(), (int) QBEditorPanel::main);
    EXPECT_TRUE (litTabs().empty());
    EXPECT_EQ (selector.highlightTargetX, 0);

    // On the main page nothing is drawn where the highlight is.
    const auto image = paintSelector();
    // With the highlight at 67 the sample lies at x = 107, clear of the separators at 90 and 180
    // that are still drawn.
    EXPECT_TRUE (pixel (image, selector.highlightX + 40, 16).isTransparent());
}

TEST_F (QBEditorSelectorTest, ATabClosesAnOpenOverlayAndSwitchesThePageInOneClick)
{
    for (const auto overlay : { QBExtraPanel::info, QBExtraPanel::settings })
    {
        manager().setCurrentExtraPanel (overlay);
        clickTab (2);
        EXPECT_EQ (manager().getCurrentExtraPanel(), QBExtraPanel::none);
        EXPECT_EQ (manager().getCurrentEditorPanel(), (int) QBEditorPanel::modulation);
        // Back to the main page before the next round, because clicking a tab that is already lit
        // returns to the main page instead of opening its own.
        manager().setCurrentEditorPanel (QBEditorPanel::main);
    }
}

TEST_F (QBEditorSelectorTest, TheHighlightSlidesInEightEqualStepsAndLandsExactlyOnTheTab)
{
    clickTab (controls);
    EXPECT_EQ (selector.highlightX, 0);
    EXPECT_FALSE (selector.isTimerRunning()) << "already under CONTROLS: nothing moves";

    clickTab (master);
    EXPECT_EQ (litTabs(), std::vector<int> { master }) << "lit at once";
    ASSERT_TRUE (selector.isTimerRunning());
    EXPECT_EQ (selector.getTimerInterval(), 10);

    const auto target = selector.getTab (master).getX();
    // Whole-pixel steps: 540 / 8 = 67, so seven ticks reach 469 and the eighth has to cover the
    // remaining 71 to land exactly on 540.
    const auto step = target / 8;
    std::vector<int> positions;

    for (int tick = 0; tick < 8; ++tick)
    {
        EXPECT_TRUE (selector.isTimerRunning()) << tick;
        selector.timerCallback();
        positions.push_back (selector.highlightX);
    }

    EXPECT_EQ (positions, (std::vector<int> { step, 2 * step, 3 * step, 4 * step, 5 * step, 6 * step, 7 * step, target }));
    EXPECT_FALSE (selector.isTimerRunning());
}

TEST_F (QBEditorSelectorTest, TheLibraryLeavesTheHighlightInPlaceAndAResizeJumpsWithoutASlide)
{
    manager().setCurrentEditorPanel (QBEditorPanel::effects);

    // Runs the slide to its end: from 0 to the EFFECTS tab at 90 in steps of 11, with the eighth
    // tick landing on 90.
    for (int tick = 0; tick < 8; ++tick)
        selector.timerCallback();

    const auto underEffects = selector.highlightX;
    EXPECT_EQ (underEffects, selector.getTab (1).getX());

    // The library page has no tab, so neither the sliding form (false) nor the immediate form
    // (true) may move the highlight.
    selector.moveHighlight ((int) QBEditorPanel::library, false);
    selector.moveHighlight ((int) QBEditorPanel::library, true);
    EXPECT_EQ (selector.highlightX, underEffects);
    EXPECT_FALSE (selector.isTimerRunning());

    // Midway through a slide to MASTER the editor grows: the highlight stands under the new tab.
    manager().setCurrentEditorPanel (QBEditorPanel::master);
    selector.timerCallback();
    // Tabs are now 784 / 7 = 112 wide, so MASTER moves from 540 to 672. A slide that kept its old
    // target would end beside the tab, which is why the resize has to cancel it.
    selector.setSize (784, 41);
    EXPECT_EQ (selector.highlightX, selector.getTab (master).getX());
    EXPECT_EQ (selector.highlightTargetX, selector.getTab (master).getX());
    EXPECT_EQ (selector.stepsLeft, 0);
    EXPECT_FALSE (selector.isTimerRunning());
}

TEST_F (QBEditorSelectorTest, OffScreenAPageChangePutsTheHighlightUnderTheTabWithoutASlide)
{
    // A state load or the sound editor changes the page while the strip is hidden: when it
    // shows again the highlight stands under the lit tab.
    selector.setVisible (false);
    manager().setCurrentEditorPanel (QBEditorPanel::chords);
    EXPECT_EQ (litTabs(), std::vector<int> { 3 });
    EXPECT_FALSE (selector.isTimerRunning());
    EXPECT_EQ (selector.highlightX, selector.getTab (3).getX());

    manager().setCurrentEditorPanel (QBEditorPanel::main);
    EXPECT_EQ (selector.highlightX, 0);

    // Coming back from the sound editor the editor puts the highlight in place at once too.
    selector.setVisible (true);
    // The strip is visible again, so this page change starts a slide; the immediate move that
    // follows has to end it on the spot.
    manager().setCurrentEditorPanel (QBEditorPanel::master);
    selector.moveHighlight (manager().getCurrentEditorPanel(), true);
    EXPECT_EQ (selector.highlightX, selector.getTab (master).getX());
    EXPECT_FALSE (selector.isTimerRunning());
}

TEST_F (QBEditorSelectorTest, AFreshSelectorStartsOnTheCurrentPage)
{
    manager().setCurrentEditorPanel (QBEditorPanel::master);
    QBEditorSelector fresh (manager());
    // The tabs have no positions until the selector is given bounds, so the highlight can find its
    // place only in this call, and it must do so without a slide.
    fresh.setBounds (0, 0, 633, 33);

    EXPECT_TRUE (fresh.getTab (master).getToggleState());
    EXPECT_FALSE (fresh.isTimerRunning());
    EXPECT_EQ (fresh.highlightX, fresh.getTab (master).getX());
}

TEST_F (QBEditorSelectorTest, TheHighlightAndTheSeparatorsAreDrawnInThePacksButtonColour)
{
    auto pack = std::make_unique<QBLibraryManager::Pack>();
    pack->name = "Tab Pack";
    pack->buttonBackground = 0xff3070d0;
    auto& library = manager().getLibraryManager();
    library.getPacks().push_back (std::move (pack));
    // The pack was appended, so its index is the last one. It has to be selected before painting,
    // since the strip takes its colour from the selected pack.
    library.setSelectedPackIndex ((juce::int16) (library.getPacks().size() - 1));
    const juce::Colour buttonColour (0xff3070d0);

    manager().setCurrentEditorPanel (QBEditorPanel::arpeggiator);
    selector.moveHighlight ((int) QBEditorPanel::arpeggiator, true);
    const auto image = paintSelector();
    const auto arpX = selector.getTab (4).getX();

    // A tab wide, from 0.5 % of the height, 33 - 0.99 + 0.33 pixels high.
    EXPECT_EQ (pixel (image, arpX + 45, 16), buttonColour);
    EXPECT_EQ (pixel (image, arpX + 89, 31), buttonColour);
    EXPECT_TRUE (pixel (image, arpX + 91, 16).isTransparent());
    EXPECT_TRUE (pixel (image, arpX - 2, 16).isTransparent());
    // Exact equality picks out fully covered pixels. The highlight runs from y = 0.165 to 32.505,
    // so rows 1 to 31 are full; the column at arpX is left out because the separator is blended
    // there.
    EXPECT_EQ (boundsOf (image, [&] (juce::Colour c) { return c == buttonColour; }),
               juce::Rectangle<int> (arpX + 1, 1, 89, 31)) << "the top and bottom rows are partly covered";
    EXPECT_GT (pixel (image, arpX, 16).getAlpha(), 250) << "under the tab's separator";

    // Half-pixel separators at every tab's left edge, none at the right end.
    for (int i = 0; i < QBEditorSelector::numTabs; ++i)
        if (i != 4)
            EXPECT_NEAR (pixel (image, 90 * i, 16).getAlpha(), 128, 3) << i;

    EXPECT_TRUE (pixel (image, 631, 16).isTransparent());

    // Only the top-right corner is rounded: seen where a tab reaches the right edge (637 = 7 x 91).
    selector.setSize (637, 33);
    manager().setCurrentEditorPanel (QBEditorPanel::master);
    selector.moveHighlight ((int) QBEditorPanel::master, true);
    const auto masterImage = paintSelector();
    // At this width MASTER spans 546 to 636, so x = 636 is the corner pixel. The sample at 590
    // shows the usual partial cover of the top row, and the one at 636, 31 a square lower corner.
    EXPECT_LT (pixel (masterImage, 636, 0).getAlpha(), 60);
    EXPECT_GT (pixel (masterImage, 590, 0).getAlpha(), 150);
    EXPECT_GT (pixel (masterImage, 636, 31).getAlpha(), 250);

    manager().setCurrentEditorPanel (QBEditorPanel::controls);
    selector.moveHighlight ((int) QBEditorPanel::controls, true);
    EXPECT_GT (pixel (paintSelector(), 0, 0).getAlpha(), 150);

    // Takes the test's pack out again and clears the selection, so that the index does not point
    // past the end of the list.
    library.getPacks().pop_back();
    library.setSelectedPackIndex (-1);
}
} // namespace
