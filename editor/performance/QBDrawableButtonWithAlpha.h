#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    An image button drawn with an alpha: the image at `normalAlpha`, or at `onAlpha` while the
    button is pressed or toggled on. The image belongs to the shared image set. Message thread
    only.
*/
class QBDrawableButtonWithAlpha : public juce::Button
{
public:
    explicit QBDrawableButtonWithAlpha (juce::Drawable* image);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    int imageInsetPercent = 0;      // of the height, on every side
    int imageXOffsetPercent = 0;    // of the width
    float normalAlpha = 1.0f;
    float onAlpha = 0.2f;

private:
    juce::Drawable* image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBDrawableButtonWithAlpha)
};
