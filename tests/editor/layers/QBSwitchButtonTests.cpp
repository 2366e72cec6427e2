/*
 * Drives a 300 x 60 switch button on a page and checks where its thumb stands, how it glides, what
 * it paints and that a click flips it. The tests change the toggle state silently, then either
 * call resized() to put the thumb at rest at once or call timerCallback() by hand, so none waits
 * for a real timer. Painting is judged from snapshots, by the brightness of text boxes or by
 * single pixels.
 */
#include "editor/framework/WidgetTestSupport.h"

#include "editor/framework/QBDefaultLAF.h"
#include "editor/layers/QBSwitchButton.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

class QBSwitchButtonTest : public ::testing::Test
{
protected:
    QBSwitchButtonTest()
    {
        page.show (button, { 0, 0, 300, 60 });
    }

    /** How bright the brightest text pixel of a box is: white text gives about 3, dimmed about 1.8. */
    float brightnessIn (juce::Rectangle<int> box)
    {
        return brightestIn (snapshot (button), box);
    }

    // The order of these members counts: JUCE must be initialised before the images,
    // look-and-feel, page and button are built. Destruction runs the other way, so the button goes
    // before the page, and the page before the look-and-feel it was given.
    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
    Page page { lookAndFeel, 300, 60 };
    QBSwitchButton button;
};

TEST_F (QBSwitchButtonTest, TheTrackIsCentredAndTheThumbRestsAtTheEndOfItsState)
{
    // 28.1 % of 300 wide and 55 % of 60 high, centred.
    const auto track = button.getTrackBounds();
    EXPECT_NEAR (track.getWidth(), 84.3f, 0.01f);
    EXPECT_NEAR (track.getHeight(), 33.0f, 0.01f);
    EXPECT_NEAR (track.getCentreX(), 150.0f, 0.01f);
    EXPECT_NEAR (track.getCentreY(), 30.0f, 0.01f);

    struct Case { bool on; float restingX; };

    // The thumb is as wide as the track is high. The track runs from 107.85 to 192.15, so the
    // thumb's left edge rests at 107.85 when off and at 192.15 - 33 = 159.15 when on.
    for (const auto& c : { Case { false, track.getX() }, Case { true, track.getRight() - track.getHeight() } })
    {
        button.setToggleState (c.on, juce::dontSendNotification);
        EXPECT_FLOAT_EQ (button.getRestingThumbX(), c.restingX) << c.on;
        button.resized();
        EXPECT_FLOAT_EQ (button.thumb.current, c.restingX) << "a resize puts the thumb there at once";
        EXPECT_EQ (button.thumb.stepsLeft, 0);
    }

    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (QBSwitchButtonTest, TheThumbGlidesInTenTicksLandsExactlyAndStops)
{
    const auto start = button.thumb.current;
    button.setToggleState (true, juce::dontSendNotification);
    const auto end = button.getRestingThumbX();
    // Started by hand so that isTimerRunning() has something to report; the ticks themselves are
    // the direct calls below. From 107.85 to 159.15 each tick adds 5.13, so the third stands at
    // 123.24.
    button.startTimer (QBSwitchButton::glideIntervalMs);

    for (int tick = 1; tick <= 9; ++tick)
    {
        button.timerCallback();
        EXPECT_NEAR (button.thumb.current, start + (end - start) * (float) tick / 10.0f, 0.001f) << tick;
        EXPECT_TRUE (button.isTimerRunning()) << tick;
    }

    button.timerCallback();
    // Compared exactly, unlike the ticks before: the last one must land on the target with no
    // rounding left over.
    EXPECT_EQ (button.thumb.current, end);
    EXPECT_FALSE (button.isTimerRunning());

    // Turned back halfway through a glide, it heads back from where it stands.
    button.startTimer (QBSwitchButton::glideIntervalMs);
    button.setToggleState (false, juce::dontSendNotification);
    button.timerCallback();
    button.timerCallback();
    const auto halfway = button.thumb.current;
    button.setToggleState (true, juce::dontSendNotification);
    button.timerCallback();
    // Two ticks back from 159.15 leave the thumb at 148.89. Turning on again starts a new count of
    // ten over the remaining 10.26, so the next tick adds 1.026 and not the full glide's 5.13.
    EXPECT_NEAR (button.thumb.current, halfway + (end - halfway) / 10.0f, 0.001f);
}

TEST_F (QBSwitchButtonTest, TheThumbTakesTheColourOfItsState)
{
    button.onColour = juce::Colour (0xff00ff00);
    button.offColour = juce::Colour (0xff0000ff);
    const auto thumbCentre = [this]
    {
        const auto track = button.getTrackBounds();
        return juce::Point<float> (button.thumb.current + track.getHeight() / 2.0f, track.getCentreY()).toInt();
    };

    for (const auto on : { false, true })
    {
        button.setToggleState (on, juce::dontSendNotification);
        // Without this the thumb would still stand at the other state's end when its centre is
        // read.
        button.resized();
        const auto centre = thumbCentre();
        EXPECT_EQ (pixel (snapshot (button), centre.x, centre.y), on ? button.onColour : button.offColour) << on;
    }
}

TEST_F (QBSwitchButtonTest, WithoutATitleTheTextInForceIsBrightAndTheOtherDimmed)
{
    // "OFF" left-aligned from 11.79 % of the width, "ON" right-aligned to 86.98 %.
    const juce::Rectangle<int> offArea (35, 10, 45, 40), onArea (215, 10, 45, 40);

    for (const auto on : { false, true })
    {
        button.setToggleState (on, juce::dontSendNotification);
        // The limits leave a gap between dimmed text at about 1.8 and white at about 3. Both boxes
        // lie clear of the track, so the thumb's colour can't count as text.
        EXPECT_GT (brightnessIn (on ? onArea : offArea), 2.8f) << on;
        EXPECT_LT (brightnessIn (on ? offArea : onArea), 2.0f) << on;
    }
}

TEST_F (QBSwitchButtonTest, WithATitleBothTextsAreBrightAndTheStateTextFollowsTheState)
{
    button.setButtonText ("VECTOR");
    button.leftTextXPercent = 0.0f;
    button.onColour = button.offColour = juce::Colour (0xff404040);   // a thumb that no text test takes for text
    const juce::Rectangle<int> titleArea (0, 10, 60, 40), stateArea (215, 10, 45, 40);

    for (const auto on : { false, true })
    {
        button.setToggleState (on, juce::dontSendNotification);
        EXPECT_GT (brightnessIn (titleArea), 2.8f) << on;
        EXPECT_GT (brightnessIn (stateArea), 2.8f) << on;
    }

    // "OFF" reaches further left than "ON" from the same right edge.
    const auto leftmostText = [this]
    {
        const auto image = snapshot (button);
        // The clip starts at x = 150 to leave the title out, but it still holds the thumb when on;
        // its dark grey stays far below the 0.9 limit. Both states are measured from the same clip
        // edge, so the two results compare directly.
        return boundsOf (image.getClippedImage ({ 150, 0, 150, 60 }), [] (juce::Colour c) { return c.getBrightness() > 0.9f && c.getAlpha() > 200; }).getX();
    };

    button.setToggleState (false, juce::dontSendNotification);
    const auto offLeft = leftmostText();
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (leftmostText(), offLeft);
}

TEST_F (QBSwitchButtonTest, AClickTogglesIt)
{
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    click (button, leftButton);
    EXPECT_TRUE (button.getToggleState());
    click (button, leftButton);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (clicks, 2);
}
} // namespace
