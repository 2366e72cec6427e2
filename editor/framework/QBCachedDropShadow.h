#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The soft shadow under a panel or popup: the path's shape, blurred, filled with the shadow
    colour. The blurred single-channel mask is kept between repaints and made again only when
    the path or its place changes, so repaints (partial ones too: the mask is never clipped to
    the repainted region) reuse it. A member of its owner, used from the owner's paint on the
    message thread.
*/
class QBCachedDropShadow
{
public:
    QBCachedDropShadow (juce::Colour colour, int radius, juce::Point<int> offset);

    /** Draws the shadow of `path` into `g`, rendering and blurring the mask only when the path
        or the area it covers differs from the last call. */
    void drawForPath (juce::Graphics& g, const juce::Path& path);

    /** The area of the shadow `path` would cast: its bounds grown by the blur on every side and
        moved by the offset. */
    juce::Rectangle<int> getShadowArea (const juce::Path& path) const;

    /** How often a mask was rendered and blurred; the cache's tests watch it. */
    int getMaskRenderCount() const noexcept     { return maskRenders; }

    /** Whether two paths give the same mask: the same winding rule and the same elements with
        coordinates equal within a float's rounding. */
    static bool pathsMatch (const juce::Path& a, const juce::Path& b);

    /** Equality of two coordinates within float rounding: apart by at most the smallest normal
        float, or by at most 2^-23 of the larger magnitude. */
    static bool coordinatesMatch (float a, float b) noexcept;

    /** Whether the path has a line or a curve, not only start points. */
    static bool hasSegments (const juce::Path& path);

private:
    void renderMask (const juce::Path& path, juce::Rectangle<int> area);

    const juce::Colour colour;
    const int radius;
    const juce::Point<int> offset;

    juce::Path cachedPath;
    juce::Rectangle<int> cachedArea;
    juce::Image cachedMask;
    int maskRenders = 0;

    JUCE_DECLARE_NON_COPYABLE (QBCachedDropShadow)
};
