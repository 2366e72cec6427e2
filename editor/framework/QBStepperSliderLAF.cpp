/*
 * Draws a slider as a small value box and builds the label that shows and edits its value. The
 * slider gets that label from createSliderTextBox(); drawLinearSlider() then paints the body,
 * marker and unit, and the label, a child of the slider, draws the value over them. When typing
 * starts, the label makes its editor in createEditorComponent() and places it in resized(). Sizes
 * are worked out from the current bounds at each call. The label refers back to the look and feel,
 * which must therefore outlive it.
 */
#include "editor/framework/QBStepperSliderLAF.h"

#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"

namespace
{
constexpr float textKerning = 0.1f;

// The body is inset by 5 % of the slider's height.
constexpr float bodyInsetPercent = 5.0f;

// The unit's box is this % of the slider's height wide.
constexpr float unitWidthPercent = 45.0461f;

// While typing, the editor reaches this % of the box's height above and below it.
constexpr float editorOverlapPercent = 3.0f;

float percent (float value, float percentage) noexcept    { return value * percentage / 100.0f; }
} // namespace

const juce::String QBStepperSliderLAF::unitText { "Hz" };

QBStepperSliderLAF::QBStepperSliderLAF() = default;
QBStepperSliderLAF::~QBStepperSliderLAF() = default;

// The font follows the label's height, so it scales with the editor: a label 50 pixels high gets
// 28.59 % of that, about 14.3.
juce::Font QBStepperSliderLAF::getLabelFont (juce::Label& label)
{
    return QBFonts::getSemiBoldFont (percent ((float) label.getHeight(), labelFontHeightPercent), textKerning);
}

void QBStepperSliderLAF::drawLinearSlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                           juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The value itself is the text box's: only what lies under it is drawn here.
    const auto width = (float) slider.getWidth(), height = (float) slider.getHeight();

    if (drawBody)
    {
        const auto inset = percent (height, bodyInsetPercent);
        g.setColour (bodyColour);
        g.fillRoundedRectangle (inset, inset, juce::jmax (width - 2.0f * inset, 0.0f), juce::jmax (height - 2.0f * inset, 0.0f),
                                percent (height, bodyCornerPercent));
    }

    if (drawSquareCircle)
    {
        if (const auto* squareCircle = QBImages::getDrawable ("squareCircle"))
        {
            // The inset comes off the side once, not once per edge: at 10 % a 100 x 40 slider
            // gives a side of 36, centred with 2 pixels free above and below.
            const auto side = juce::jmin (width, height) - percent (height, squareCircleInsetPercent);
            squareCircle->drawWithin (g, { (width - side) / 2.0f, (height - side) / 2.0f, side, side },
                                      juce::RectanglePlacement::centred, 1.0f);
        }
    }

    if (drawUnit)
    {
        g.setColour (QBUI::themeTextColour);
        g.setFont (QBFonts::getSemiBoldFont (percent (height, unitFontHeightPercent), textKerning));
        // The box is as high as the slider but starts lower, so the centred text sits below the
        // middle: at 40 pixels high and 27.1 % it starts at 10.84 and centres on 30.84.
        g.drawText (unitText, juce::Rectangle<float> (percent (width, unitXPercent), percent (height, unitYPercent),
                                                      percent (height, unitWidthPercent), height),
                    juce::Justification::centred, false);
    }
}

juce::Label* QBStepperSliderLAF::createSliderTextBox (juce::Slider& slider)
{
    // The slider takes ownership of the returned label. Justification, editor text colour and
    // component ID are copied into it here, so set those members before the slider builds its box;
    // a later change does not reach an existing one.
    auto* box = new StepperSliderTextBox (*this);
    box->setJustificationType (textJustification);
    box->setKeyboardType (juce::TextInputTarget::decimalKeyboard);

    // The editor takes these colours from the box when typing starts.
    box->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    box->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    box->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    box->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    box->setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    box->setColour (juce::TextEditor::textColourId, editorTextColour);
    box->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);

    if (textBoxComponentID.isNotEmpty())
        box->setComponentID (textBoxComponentID);

    return box;
}

//==============================================================================
QBStepperSliderLAF::StepperSliderTextBox::StepperSliderTextBox (QBStepperSliderLAF& creator)
    : owner (creator)
{
}

QBStepperSliderLAF::StepperSliderTextBox::~StepperSliderTextBox() = default;

juce::TextEditor* QBStepperSliderLAF::StepperSliderTextBox::createEditorComponent()
{
    auto* textEditor = juce::Label::createEditorComponent();
    textEditor->setJustification (owner.textJustification);
    textEditor->setIndents (textEditor->getLeftIndent(), 0);
    textEditor->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    return textEditor;
}

void QBStepperSliderLAF::StepperSliderTextBox::resized()
{
    if (auto* textEditor = getCurrentTextEditor())
    {
        // Truncated to whole pixels: a box 40 high gives 1, so the editor starts at -1 and is 42
        // high; below 34 pixels the overlap is 0.
        const auto overlap = (int) percent ((float) getHeight(), editorOverlapPercent);
        textEditor->setBounds ((int) percent ((float) getWidth(), owner.editorXPercent), -overlap,
                           getWidth(), getHeight() + 2 * overlap);
    }
}

void QBStepperSliderLAF::StepperSliderTextBox::paint (juce::Graphics& g)
{
    if (isBeingEdited() && owner.drawEditorBackground)
    {
        const auto width = (float) getWidth(), height = (float) getHeight();
        // The inset is taken from the width but used on both axes: a 60 x 20 box gives 6, leaving
        // 48 x 8. In a wide, low box the height can reach zero, where jmax holds it.
        const auto inset = percent (width, owner.editorInsetPercent);

        g.setColour (owner.editorBackgroundColour);
        g.fillRoundedRectangle (inset, inset, juce::jmax (width - 2.0f * inset, 0.0f), juce::jmax (height - 2.0f * inset, 0.0f),
                                percent (height, owner.editorCornerPercent));
        // Label's own painting is skipped, so its background and outline don't cover this one; the
        // text being typed is drawn by the editor, a child component.
        return;
    }

    juce::Label::paint (g);
}
