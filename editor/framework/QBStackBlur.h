#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Stack blur: a fast approximation of a Gaussian blur, in place, rows first, then columns, each
    channel on its own. A window of 2r + 1 pixels weighs them 1, 2, ... r + 1 ... 2, 1; pixels
    beyond an edge repeat the edge pixel; the weighted sum is scaled by multiplier >> shift
    instead of divided by (r + 1)^2. The shadows blur their single-channel masks with it, the
    pack covers their colour pictures. Works on an image nobody else writes to, on any thread.
*/
class QBStackBlur
{
public:
    static constexpr int minRadius = 2;
    static constexpr int maxRadius = 254;
    static constexpr int colourRadius = 20;

    /** Blurs a single-channel image with `radius`, held within minRadius to maxRadius. */
    static void applySingleChannel (juce::Image& image, int radius);

    /** Blur an RGB or an ARGB image with colourRadius, what the pack cover needs. */
    static void applyRGB (juce::Image& image);
    static void applyARGB (juce::Image& image);

    /** The published stack blur scaling: multiplier(r) / 2^shift(r) is within 1 % of
        1 / (r + 1)^2. For radii 0 to maxRadius. */
    static int getMultiplier (int radius) noexcept;
    static int getShift (int radius) noexcept;

private:
    static void blur (juce::Image& image, int radius);
};
