#pragma once

#include "editor/framework/QBUIConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Turns a framework slider into a small value box: the value is the slider's editable text box
    (StepperSliderTextBox), drawn over an optional body, an optional "squareCircle" marker and an
    optional "Hz" unit. Proportions are percentages of the slider's height (or width where a
    member says so; the text box's own size where it says w and h). Owners set the members after
    construction; sliders using it must go before it. Message thread only.
*/
class QBStepperSliderLAF : public juce::LookAndFeel_V4
{
public:
    /** The slider's value box: a label whose editor sits slightly taller than the box and may
        have a rounded background of its own while the user types. */
    class StepperSliderTextBox : public juce::Label
    {
    public:
        explicit StepperSliderTextBox (QBStepperSliderLAF& creator);
        ~StepperSliderTextBox() override;

        juce::TextEditor* createEditorComponent() override;
        void resized() override;
        void paint (juce::Graphics& g) override;

    private:
        QBStepperSliderLAF& owner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepperSliderTextBox)
    };

    QBStepperSliderLAF();
    ~QBStepperSliderLAF() override;

    juce::String textBoxComponentID;        // given to each value box, when set
    int textJustification = juce::Justification::centred;
    juce::Colour editorBackgroundColour;
    float editorXPercent = 0.0f;            // the editor's left edge while typing, % of the box width
    bool drawEditorBackground = false;
    float labelFontHeightPercent = 28.59f;  // % of the label's height
    bool drawBody = false;
    juce::Colour bodyColour { QBUI::themeBackgroundColour };
    juce::Colour editorTextColour { juce::Colours::white };
    bool drawUnit = false;                  // "Hz" beside the value
    float unitFontHeightPercent = 32.0f;
    float unitXPercent = 66.1f;             // % of the slider width
    float unitYPercent = 27.1f;
    bool drawSquareCircle = false;
    float editorInsetPercent = 10.0f;       // % of the box width
    float editorCornerPercent = 10.0f;      // % of the box height
    float squareCircleInsetPercent = 0.0f;
    float bodyCornerPercent = 1.0f;

    juce::Font getLabelFont (juce::Label& label) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    juce::Label* createSliderTextBox (juce::Slider& slider) override;

    /** The text of the unit it can draw. */
    static const juce::String unitText;

private:
    JUCE_DECLARE_NON_COPYABLE (QBStepperSliderLAF)
};
