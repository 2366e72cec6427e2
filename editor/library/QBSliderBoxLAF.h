#pragma once

#include "editor/framework/QBStepperSliderLAF.h"

/**
    A value box drawn as a rounded box with the value as a percentage of the slider's range at its
    right ("40%"); the stepper look's text box stays for typing a value. The pack editor's panel
    opacity uses it. Message thread only.
*/
class QBSliderBoxLAF : public QBStepperSliderLAF
{
public:
    QBSliderBoxLAF();
    ~QBSliderBoxLAF() override;

    juce::Colour boxColour { 0xff1c1d24 };

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

    /** The value as a percentage of the slider's range, without decimals for a whole number. */
    static juce::String getPercentText (const juce::Slider& slider);

private:
    JUCE_DECLARE_NON_COPYABLE (QBSliderBoxLAF)
};
