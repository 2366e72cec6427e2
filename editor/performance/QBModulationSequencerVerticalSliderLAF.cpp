/*
 * Draws one sequencer step as a white bar between the centre line and the slider's position, over
 * a background filled only for opaque sliders. Sizes come from the slider itself; the rectangle
 * passed in is ignored.
 */
#include "editor/performance/QBModulationSequencerVerticalSliderLAF.h"

namespace
{
constexpr float sideInsetFraction = 0.0034f;    // of the height, left and right of the bar
constexpr float centreLineFraction = 0.003f;    // of the height
} // namespace

void QBModulationSequencerVerticalSliderLAF::drawLinearSlider (juce::Graphics& g, int, int, int, int, float sliderPos, float,
                                                               float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto width = (float) slider.getWidth(), height = (float) slider.getHeight();
    fillBackgroundWhenOpaque (g, slider);

    const auto inset = height * sideInsetFraction;
    const auto barWidth = juce::jmax (0.0f, width - 2.0f * inset);
    const auto lineHeight = height * centreLineFraction;
    const auto centre = height / 2.0f;
    const auto top = juce::jmax (slider.getMinimum(), slider.getMaximum());

    g.setColour (juce::Colours::white);
    g.fillRect (inset, (height - lineHeight) / 2.0f, barWidth, lineHeight);

    // Y grows downwards, so a high value has a small sliderPos: at height 100, a sliderPos of 25
    // fills 25 to 50. Half of top is the middle only for a range starting at zero.
    if (slider.getValue() > top / 2.0)
        g.fillRect (inset, sliderPos, barWidth, juce::jmax (0.0f, centre - sliderPos));
    else
        g.fillRect (inset, juce::jmin (sliderPos, centre), barWidth, juce::jmax (0.0f, sliderPos - centre));
}
