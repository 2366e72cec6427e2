/*
 * Draws a slider as a rounded box with its position in the range written as a percentage, leaving
 * out decimals when the result is whole.
 */
#include "editor/library/QBSliderBoxLAF.h"

#include "editor/framework/QBFonts.h"

namespace
{
constexpr float cornerPercent = 20.0f;          // of the height
constexpr float fontPercent = 43.0f;
constexpr float textRightPercent = 92.8249f;    // of the width
constexpr float fontKerning = 0.1f;
} // namespace

QBSliderBoxLAF::QBSliderBoxLAF() = default;
QBSliderBoxLAF::~QBSliderBoxLAF() = default;

juce::String QBSliderBoxLAF::getPercentText (const juce::Slider& slider)
{
    const auto minimum = slider.getMinimum();
    const auto range = slider.getMaximum() - minimum;
    // An empty range yields 0 instead of dividing by zero; a range of 0 to 5 at 2 yields 40.
    const auto value = range > 0.0 ? (slider.getValue() - minimum) * 100.0 / range : 0.0;
    const auto whole = std::round (value);

    // The tolerance hides rounding errors, so 28.999999999999996 reads "29%".
    return (std::abs (value - whole) < 1.0e-9 ? juce::String ((int) whole) : juce::String (value)) + "%";
}

void QBSliderBoxLAF::drawLinearSlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                       juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto w = (float) slider.getWidth(), h = (float) slider.getHeight();

    g.setColour (boxColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, h * cornerPercent / 100.0f);

    g.setColour (juce::Colours::white);
    g.setFont (QBFonts::getSemiBoldFont (h * fontPercent / 100.0f, fontKerning));
    // The text area is as wide as the slider but shifted left: at width 100 it starts at -8 and
    // ends at 92.
    g.drawText (getPercentText (slider), juce::Rectangle<float> ((float) (int) (w * textRightPercent / 100.0f) - w, 0.0f, w, h),
                juce::Justification::centredRight, false);
}
