#pragma once

#include "editor/framework/QBStepperSliderLAF.h"

/**
    The look of the colour picker's framework colour selector: all its text in the editor's
    Regular face, thin rounded slider tracks with a round white thumb, and centred value boxes
    that the user can type into. The picker owns it. Message thread only.
*/
class QBColourSelectorLAF : public QBStepperSliderLAF
{
public:
    QBColourSelectorLAF();
    ~QBColourSelectorLAF() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    juce::Font getLabelFont (juce::Label& label) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;

    static const juce::Colour backgroundColour, trackColour;

private:
    JUCE_DECLARE_NON_COPYABLE (QBColourSelectorLAF)
};
