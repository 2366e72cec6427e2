/*
 * Renders a QBTextButton into an image and reads single pixels to learn which fill was painted
 * where, then checks its mouse handling and the areas and font it computes. The fixture shows one
 * button on a page and gives its fills distinct colours, so one sample names its source. Presses
 * are direct calls to mouseDown with hand-made events, and without a matching release the button
 * stays held while a picture is taken. A picture is a copy of one moment, so a test has to take a
 * new one after changing a field or state.
 */
#include "WidgetTestSupport.h"

#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBTextButton.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

const juce::Colour red (0xffff0000), green (0xff00ff00), blue (0xff0000ff), yellow (0xffffff00);

class QBTextButtonTest : public ::testing::Test
{
protected:
    QBTextButtonTest()
    {
        // The offset of 10 does not shift the samples: snapshot() works in the button's own
        // coordinates, so (0, 0) is its top left corner.
        page.show (button, { 10, 10, 100, 40 });
        // Distinct colours so that every sample tells which fill it came from.
        button.fillColour = red;
        button.fillOnColour = green;
        button.fillPressedColour = blue;
    }

    juce::Image picture()   { return snapshot (button); }

    // Members are destroyed in reverse order: the button leaves the page first, then the page
    // drops its look-and-feel, then the look-and-feel goes. JUCE has to be started before all of
    // them and shut down after them, so this stays above them.
    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
    Page page { lookAndFeel };
    QBTextButton button;
};

// Margins are 12 % of the 40-pixel height: the body is (4.8, 4.8, 90.4, 30.4).
constexpr int outsideX = 2, outsideY = 2, bodyX = 20, bodyY = 20;

TEST_F (QBTextButtonTest, AnOpaqueBackgroundFillsTheBoundsEvenWithoutTheBody)
{
    QBTextButton opaque (yellow);
    page.show (opaque, { 0, 0, 100, 40 });
    // The flag governs the body, not the yellow behind it, so both samples below read yellow.
    opaque.drawBackground = false;

    EXPECT_TRUE (opaque.isOpaque());
    const auto image = snapshot (opaque);
    EXPECT_EQ (pixel (image, outsideX, outsideY), yellow);
    EXPECT_EQ (pixel (image, bodyX, bodyY), yellow) << "no body is drawn without drawBackground";
}

TEST_F (QBTextButtonTest, ATranslucentBackgroundPaintsNothingOutsideTheBody)
{
    // Half alpha makes the button non-opaque. The colour is then left out altogether rather than
    // blended in, which is why the corner is fully transparent and the body is exactly red.
    QBTextButton translucent (yellow.withAlpha (0.5f));
    page.show (translucent, { 0, 0, 100, 40 });
    translucent.fillColour = red;

    EXPECT_FALSE (translucent.isOpaque());
    const auto image = snapshot (translucent);
    EXPECT_TRUE (pixel (image, outsideX, outsideY).isTransparent());
    EXPECT_EQ (pixel (image, bodyX, bodyY), red);
}

TEST_F (QBTextButtonTest, ADisabledButtonFillsWithItsDisabledColourOnlyWhenThatIsOpaque)
{
    button.setEnabled (false);
    // A translucent disabled colour is neither used nor mixed with the normal fill; the sample
    // must equal plain red.
    button.fillDisabledColour = yellow.withAlpha (0.5f);
    EXPECT_EQ (pixel (picture(), bodyX, bodyY), red) << "a translucent disabled colour looks as enabled";

    button.fillDisabledColour = yellow;
    EXPECT_EQ (pixel (picture(), bodyX, bodyY), yellow);
}

TEST_F (QBTextButtonTest, TheInnerBodyShowsOnlyWhileToggledOrPressed)
{
    button.innerInsetPercent = 25.0f;    // 10 pixels inside the body
    // The body starts at 4.8 and the inner one 10 further in, at 14.8. So x = 7 samples the ring
    // between them and x = 50 the inner body; y = 20 lies inside both.
    const int ringX = 7, innerX = 50;

    auto image = picture();
    EXPECT_EQ (pixel (image, ringX, bodyY), red);
    EXPECT_EQ (pixel (image, innerX, bodyY), red) << "untoggled and unpressed: one layer";

    button.setToggleState (true, juce::dontSendNotification);
    image = picture();
    EXPECT_EQ (pixel (image, ringX, bodyY), red) << "the body keeps its normal fill";
    EXPECT_EQ (pixel (image, innerX, bodyY), green);

    button.setToggleState (false, juce::dontSendNotification);
    // The toggle is off again by now, so blue in the middle can come from the press alone.
    button.mouseDown (mouseEvent (button, leftButton));
    image = picture();
    EXPECT_EQ (pixel (image, innerX, bodyY), blue);
    EXPECT_EQ (pixel (image, ringX, bodyY), red);
}

TEST_F (QBTextButtonTest, TheFillFollowsPressedThenToggledThenNormal)
{
    EXPECT_EQ (pixel (picture(), bodyX, bodyY), red);

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (pixel (picture(), bodyX, bodyY), green);

    // The button is still toggled here, so blue shows that pressed wins over toggled.
    button.mouseDown (mouseEvent (button, leftButton));
    EXPECT_EQ (pixel (picture(), bodyX, bodyY), blue);
}

TEST_F (QBTextButtonTest, DisabledPressedLookShowsNeitherThePressedFillNorTheOnTextWhileHeld)
{
    button.setButtonText ("HOLD");
    // 60 % of 40 gives text 24 pixels high. countColour matches exact colours, so the blended
    // pixels at the edges of the strokes do not count.
    button.textHeightPercent = 60.0f;     // thick enough strokes for whole pixels of the text colour
    button.textColour = yellow;
    button.textOnColour = juce::Colours::white;

    const int sideX = 8;     // in the body, clear of the text
    button.mouseDown (mouseEvent (button, leftButton));
    // Without a held press the comparisons below would prove nothing, so the test stops here.
    ASSERT_TRUE (button.isDown());
    const auto held = picture();
    EXPECT_EQ (pixel (held, sideX, bodyY), blue);
    EXPECT_GT (countColour (held, held.getBounds(), juce::Colours::white), 0);

    // The flag changes in the middle of the press; the button is still down and only its look
    // falls back to the normal fill and text colour.
    button.disablePressedLook = true;
    const auto heldWithoutLook = picture();
    EXPECT_EQ (pixel (heldWithoutLook, sideX, bodyY), red);
    EXPECT_EQ (countColour (heldWithoutLook, heldWithoutLook.getBounds(), juce::Colours::white), 0);
    // Shows that the text is still drawn; a count of no white pixels would also hold for a button
    // without text.
    EXPECT_GT (countColour (heldWithoutLook, heldWithoutLook.getBounds(), yellow), 0);
}

TEST_F (QBTextButtonTest, RightPressesAreDroppedWhenAskedAndLeftPressesStillWork)
{
    int clicks = 0, downs = 0, ups = 0;
    button.setClickingTogglesState (true);
    button.onClick = [&] { ++clicks; };
    button.onMouseDown = [&] (const juce::MouseEvent&) { ++downs; };
    button.onMouseUp = [&] (const juce::MouseEvent&) { ++ups; };
    button.ignoreRightButton = true;

    // click() presses and releases at the centre, so the release lands inside the button and would
    // count as a click if the press were taken.
    click (button, rightButton);
    EXPECT_EQ (clicks, 0);
    // Neither counter can go below zero, so a sum of zero means that both stayed at zero.
    EXPECT_EQ (downs + ups, 0);
    EXPECT_FALSE (button.getToggleState());

    click (button, leftButton);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (downs, 1);
    EXPECT_EQ (ups, 1);
    EXPECT_TRUE (button.getToggleState());

    button.ignoreRightButton = false;
    click (button, rightButton);
    EXPECT_EQ (clicks, 2) << "without the flag the right button clicks like any other";
    EXPECT_EQ (downs, 2);
}

TEST_F (QBTextButtonTest, TextAndImageAreasFollowTheirPercentages)
{
    // Inputs and expected areas for one size. In the second row m = 6, p = 5 and the offset is 25,
    // so the text starts at 36 and is 250 - 12 - 10 = 228 wide. Its image is 30 - 2 x 7.5 = 15
    // square, at y = 7.5 - 3 = 4.5.
    struct Case
    {
        int width, height;
        float marginX, textXOffset, textYOffset, imageInset, imageX, imageYOffset;
        juce::Rectangle<int> text;
        juce::Rectangle<float> image;
    };

    // m = trunc(H marginX / 100), p = trunc(2 W / 100); the text starts at m + p + the offset
    // and is W - 2m - 2p wide; the image is a square of H - 2 inset at imageX % of W.
    const Case cases[] {
        { 100, 40, 12.0f, 0.0f, 0.0f, 32.3f, 12.8f, 0.0f, { 6, 0, 88, 40 }, { 12.8f, 12.92f, 14.16f, 14.16f } },
        { 250, 30, 20.0f, 10.0f, 10.0f, 25.0f, 50.0f, -10.0f, { 36, 3, 228, 30 }, { 125.0f, 4.5f, 15.0f, 15.0f } },
        { 49, 70, 50.0f, -4.0f, 0.0f, 60.0f, 0.0f, 5.0f, { 34, 0, 0, 70 }, { 0.0f, 45.5f, 0.0f, 0.0f } },
    };

    // One button serves all the rows, so each pass sets every field that differs between them and
    // nothing carries over.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        button.setSize (c.width, c.height);
        button.marginXPercent = c.marginX;
        button.textXOffsetPercent = c.textXOffset;
        button.textYOffsetPercent = c.textYOffset;
        button.imageInsetPercent = c.imageInset;
        button.imageXPercent = c.imageX;
        button.imageYOffsetPercent = c.imageYOffset;

        // The third row covers sizes that would turn negative: 49 - 70 = -21 gives a text width of
        // 0, and 70 - 84 = -14 an image side of 0. Its offset of -1.96 is cut to -1, so the text
        // starts at 35 - 1 = 34.
        EXPECT_EQ (button.getTextArea(), c.text);
        const auto image = button.getImageArea();
        EXPECT_NEAR (image.getX(), c.image.getX(), 1e-3f);
        EXPECT_NEAR (image.getY(), c.image.getY(), 1e-3f);
        EXPECT_NEAR (image.getWidth(), c.image.getWidth(), 1e-3f);
        EXPECT_NEAR (image.getHeight(), c.image.getHeight(), 1e-3f);
    }
}

TEST_F (QBTextButtonTest, TextIsMediumAtItsPercentageOfTheHeightAndShowsTheToggledText)
{
    // 14.8 is 37 % of the button's 40 pixels.
    EXPECT_FLOAT_EQ (button.getTextFont().getHeight(), QBFonts::getMediumFont (14.8f, 0.1f).getHeight());
    EXPECT_EQ (button.getTextFont().getTypefaceName(), QBFonts::getMediumFont (14.8f, 0.1f).getTypefaceName());

    // A white toggle bar along the top edge while toggled, when asked for.
    button.showToggleBar = true;
    // Row 0 lies above the body, which starts at 4.8, so white there can come from the bar alone.
    EXPECT_NE (pixel (picture(), 50, 0), juce::Colours::white);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (pixel (picture(), 50, 0), juce::Colours::white);
    // 3.8 % of 100 is 3.8 pixels, so x = 1 falls in the clear end.
    EXPECT_TRUE (pixel (picture(), 1, 0).isTransparent()) << "the bar keeps 3.8 % of the width clear at each end";
}
} // namespace
