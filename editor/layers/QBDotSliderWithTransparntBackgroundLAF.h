#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look of the master volume slider on the main and master pages: no track and no text,
    only a white dot that rides just above the slider's middle line (under the master meter).
    The dot keeps at least 3.5 pixels from either end, so it never leaves the slider.
    Message thread only.
*/
class QBDotSliderWithTransparntBackgroundLAF : public juce::LookAndFeel_V4
{
public:
    static constexpr float dotDiameterPercent = 7.0f;       // of the slider's height
    static constexpr float dotRisePercent = 8.28f;          // the centre above the middle, % of the height
    static constexpr float edgeMargin = 3.5f;               // pixels

    QBDotSliderWithTransparntBackgroundLAF() = default;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

    /** The dot of a slider of this size whose thumb lies at `sliderPos`. */
    static juce::Rectangle<float> getDotBounds (float width, float height, float sliderPos);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBDotSliderWithTransparntBackgroundLAF)
};
