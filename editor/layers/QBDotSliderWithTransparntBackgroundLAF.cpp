/*
 * Draws a slider as a single white dot, placed from the slider's full size and thumb position; the
 * other drawing arguments are unused.
 */
#include "editor/layers/QBDotSliderWithTransparntBackgroundLAF.h"

juce::Rectangle<float> QBDotSliderWithTransparntBackgroundLAF::getDotBounds (float width, float height, float sliderPos)
{
    const auto diameter = juce::jmax (0.0f, height * dotDiameterPercent / 100.0f);
    // The margin applies to the dot's centre: at width 200, position 1 becomes 3.5 and 199 becomes
    // 196.5.
    const auto centreX = sliderPos < edgeMargin ? edgeMargin : juce::jmin (sliderPos, width - edgeMargin);
    const auto centreY = height * 0.5f - height * dotRisePercent / 100.0f;
    return juce::Rectangle<float> (diameter, diameter).withCentre ({ centreX, centreY });
}

void QBDotSliderWithTransparntBackgroundLAF::drawLinearSlider (juce::Graphics& g, int, int, int, int, float sliderPos,
                                                               float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The framework passes the thumb's place within the slider's own bounds.
    g.setColour (juce::Colours::white);
    g.fillEllipse (getDotBounds ((float) slider.getWidth(), (float) slider.getHeight(), sliderPos));
}
