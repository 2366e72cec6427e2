#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look of the titled horizontal sliders. Its public tuning fields are read by the slider
    components built with it (percentages of the component's height or width); owners may set
    them after construction. It must outlive every component that uses it. Message thread only.
*/
class QBHorizontalSliderLAF : public juce::LookAndFeel_V4
{
public:
    QBHorizontalSliderLAF() = default;

    float sliderMarginPercent = 47.3f;
    float titleHeightPercent = 18.8f;
    juce::Colour titleColour { juce::Colours::white };
    juce::Colour trackColour { 0xff25252f };
    float titleTopPercent = 16.14f;
    float modulationTopPercent = 12.7f;
    float modulationOffsetPercent = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBHorizontalSliderLAF)
};
