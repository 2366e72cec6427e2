/*
 * Checks the geometry, slide animation and colours of the layer on/off switch, shown alone at 200
 * by 50 pixels. The track is computed from the button's size, and thumbX moves between the track's
 * two ends according to the toggle state. A resize puts the thumb at its end at once, while
 * timerCallback moves it there in steps, so the tests pick one of the two after each silent
 * toggle.
 */
#include "editor/framework/WidgetTestSupport.h"

#include "editor/framework/QBDefaultLAF.h"
#include "editor/layers/QBLayerSwitchButton.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

class QBLayerSwitchButtonTest : public ::testing::Test
{
protected:
    QBLayerSwitchButtonTest()
    {
        page.show (button, { 0, 0, 200, 50 });
    }

    // Declared first, so JUCE is running before the members below are built and shuts down only
    // after they are gone.
    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
    Page page { lookAndFeel, 200, 50 };
    QBLayerSwitchButton button;
};

TEST_F (QBLayerSwitchButtonTest, TheTrackIsCentredAndTheThumbRestsAtItsEnd)
{
    // 28.1 % of the width by 47.2 % of the height, centred; the thumb a square of its height.
    EXPECT_NEAR (button.trackBounds.getX(), 71.9f, 0.01f);
    // 200 x 0.281 = 56.2 wide, so x is (200 - 56.2) / 2 = 71.9. Likewise 50 x 0.472 = 23.6 high
    // gives y = 13.2.
    EXPECT_NEAR (button.trackBounds.getWidth(), 56.2f, 0.01f);
    EXPECT_NEAR (button.trackBounds.getY(), 13.2f, 0.01f);
    EXPECT_NEAR (button.trackBounds.getHeight(), 23.6f, 0.01f);
    EXPECT_NEAR (button.thumbBounds.getWidth(), 23.6f, 0.01f);
    EXPECT_FLOAT_EQ (button.thumbX, button.trackBounds.getX()) << "off: at the left end";

    button.setToggleState (true, juce::dontSendNotification);
    button.setBounds (0, 0, 200, 50);
    // Called explicitly, because setBounds with an unchanged size doesn't trigger it.
    button.resized();
    // The right end is 71.9 + 56.2 - 23.6 = 104.5.
    EXPECT_FLOAT_EQ (button.thumbX, button.trackBounds.getRight() - button.thumbBounds.getWidth()) << "a resize jumps";

    button.trackMarginPercent = 10.0f;
    button.resized();
    // 10 % of 50 is 5, added above and below: 23.6 + 5 + 5 = 33.6.
    EXPECT_NEAR (button.trackBounds.getHeight(), 33.6f, 0.01f) << "grown by 10 % of the height on each side";
    EXPECT_TRUE (button.getClickingTogglesState());
}

TEST_F (QBLayerSwitchButtonTest, TheThumbSlidesInEightTicksAndLandsExactly)
{
    const auto start = button.thumbX;
    const auto end = button.trackBounds.getRight() - button.thumbBounds.getWidth();

    button.setToggleState (true, juce::dontSendNotification);
    // Started by hand, since the toggle above was made without notification.
    button.startTimer (QBLayerSwitchButton::animationIntervalMs);

    for (int tick = 1; tick <= 7; ++tick)
    {
        button.timerCallback();
        // Equal steps: the way from 71.9 to 104.5 is 32.6, so each tick adds about 4.08.
        EXPECT_NEAR (button.thumbX, start + (end - start) * (float) tick / 8.0f, 0.001f) << tick;
        EXPECT_TRUE (button.isTimerRunning()) << tick;
    }

    button.timerCallback();
    // Exact, so no rounding error from the eight steps may remain.
    EXPECT_EQ (button.thumbX, end);
    EXPECT_FALSE (button.isTimerRunning()) << "it stops once the thumb has arrived";

    // Without steps the thumb jumps.
    button.animationSteps = 0;
    button.setToggleState (false, juce::dontSendNotification);
    // A single tick is enough to bring the thumb all the way back.
    button.timerCallback();
    EXPECT_EQ (button.thumbX, start);
}

TEST_F (QBLayerSwitchButtonTest, TheThumbTakesTheColourOfItsState)
{
    button.onThumbColour = juce::Colour (0xff00ff00);
    button.offThumbColour = juce::Colour (0xff0000ff);
    // The size and height come from thumbBounds but the position from thumbX. Worked out anew at
    // each call, as the thumb moves between the snapshots.
    const auto centreOf = [this] { return button.thumbBounds.withX (button.thumbX).getCentre().toInt(); };

    auto image = snapshot (button);
    EXPECT_EQ (pixel (image, centreOf().x, centreOf().y), button.offThumbColour);

    button.setToggleState (true, juce::dontSendNotification);
    // Moves the thumb to the other end without running the animation.
    button.resized();
    image = snapshot (button);
    EXPECT_EQ (pixel (image, centreOf().x, centreOf().y), button.onThumbColour);
    // x is 71 + 4 = 75, far left of the thumb, which now starts at 104.5.
    EXPECT_EQ (pixel (image, (int) button.trackBounds.getX() + 4, centreOf().y), button.trackColour) << "the empty end";
}
} // namespace
