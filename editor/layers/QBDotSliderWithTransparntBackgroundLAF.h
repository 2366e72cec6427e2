#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the master volume slider: a dot thumb on a transparent track. Message thread. */
class QBDotSliderWithTransparntBackgroundLAF : public juce::LookAndFeel_V4
{
public:
    QBDotSliderWithTransparntBackgroundLAF() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBDotSliderWithTransparntBackgroundLAF)
};
