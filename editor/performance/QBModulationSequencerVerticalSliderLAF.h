#pragma once

#include "editor/layers/QBHorizontalSliderLAF.h"

/**
    The look of one step of the modulation sequencer: a thin white centre line and a white bar
    from it to the step's value, up for values above the middle of the range and down for those
    below, so that 0.5 shows the line alone. Message thread only.
*/
class QBModulationSequencerVerticalSliderLAF : public QBHorizontalSliderLAF
{
public:
    QBModulationSequencerVerticalSliderLAF() = default;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBModulationSequencerVerticalSliderLAF)
};
