#include "editor/sounds/QBMidiWheelLAF.h"

void QBMidiWheelLAF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                       float, juce::Slider::SliderStyle, juce::Slider&)
{
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (1.0f);
    const auto corner = area.getWidth() * 0.25f;

    g.setColour (trackColour);
    g.fillRoundedRectangle (area, corner);

    const auto from = bipolar ? area.getCentreY() : area.getBottom();
    const auto top = juce::jmin (from, sliderPos), bottom = juce::jmax (from, sliderPos);
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.fillRoundedRectangle (area.withY (top).withBottom (bottom).reduced (area.getWidth() * 0.25f, 0.0f), corner * 0.5f);
}
