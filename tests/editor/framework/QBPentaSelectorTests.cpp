/*
 * Checks a selector of five buttons whose highlight slides to the chosen one. A choice made in
 * code or by a mouse press starts the slide, which the tests step by calling `timerCallback()`
 * themselves, so nothing depends on real time. Mouse presses are reported through `onChange`,
 * collected in `reported`, while choices made in code must stay silent.
 */
#include "WidgetTestSupport.h"

#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBPentaSelector.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

class QBPentaSelectorTest : public ::testing::Test
{
protected:
    QBPentaSelectorTest()
    {
        // A width of 101 does not divide by five, so the rounding of the button positions shows.
        page.show (selector, { 0, 0, 101, 20 });
        selector.onChange = [this] (int index) { reported.push_back (index); };
    }

    int centreOf (int index)    { return selector.getButton (index).getBounds().getCentreX(); }

    /** Runs the slide's ticks by hand; returns how many ran before it stopped. */
    int runSlide()
    {
        int ticks = 0;

        // The limit of 100 ticks turns a slide that never ends into a failed count instead of a
        // hang.
        while (selector.isSliding() && ticks < 100)
        {
            selector.timerCallback();
            ++ticks;
        }

        return ticks;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
    Page page { lookAndFeel };
    // The first argument is a layer index from zero, shown as "LAYER 3" in the buttons' IDs; the
    // second is the button chosen at the start.
    QBPentaSelector selector { 2, 0 };
    std::vector<int> reported;
};

TEST_F (QBPentaSelectorTest, FiveButtonsShareTheWidthWithRoundedPositionsAndTheirNames)
{
    // Each position is i x 101 / 5 rounded by itself: 60.6 becomes 61 and 80.8 becomes 81. Adding
    // up widths of 20 would give 60 and 80 and leave the error at the right end.
    const int expectedX[] { 0, 20, 40, 61, 81 };
    const char* expectedText[] { "-24", "-12", "0", "12", "24" };

    for (int i = 0; i < QBPentaSelector::numButtons; ++i)
    {
        auto& button = selector.getButton (i);
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (expectedX[i], 0, 20, 20)) << i;
        EXPECT_EQ (button.getButtonText(), expectedText[i]);
        EXPECT_EQ (button.getComponentID(), "OCTAVE LAYER 3");
        EXPECT_EQ (button.getRadioGroupId(), 20);
    }

    EXPECT_TRUE (selector.getButton (0).getToggleState()) << "the initial choice shows";
    EXPECT_EQ (selector.getHighlightX(), 10);
}

TEST_F (QBPentaSelectorTest, ASlideTakesTenTicksAndEndsExactlyOnTheCentre)
{
    selector.setSelectedIndex (4);
    EXPECT_TRUE (selector.getButton (4).getToggleState());
    EXPECT_FALSE (selector.getButton (0).getToggleState()) << "the radio group turns the others off";
    EXPECT_TRUE (reported.empty()) << "a programmatic choice reports nothing";

    std::vector<int> positions;

    for (int tick = 0; tick < 10; ++tick)
    {
        ASSERT_TRUE (selector.isSliding()) << tick;
        selector.timerCallback();
        positions.push_back (selector.getHighlightX());
    }

    EXPECT_FALSE (selector.isSliding());
    // From 10 to 91 in steps of 81 / 10 = 8; the last tick lands on the centre itself.
    EXPECT_EQ (positions[0], 18);
    // Nine steps of 8 from 10 give 82; the tenth covers the remaining 9 pixels, so the lost
    // fraction does not leave the highlight off centre.
    EXPECT_EQ (positions[8], 82);
    EXPECT_EQ (positions[9], centreOf (4));
    EXPECT_EQ (centreOf (4), 91);
}

TEST_F (QBPentaSelectorTest, ReselectingTheSelectedButtonStopsAfterOneTickWithoutMoving)
{
    selector.setSelectedIndex (0);
    // The slide starts even with no distance to cover, and its first tick finds the highlight in
    // place and stops it.
    EXPECT_EQ (runSlide(), 1);
    EXPECT_EQ (selector.getHighlightX(), centreOf (0));
}

TEST_F (QBPentaSelectorTest, AResizeDuringASlideLandsAtOnce)
{
    selector.setSelectedIndex (3);
    selector.timerCallback();
    selector.timerCallback();
    // Two ticks of the ten leave the highlight on its way, so the resize really interrupts a
    // slide.
    ASSERT_NE (selector.getHighlightX(), centreOf (3));

    // The old target no longer fits the new width, so the highlight jumps to the new centre: the
    // fourth of five 40 pixel buttons, at 140.
    selector.setSize (200, 30);
    EXPECT_EQ (selector.getHighlightX(), centreOf (3));
    EXPECT_EQ (runSlide(), 1) << "nothing is left to slide";
    EXPECT_EQ (selector.getHighlightX(), centreOf (3));
}

TEST_F (QBPentaSelectorTest, AMousePressReportsItsButtonAndARightPressChangesNothing)
{
    auto& button = selector.getButton (2);

    // Both halves of the right click are sent, so neither the press nor the release may select the
    // button.
    press (button, rightButton);
    release (button, rightButton);
    EXPECT_TRUE (reported.empty());
    EXPECT_FALSE (button.getToggleState());

    press (button, leftButton);
    EXPECT_EQ (reported, std::vector<int> { 2 }) << "reported on the press; the others going off report nothing";
    EXPECT_TRUE (button.getToggleState());
    release (button, leftButton);
    EXPECT_EQ (reported.size(), 1u);

    // `triggerClick()` posts its click to the message queue, so the loop must run for a moment or
    // the check would pass before the click happened.
    selector.getButton (1).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (reported.size(), 1u) << "a click that is not a mouse press reports nothing";
}

TEST_F (QBPentaSelectorTest, TheHighlightSitsOnTheSelectedButtonInItsColour)
{
    const juce::Colour colour (0xff00c0ff);
    // A height of 40 leaves room at y = 32 to sample the highlight clear of the text.
    selector.setSize (200, 40);
    selector.setHighlightColour (colour);
    selector.setSelectedIndex (1);
    // The slide has to end first, or the highlight would be painted between two buttons.
    runSlide();

    EXPECT_EQ (selector.getButton (1).textOnColour, colour);

    // Below the text, the track shows through the highlight at alpha 76.
    const auto image = snapshot (selector);
    const auto expected = QBUI::themeDarkColour.overlaidWith (colour.withAlpha ((juce::uint8) 76));
    const auto sample = pixel (image, centreOf (1), 32);
    EXPECT_NEAR (sample.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (sample.getBlue(), expected.getBlue(), 2);
    EXPECT_EQ (pixel (image, centreOf (3), 32), QBUI::themeDarkColour) << "no highlight on the others";
    EXPECT_EQ (pixel (image, 0, 0), QBUI::themeHighlightColour) << "the corners outside the track";
}
} // namespace
