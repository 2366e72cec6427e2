/*
 * Draws a rounded panel's shadow onto blank images to check both its look and its caching: the
 * blurred mask is kept between draws and rendered again when the path differs. The render count
 * tells a reused mask from a new one, which pixels alone could not, so most caching tests read it
 * next to an image comparison. The comparison of paths and of single coordinates is also tested
 * directly, at the limits of float precision.
 */
#include "editor/framework/QBCachedDropShadow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Each call builds a separate path, so two calls with the same position give equal contents in
// different objects.
juce::Path roundedPanel (float x, float y)
{
    juce::Path p;
    p.addRoundedRectangle (x, y, 60.0f, 40.0f, 6.0f);
    return p;
}

juce::Image canvas()
{
    // A software image keeps its pixels in plain memory on every platform, and the `true` clears
    // it to transparent.
    return juce::Image (juce::Image::ARGB, 160, 120, true, juce::SoftwareImageType());
}

// Walks the size of `a` and stops at the first difference, so a true result means full equality
// just when both images are equally large.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

bool isBlank (const juce::Image& image)
{
    // Compares with a new canvas, so it suits images made by canvas() and not other sizes.
    return sameImages (image, canvas());
}
} // namespace

TEST (QBCachedDropShadowTests, DrawsASoftShadowAroundThePath)
{
    // A quarter-strength black, a blur radius of 10 and no offset. The panel it is used on covers
    // x 50 to 110 and y 40 to 80.
    QBCachedDropShadow shadow (juce::Colours::black.withAlpha ((juce::uint8) 64), 10, {});
    auto image = canvas();
    {
        juce::Graphics g (image);
        shadow.drawForPath (g, roundedPanel (50.0f, 40.0f));
    }

    EXPECT_NEAR (image.getPixelAt (80, 60).getAlpha(), 64, 2);      // inside the panel
    // Three pixels left of the panel's edge at 50, the blur should be partly faded: visible, yet
    // weaker than the full 64.
    EXPECT_GT (image.getPixelAt (47, 60).getAlpha(), 10);           // blurred past the edge
    EXPECT_LT (image.getPixelAt (47, 60).getAlpha(), 60);
    EXPECT_EQ (image.getPixelAt (20, 60).getAlpha(), 0);            // beyond the blur
    // The panel's bounds grow by the radius plus one on each side: 50 - 11 = 39, 40 - 11 = 29, 60
    // + 22 = 82 and 40 + 22 = 62.
    EXPECT_EQ (shadow.getShadowArea (roundedPanel (50.0f, 40.0f)), juce::Rectangle<int> (39, 29, 82, 62));
}

TEST (QBCachedDropShadowTests, AnEqualPathReusesTheMaskAndAMovedOneRendersAgain)
{
    QBCachedDropShadow shadow (juce::Colours::black, 8, { 2, 3 });
    auto first = canvas(), second = canvas();

    {
        juce::Graphics g (first);
        shadow.drawForPath (g, roundedPanel (40.0f, 30.0f));
    }
    {
        // An equal path built anew gives the same picture from the same mask.
        juce::Graphics g (second);
        shadow.drawForPath (g, roundedPanel (40.0f, 30.0f));
    }
    EXPECT_EQ (shadow.getMaskRenderCount(), 1);
    EXPECT_TRUE (sameImages (first, second));

    auto moved = canvas();
    {
        juce::Graphics g (moved);
        // The shape is the same and just one pixel further right, which still counts as a
        // different path.
        shadow.drawForPath (g, roundedPanel (41.0f, 30.0f));
    }
    EXPECT_EQ (shadow.getMaskRenderCount(), 2);
    EXPECT_FALSE (sameImages (first, moved));
}

TEST (QBCachedDropShadowTests, APartialRepaintReusesTheWholeMask)
{
    QBCachedDropShadow shadow (juce::Colours::black.withAlpha ((juce::uint8) 128), 5, {});
    auto whole = canvas(), part = canvas();
    {
        juce::Graphics g (whole);
        shadow.drawForPath (g, roundedPanel (50.0f, 40.0f));
    }
    {
        juce::Graphics g (part);
        // Clips to a 20 x 20 square over the panel's top left corner, as a partial repaint would.
        g.reduceClipRegion (40, 30, 20, 20);
        shadow.drawForPath (g, roundedPanel (50.0f, 40.0f));
    }

    // The clip is no reason to render again, and the mask is not cut down to it.
    EXPECT_EQ (shadow.getMaskRenderCount(), 1);

    for (int y = 30; y < 50; ++y)
        for (int x = 40; x < 60; ++x)
            ASSERT_EQ (part.getPixelAt (x, y), whole.getPixelAt (x, y)) << x << ", " << y;

    // This point is inside the panel but outside the clip, so it would be dark if the clip were
    // ignored.
    EXPECT_EQ (part.getPixelAt (80, 60).getAlpha(), 0);
}

TEST (QBCachedDropShadowTests, AThinAreaDrawsNothingAndKeepsTheCache)
{
    QBCachedDropShadow shadow (juce::Colours::black, 0, {});
    auto image = canvas();
    juce::Graphics g (image);

    shadow.drawForPath (g, roundedPanel (50.0f, 40.0f));
    // Fixes the starting count. The rest of the test relies on the panel's mask being the cached
    // one.
    ASSERT_EQ (shadow.getMaskRenderCount(), 1);

    auto untouched = canvas();
    juce::Graphics gu (untouched);
    juce::Path line;
    line.startNewSubPath (10.0f, 5.0f);
    line.lineTo (90.0f, 5.0f);
    // A horizontal line has no height, and with a radius of 0 the area grows by one pixel above
    // and below, giving 2.
    ASSERT_EQ (shadow.getShadowArea (line).getHeight(), 2);

    shadow.drawForPath (gu, line);
    EXPECT_TRUE (isBlank (untouched));
    EXPECT_EQ (shadow.getMaskRenderCount(), 1);

    // Drawing the panel again without a new render shows that the thin line did not take the
    // cache's place.
    shadow.drawForPath (g, roundedPanel (50.0f, 40.0f));
    EXPECT_EQ (shadow.getMaskRenderCount(), 1);
}

TEST (QBCachedDropShadowTests, APathWithoutSegmentsRendersABlankMask)
{
    QBCachedDropShadow shadow (juce::Colours::black, 6, { 4, 4 });
    juce::Path points;
    // A lone start point has a position but no segment, so there is nothing to fill.
    points.startNewSubPath (30.0f, 30.0f);

    // The point grows by 6 + 1 on each side to (23, 23, 14, 14), and the offset then moves it by 4
    // both ways.
    EXPECT_EQ (shadow.getShadowArea (points), juce::Rectangle<int> (27, 27, 14, 14));

    auto image = canvas();
    {
        juce::Graphics g (image);
        shadow.drawForPath (g, points);
        shadow.drawForPath (g, points);
    }
    // Two draws and one render: a blank mask is cached like any other.
    EXPECT_EQ (shadow.getMaskRenderCount(), 1);
    EXPECT_TRUE (isBlank (image));

    // An empty path is no different.
    QBCachedDropShadow other (juce::Colours::black, 6, {});
    auto empty = canvas();
    juce::Graphics g (empty);
    other.drawForPath (g, juce::Path());
    EXPECT_TRUE (isBlank (empty));
}

TEST (QBCachedDropShadowTests, PathsMatchWhenEqualWithinFloatRounding)
{
    const auto base = roundedPanel (10.0f, 10.0f);
    auto nudged = juce::Path();
    // Moves the panel by the smallest step a float can take above 10, the kind of difference that
    // rounding leaves behind.
    nudged.addRoundedRectangle (std::nextafter (10.0f, 11.0f), 10.0f, 60.0f, 40.0f, 6.0f);
    // A shift of 0.001 is about a thousand float steps at this size, so it is a real move.
    auto shifted = roundedPanel (10.001f, 10.0f);
    auto otherWinding = base;
    // The coordinates stay the same and just the fill rule differs.
    otherWinding.setUsingNonZeroWinding (false);
    auto longer = base;
    longer.lineTo (0.0f, 0.0f);
    juce::Path lines;
    lines.startNewSubPath (10.0f, 10.0f);
    lines.lineTo (70.0f, 10.0f);
    juce::Path curve;
    curve.startNewSubPath (10.0f, 10.0f);
    // The control point lies on the line, so both paths trace the same stroke and differ in the
    // kind of segment.
    curve.quadraticTo (40.0f, 10.0f, 70.0f, 10.0f);
    juce::Path pointA, pointB;
    pointA.startNewSubPath (1.0f, 1.0f);
    pointB.startNewSubPath (50.0f, 80.0f);

    EXPECT_TRUE (QBCachedDropShadow::pathsMatch (base, roundedPanel (10.0f, 10.0f)));
    EXPECT_TRUE (QBCachedDropShadow::pathsMatch (base, nudged));
    EXPECT_FALSE (QBCachedDropShadow::pathsMatch (base, shifted));
    EXPECT_FALSE (QBCachedDropShadow::pathsMatch (base, otherWinding));
    EXPECT_FALSE (QBCachedDropShadow::pathsMatch (base, longer));
    // Tried both ways round, so that a path which is merely the beginning of the other is refused
    // from either side.
    EXPECT_FALSE (QBCachedDropShadow::pathsMatch (longer, base));
    EXPECT_FALSE (QBCachedDropShadow::pathsMatch (lines, curve));
    // Paths without segments match wherever their points lie, as none of them draws anything.
    EXPECT_TRUE (QBCachedDropShadow::pathsMatch (pointA, pointB));
    EXPECT_TRUE (QBCachedDropShadow::pathsMatch (pointA, juce::Path()));
    EXPECT_FALSE (QBCachedDropShadow::pathsMatch (pointA, lines));

    // 1.0e-39 is below the smallest normal float. A tolerance purely relative to the values would
    // shrink to nothing here.
    EXPECT_TRUE (QBCachedDropShadow::coordinatesMatch (0.0f, 1.0e-39f));
    // Neighbouring floats near 1000 are about 0.00006 apart, some 500 times epsilon, so the
    // tolerance has to grow with the value.
    EXPECT_TRUE (QBCachedDropShadow::coordinatesMatch (1000.0f, std::nextafter (1000.0f, 2000.0f)));
    EXPECT_FALSE (QBCachedDropShadow::coordinatesMatch (1.0f, 1.0f + 4.0f * std::numeric_limits<float>::epsilon()));
}
