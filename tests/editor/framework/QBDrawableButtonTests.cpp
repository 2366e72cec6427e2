/*
 * Checks where a drawable button places its image, which mouse presses it takes and what it
 * paints. The fixture shows one 60 x 40 button on a page with the default look and feel. The tests
 * set the button's public fields and read the outcome from its image bounds, its callbacks and
 * toggle state, or the pixels of a snapshot.
 */
#include "WidgetTestSupport.h"

#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBDrawableButton.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

class QBDrawableButtonTest : public ::testing::Test
{
protected:
    QBDrawableButtonTest()
    {
        page.show (button, { 0, 0, 60, 40 });
    }

    // Member order matters: JUCE starts before the images, page and button exist and, as members
    // die in reverse, stops after they are gone.
    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
    Page page { lookAndFeel };
    QBDrawableButton button;
};

TEST_F (QBDrawableButtonTest, TheImageIsAnInsetSquareShiftedByItsOffsets)
{
    struct Case { int width, height, inset, xOffset, yOffset; float x, y, side; };

    // i = inset H / 100; a square of H - 2i at (W - H) / 2 (whole pixels) + i + xOffset W / 100,
    // i + yOffset H / 100.
    const Case cases[] {
        { 40, 40, 36, 0, 0, 14.4f, 14.4f, 11.2f },
        { 100, 40, 36, 10, 5, 54.4f, 16.4f, 11.2f },
        { 101, 30, 20, -10, -20, 35.0f + 6.0f - 10.1f, 0.0f, 18.0f },
        { 30, 50, 25, 0, 0, -10.0f + 12.5f, 12.5f, 25.0f },
        { 50, 20, 60, 0, 0, 15.0f + 12.0f, 12.0f, 0.0f },
    };

    // Two rows reach the formula's edges. At 101 x 30, 71 / 2 drops its half to 35. At 50 x 20
    // with inset 60, i is 12 and 20 - 24 would be negative, so the side is held at 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + ", inset " + juce::String (c.inset));
        button.setSize (c.width, c.height);
        button.imageInsetPercent = c.inset;
        button.imageXOffsetPercent = c.xOffset;
        button.imageYOffsetPercent = c.yOffset;

        const auto bounds = button.getImageBounds();
        EXPECT_NEAR (bounds.getX(), c.x, 1e-4f);
        EXPECT_NEAR (bounds.getY(), c.y, 1e-4f);
        EXPECT_NEAR (bounds.getWidth(), c.side, 1e-4f);
        EXPECT_NEAR (bounds.getHeight(), c.side, 1e-4f);
    }
}

TEST_F (QBDrawableButtonTest, RightPressesAreDroppedWhenAskedAndLeftPressesStillWork)
{
    int clicks = 0, downs = 0, ups = 0, drags = 0;
    // With toggling on, the toggle state is a second witness of a click besides the onClick count.
    button.setClickingTogglesState (true);
    button.onClick = [&] { ++clicks; };
    button.onMouseDown = [&] (const juce::MouseEvent&) { ++downs; };
    button.onMouseUp = [&] (const juce::MouseEvent&) { ++ups; };
    button.onMouseDrag = [&] (const juce::MouseEvent&) { ++drags; };
    button.ignoreRightButton = true;

    const auto right = mouseEvent (button, rightButton);
    button.mouseDown (right);
    // Asked before the release, which would clear a pressed state and hide a press that got
    // through.
    EXPECT_FALSE (button.isDown());
    button.mouseDrag (right);
    button.mouseUp (right);
    EXPECT_EQ (clicks + downs + ups + drags, 0);
    EXPECT_FALSE (button.getToggleState());

    const auto left = mouseEvent (button, leftButton);
    button.mouseDown (left);
    button.mouseUp (left);
    button.mouseDrag (left);    // (a drag first would leave the button, the mouse being nowhere here)
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (downs, 1);
    EXPECT_EQ (drags, 1);
    EXPECT_EQ (ups, 1);
    EXPECT_TRUE (button.getToggleState());
}

TEST_F (QBDrawableButtonTest, IgnoringTheRightButtonAlsoHidesThePressedLook)
{
    button.fillColour = juce::Colours::red;
    button.fillPressedColour = juce::Colours::blue;

    // This press is not released, so the button is still down for the second snapshot and the flag
    // alone turns blue back to red.
    button.mouseDown (mouseEvent (button, leftButton));
    EXPECT_EQ (pixel (snapshot (button), 30, 8), juce::Colours::blue);

    button.ignoreRightButton = true;
    EXPECT_EQ (pixel (snapshot (button), 30, 8), juce::Colours::red);
}

TEST_F (QBDrawableButtonTest, TheSquareCircleReplacesTheBody)
{
    button.fillColour = juce::Colours::red;
    button.drawSquareCircle = true;

    const auto image = snapshot (button);
    // No red anywhere shows that the body was not filled; the count after it keeps an empty
    // picture from passing.
    EXPECT_EQ (countColour (image, image.getBounds(), juce::Colours::red), 0);
    EXPECT_GT (countColour (image, image.getBounds(), QBUI::themeTextColour), 0) << "the picture's strokes";
}
} // namespace
