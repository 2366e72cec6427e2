#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    An image button drawn with an alpha: one image of the shared image set, at `normalAlpha`, or
    at `onAlpha` while the button is pressed or toggled on, instead of a second image. The image
    fills a square as tall as the button less the inset, centred across the button and shifted
    by the offset; it covers the square and is never clipped to it. Without an image the button
    draws nothing but still takes clicks. Owners write the settings after construction.
    Message thread only.
*/
class QBDrawableButtonWithAlpha : public juce::Button
{
public:
    /** The image is not owned (the shared image set keeps it); null draws nothing. */
    explicit QBDrawableButtonWithAlpha (juce::Drawable* image);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** Where the image is drawn: its square in the button's coordinates. */
    juce::Rectangle<float> getImageSquare() const;

    int imageInsetPercent = 0;      // of the height, on every side
    int imageXOffsetPercent = 0;    // of the width
    float normalAlpha = 1.0f;
    float onAlpha = 0.2f;           // pressed or toggled on

private:
    juce::Drawable* image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBDrawableButtonWithAlpha)
};
