/*
 * Checks where an image button places its picture, how opaque it draws it and what it does with no
 * picture. Geometry is read from getImageSquare(), while opacity and coverage come from pixels of
 * the painted button. The picture is a plain white rectangle, so a pixel's alpha tells whether it
 * is covered and how strongly.
 */
#include "editor/framework/WidgetTestSupport.h"

#include "editor/framework/QBDefaultLAF.h"
#include "editor/performance/QBDrawableButtonWithAlpha.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

/** A solid picture of a given shape: what it covers shows in white. */
std::unique_ptr<juce::DrawablePath> solidPicture (float width, float height)
{
    // The rectangle starts at the origin, so width and height alone set the proportions. The
    // caller owns the result and, in these tests, declares it before the button that receives its
    // raw pointer, so it outlives the button.
    auto picture = std::make_unique<juce::DrawablePath>();
    juce::Path shape;
    shape.addRectangle (0.0f, 0.0f, width, height);
    picture->setPath (shape);
    picture->setFill (juce::Colours::white);
    return picture;
}

class QBDrawableButtonWithAlphaTest : public ::testing::Test
{
protected:
    // JUCE has to be initialised before the look and feel, and the look and feel must exist before
    // the page that is built with it.
    juce::ScopedJuceInitialiser_GUI juce;
    QBDefaultLAF lookAndFeel;
    Page page { lookAndFeel, 300, 200 };
};

TEST_F (QBDrawableButtonWithAlphaTest, TheImageSquareIsCentredAcrossAndShifted)
{
    auto picture = solidPicture (10.0f, 10.0f);
    QBDrawableButtonWithAlpha button (picture.get());
    EXPECT_FLOAT_EQ (button.normalAlpha, 1.0f);
    EXPECT_FLOAT_EQ (button.onAlpha, 0.2f);
    EXPECT_EQ (button.getName(), juce::String());

    // The inset is a percentage of the height and the offset one of the width. At 100 x 40 with
    // inset 25, 10 pixels go from top and bottom, leaving a side of 20 at x = (100 - 20) / 2 = 40.
    // An offset of -25 moves x from 30 to 5. In the last case the side would be 20 - 24 = -4: x is
    // still centred with it, (50 + 4) / 2 = 27, and only the size is held at 0.
    const struct { int width, height, inset, offset; juce::Rectangle<float> square; } cases[] {
        { 100, 40, 0, 0,     { 30.0f, 0.0f, 40.0f, 40.0f } },
        { 100, 40, 25, 0,    { 40.0f, 10.0f, 20.0f, 20.0f } },
        { 100, 40, 0, -25,   { 5.0f, 0.0f, 40.0f, 40.0f } },
        { 20, 60, 10, 0,     { -14.0f, 6.0f, 48.0f, 48.0f } },     // taller than wide: starts left of the button
        { 50, 20, 60, 0,     { 27.0f, 12.0f, 0.0f, 0.0f } },        // an inset past the middle leaves nothing
    };

    for (const auto& c : cases)
    {
        button.setSize (c.width, c.height);
        button.imageInsetPercent = c.inset;
        button.imageXOffsetPercent = c.offset;
        const auto square = button.getImageSquare();
        EXPECT_FLOAT_EQ (square.getX(), c.square.getX()) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ (square.getY(), c.square.getY()) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ (square.getWidth(), c.square.getWidth()) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ (square.getHeight(), c.square.getHeight()) << c.width << "x" << c.height;
    }
}

TEST_F (QBDrawableButtonWithAlphaTest, AWideImageCoversItsSquareUnclipped)
{
    // A 2:1 picture in a 40 x 40 square at the middle of a 120 x 40 button: it is scaled to
    // cover the square's height, so it reaches 20 pixels past the square on either side.
    auto picture = solidPicture (20.0f, 10.0f);
    // The scale is 40 / 10 = 4, so the picture becomes 80 x 40 and covers x from 20 to 100.
    QBDrawableButtonWithAlpha button (picture.get());
    page.show (button, { 0, 0, 120, 40 });

    const auto image = snapshot (button);
    EXPECT_EQ (pixel (image, 60, 20).getAlpha(), 255);
    EXPECT_EQ (pixel (image, 25, 20).getAlpha(), 255) << "past the square's left edge (40)";
    EXPECT_EQ (pixel (image, 95, 20).getAlpha(), 255) << "past its right edge (80)";
    EXPECT_EQ (pixel (image, 15, 20).getAlpha(), 0) << "the picture ends at 20";
}

TEST_F (QBDrawableButtonWithAlphaTest, PressedOrOnDrawsAtTheOnAlpha)
{
    auto picture = solidPicture (10.0f, 10.0f);
    QBDrawableButtonWithAlpha button (picture.get());
    page.show (button, { 0, 0, 40, 40 });

    // Calls paintButton directly with the pressed flag given, so no mouse state is needed. The
    // centre pixel is inside the picture.
    const auto alphaAt = [&] (bool down)
    {
        const auto image = draw (40, 40, [&] (juce::Graphics& g) { button.paintButton (g, false, down); });
        return pixel (image, 20, 20).getFloatAlpha();
    };

    // The tolerance allows for 8-bit alpha: 0.5 can only be stored as 127 or 128 out of 255.
    EXPECT_NEAR (alphaAt (false), 1.0f, 0.01f);
    EXPECT_NEAR (alphaAt (true), 0.2f, 0.01f) << "held";

    // Without this a click would not leave the button on, and the "on" case could not be told from
    // the normal one.
    button.setClickingTogglesState (true);
    click (button, leftButton);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_NEAR (alphaAt (false), 0.2f, 0.01f) << "on";

    // The two alphas are swapped in size to show that the state picks the field, not the smaller
    // value. The toggle is switched off again so that only the pressed flag differs.
    button.normalAlpha = 0.5f;
    button.onAlpha = 1.0f;
    button.setToggleState (false, juce::dontSendNotification);
    EXPECT_NEAR (alphaAt (false), 0.5f, 0.01f);
    EXPECT_NEAR (alphaAt (true), 1.0f, 0.01f);
}

TEST_F (QBDrawableButtonWithAlphaTest, WithoutAnImageItPaintsNothingAndStillClicks)
{
    QBDrawableButtonWithAlpha button (nullptr);
    page.show (button, { 0, 0, 40, 40 });

    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    const auto image = snapshot (button);
    // An empty rectangle means that no pixel has any alpha.
    EXPECT_TRUE (boundsOf (image, [] (juce::Colour c) { return c.getAlpha() != 0; }).isEmpty());

    click (button, leftButton);
    EXPECT_EQ (clicks, 1);
}
} // namespace
