#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look of the keyboard strip's pitch-bend and modulation wheels: a thin upright track and
    a white value bar on it. The bipolar wheel (pitch) grows its bar from the centre, the other
    from the bottom. Settings: the bipolar flag, the track's x in % of the wheel's width and the
    track's colour (the layers strip gives it the pack's button colour). Message thread only.
*/
class QBMidiWheelLAF : public juce::LookAndFeel_V4
{
public:
    QBMidiWheelLAF() = default;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

    /** The value bar before drawing, top and length in pixels, for a wheel `height` high whose
        position the framework puts at `sliderPos`; `value` is the wheel's value. */
    juce::Range<float> getValueBar (float height, float sliderPos, double value) const;

    bool bipolar = false;
    float trackXPercent = 25.0f;
    juce::Colour trackColour { 0xff25252f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBMidiWheelLAF)
};
