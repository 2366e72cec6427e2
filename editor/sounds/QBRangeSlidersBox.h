#pragma once

#include "editor/framework/QBStepperSliderLAF.h"

/**
    A titled box with a low and a high number for a range (the sound editor's "VELOCITY"): the
    title right-aligned on the left half, the two draggable numbers on the right with a dash
    between them. The box does not tie the numbers together: its owner sets their ranges and
    callbacks and keeps the distance between them. Message thread only.
*/
class QBRangeSlidersBox : public juce::Component
{
public:
    explicit QBRangeSlidersBox (const juce::String& title);
    ~QBRangeSlidersBox() override;

    QBStepperSliderLAF stepperLook;
    juce::Slider lowSlider, highSlider;
    juce::Label titleLabel;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The dash between the numbers, in the box's coordinates. */
    juce::Rectangle<float> getDashArea() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBRangeSlidersBox)
};
