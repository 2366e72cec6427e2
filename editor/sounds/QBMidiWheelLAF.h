#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look of the on-screen pitch and modulation wheels: a bipolar flag, the track's x as a
    percentage of the slider width and the colour the wheel is drawn in (the layers strip sets
    it to the pack's button colour). Message thread only.
*/
class QBMidiWheelLAF : public juce::LookAndFeel_V4
{
public:
    QBMidiWheelLAF() = default;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

    bool bipolar = false;
    float trackXPercent = 25.0f;
    juce::Colour trackColour { 0xff25252f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBMidiWheelLAF)
};
