/*
 * Draws scroll bars through the look into an image and measures the pixels: where the bar sits,
 * how its ends are rounded and which colours it uses. Width and offset are percentages of the
 * scroll bar's width, cut down to whole pixels, while the thumb's place along the bar is fixed by
 * two constants.
 */
#include "editor/library/QBScrollBarLAF.h"

#include "editor/framework/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

constexpr int barHeight = 200, thumbStart = 60, thumbSize = 50;

/** The look's drawing of a scroll bar `width` pixels wide, thumb at 60 to 110. */
juce::Image drawBar (QBScrollBarLAF& look, int width, bool vertical = true)
{
    // The bounds stay tall and narrow even when `vertical` is false, so the flag alone changes.
    // The two last arguments below say that the mouse is neither over the bar nor pressed.
    juce::ScrollBar scrollBar (vertical);
    scrollBar.setBounds (0, 0, width, barHeight);
    return draw (width, barHeight, [&] (juce::Graphics& g)
    {
        look.drawScrollbar (g, scrollBar, 0, 0, width, barHeight, vertical, thumbStart, thumbSize, false, false);
    });
}

bool drawn (juce::Colour c)     { return c.getAlpha() > 0; }

TEST (QBScrollBarLAF, TheLibrarysBarsSitInTheRightThirdOfTheScrollBar)
{
    struct Case { int width; int x; int barWidth; };
    // With 35 % width and 65 % offset, 10 pixels give int (3.5) = 3 at int (6.5) = 6, and 2 pixels
    // give int (0.7) = 0.
    const Case cases[] { { 20, 13, 7 }, { 10, 6, 3 }, { 3, 1, 1 }, { 2, 0, 0 } };

    QBScrollBarLAF look;
    look.thumbWidthPercent = 35.0f;
    look.thumbOffsetPercent = 65.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        const auto image = drawBar (look, c.width);
        const auto bounds = boundsOf (image, drawn);

        if (c.barWidth == 0)
        {
            EXPECT_TRUE (bounds.isEmpty()) << "narrower than 100 / 35 pixels: nothing drawn";
            continue;
        }

        EXPECT_EQ (bounds, juce::Rectangle<int> (c.x, 0, c.barWidth, barHeight));
        // Row 30 is above the thumb; row 85 is its middle, 60 + 50 / 2.
        EXPECT_EQ (pixel (image, c.x, 30), juce::Colour (0xff25252f)) << "track";
        EXPECT_EQ (pixel (image, c.x, 85), juce::Colours::white) << "thumb";
    }
}

TEST (QBScrollBarLAF, TrackAndThumbAreRoundedByHalfTheBarWidth)
{
    QBScrollBarLAF look;
    look.thumbWidthPercent = 35.0f;
    look.thumbOffsetPercent = 65.0f;

    // A 40-pixel scroll bar: the bar is 14 pixels wide at x 26, so the ends round over 7 rows.
    const auto image = drawBar (look, 40);
    // Bright, opaque pixels belong to the white thumb and not to the dark track. Smoothed end rows
    // may miss the limit, hence the tolerance of one row below.
    const auto thumb = boundsOf (image, [] (juce::Colour c) { return c.getAlpha() == 255 && c.getRed() > 200; });
    EXPECT_EQ (thumb.getX(), 26);
    EXPECT_EQ (thumb.getWidth(), 14);
    EXPECT_NEAR (thumb.getY(), thumbStart, 1);
    EXPECT_NEAR (thumb.getBottom(), thumbStart + thumbSize, 1);

    EXPECT_LT (pixel (image, 26, 0).getAlpha(), 100) << "the track's corner is cut";
    EXPECT_EQ (pixel (image, 27, 7).getAlpha(), 255) << "down to the corner radius";
    EXPECT_GT (pixel (image, 33, 0).getAlpha(), 200) << "the middle of the end reaches the top";
    EXPECT_NE (pixel (image, 26, thumbStart), juce::Colours::white) << "the thumb's corner is cut";
    EXPECT_EQ (pixel (image, 27, thumbStart + 7), juce::Colours::white);
}

TEST (QBScrollBarLAF, DrawsUprightWhateverTheOrientationWithTheDefaultProportions)
{
    QBScrollBarLAF look;   // 75 % wide from the left edge
    EXPECT_EQ (boundsOf (drawBar (look, 20, false), drawn), juce::Rectangle<int> (0, 0, 15, barHeight));

    // With a clear track, row 30 must stay empty and the thumb alone is left.
    look.trackColour = juce::Colours::transparentBlack;
    look.thumbColour = juce::Colours::red;
    const auto image = drawBar (look, 20);
    EXPECT_EQ (pixel (image, 5, 30).getAlpha(), 0);
    EXPECT_EQ (pixel (image, 5, 85), juce::Colours::red);
}

TEST (QBScrollBarLAF, AScrollBarHasNoArrowButtons)
{
    QBScrollBarLAF look;
    juce::ScrollBar scrollBar (true);
    scrollBar.setLookAndFeel (&look);
    EXPECT_FALSE (look.areScrollbarButtonsVisible());
    // The bar does not own its look, so it lets go of it before both go out of scope.
    scrollBar.setLookAndFeel (nullptr);
}
} // namespace
