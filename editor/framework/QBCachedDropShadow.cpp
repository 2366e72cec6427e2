/*
 * Draws a path's blurred shape in the shadow colour from a cached mask. drawForPath measures the
 * shadow's area, has renderMask make the mask again if there is none or if the area or path has
 * changed, then paints it. The mask, cachedArea and cachedPath describe one render and must change
 * together. Radius and offset are fixed at construction and the colour is applied only while
 * drawing, so none of them needs a cache check.
 */
#include "editor/framework/QBCachedDropShadow.h"

#include "editor/framework/QBStackBlur.h"

#include <cmath>
#include <limits>

namespace
{
// A mask this thin or thinner shows nothing.
constexpr int minVisibleSize = 2;

// Clamped while still a double, because converting an out-of-range double to int is undefined.
int toIntClamped (double value) noexcept
{
    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), value);
}

int clampedSum (juce::int64 value) noexcept
{
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(), value);
}
} // namespace

QBCachedDropShadow::QBCachedDropShadow (juce::Colour c, int r, juce::Point<int> o)
    : colour (c), radius (r), offset (o)
{
}

juce::Rectangle<int> QBCachedDropShadow::getShadowArea (const juce::Path& path) const
{
    const auto bounds = path.getBounds();
    const auto x0 = toIntClamped (std::floor ((double) bounds.getX()));
    const auto y0 = toIntClamped (std::floor ((double) bounds.getY()));
    const auto x1 = toIntClamped (std::ceil ((double) bounds.getRight()));
    const auto y1 = toIntClamped (std::ceil ((double) bounds.getBottom()));
    // Being 64-bit, it widens the sums below, so they cannot overflow before clampedSum limits
    // them.
    const auto margin = (juce::int64) radius + 1;

    // For a path from x 10.2 to 50.5 with radius 8 and offset 2, the edges round out to 10 and 51
    // and the margin is 9, so the area starts at 10 + 2 - 9 = 3 and is 41 + 18 = 59 wide.
    return { clampedSum (x0 + (juce::int64) offset.x - margin),
             clampedSum (y0 + (juce::int64) offset.y - margin),
             juce::jmax (0, clampedSum ((juce::int64) x1 - x0 + 2 * margin)),
             juce::jmax (0, clampedSum ((juce::int64) y1 - y0 + 2 * margin)) };
}

void QBCachedDropShadow::drawForPath (juce::Graphics& g, const juce::Path& path)
{
    const auto area = getShadowArea (path);

    // An empty path with radius 0 measures 2 by 2 and stops here; with a larger radius it goes on
    // and gets a blank mask.
    if (area.getWidth() <= minVisibleSize || area.getHeight() <= minVisibleSize)
        return;

    // The cheap checks come first; the paths are walked only when the area is unchanged.
    if (! cachedMask.isValid() || area != cachedArea || ! pathsMatch (path, cachedPath))
        renderMask (path, area);

    // Tested after the cache update, so a call with an empty clip still leaves a mask for the next
    // one.
    if (g.isClipEmpty())
        return;

    g.setColour (colour);
    // The last argument fills the mask's alpha with the current colour instead of drawing it as a
    // picture.
    g.drawImageAt (cachedMask, area.getX(), area.getY(), true);
}

void QBCachedDropShadow::renderMask (const juce::Path& path, juce::Rectangle<int> area)
{
    cachedMask = juce::Image (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true,
                              juce::NativeImageType());

    if (hasSegments (path))
    {
        juce::Graphics maskGraphics (cachedMask);
        maskGraphics.setColour (juce::Colours::white);
        // Moves the path into the mask's own coordinates. With offset 2 and an area starting at 3
        // the shift is -1, so an edge at 10.2 lands at 9.2 and leaves room for a blur of radius 8.
        maskGraphics.fillPath (path, juce::AffineTransform::translation ((float) (offset.x - area.getX()),
                                                                         (float) (offset.y - area.getY())));
    }

    QBStackBlur::applySingleChannel (cachedMask, radius);

    cachedArea = area;
    cachedPath = path;
    ++maskRenders;
}

bool QBCachedDropShadow::coordinatesMatch (float a, float b) noexcept
{
    // The tolerance grows with the values: near 1000 it is about 0.00012. A NaN fails both tests,
    // so a path holding one never matches and its mask is rendered each time.
    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
        || difference <= juce::jmax (std::abs (a), std::abs (b)) * std::numeric_limits<float>::epsilon();
}

bool QBCachedDropShadow::hasSegments (const juce::Path& path)
{
    juce::Path::Iterator it (path);

    while (it.next())
        if (it.elementType == juce::Path::Iterator::lineTo
            || it.elementType == juce::Path::Iterator::quadraticTo
            || it.elementType == juce::Path::Iterator::cubicTo)
            return true;

    return false;
}

bool QBCachedDropShadow::pathsMatch (const juce::Path& a, const juce::Path& b)
{
    // The same outline can fill differently under the other winding rule.
    if (a.isUsingNonZeroWinding() != b.isUsingNonZeroWinding())
        return false;

    const auto aHasSegments = hasSegments (a);

    if (aHasSegments != hasSegments (b))
        return false;

    // Neither path fills anything, so both masks are blank and differing start points do not
    // matter.
    if (! aHasSegments)
        return true;

    juce::Path::Iterator ia (a), ib (b);

    for (;;)
    {
        const auto aMore = ia.next();

        // Both iterators advance once per round; if only one has ended, the paths differ in
        // length.
        if (aMore != ib.next())
            return false;

        if (! aMore)
            return true;

        if (ia.elementType != ib.elementType)
            return false;

        const float pa[] { ia.x1, ia.y1, ia.x2, ia.y2, ia.x3, ia.y3 };
        const float pb[] { ib.x1, ib.y1, ib.x2, ib.y2, ib.x3, ib.y3 };
        // Only the values that belong to the element may decide the match: six for a cubic, four
        // for a quadratic, two for a line or start point, none for a close.
        const int numCoordinates = ia.elementType == juce::Path::Iterator::cubicTo       ? 6
                                 : ia.elementType == juce::Path::Iterator::quadraticTo   ? 4
                                 : ia.elementType == juce::Path::Iterator::closePath     ? 0
                                                                                         : 2;

        for (int i = 0; i < numCoordinates; ++i)
            if (! coordinatesMatch (pa[i], pb[i]))
                return false;
    }
}
