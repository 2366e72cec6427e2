/*
 * Puts a title and two value sliders side by side on one painted plate, with sizes taken as
 * percentages so that the box scales with its bounds. The constructor gives both sliders the same
 * set-up and look, resized places the three children edge to edge, and paint draws the plate first
 * and the dash on top of it.
 */
#include "editor/sounds/QBRangeSlidersBox.h"

#include "editor/framework/QBBoxSliderWithTitle.h"
#include "editor/framework/QBFonts.h"

namespace
{
constexpr float rangeBoxFontPercent = 40.0f;            // title and numbers, % of the height
constexpr float rangeBoxCornerPercent = 18.598f;        // % of the height
constexpr float rangeBoxTitleWidthPercent = 48.6638f;   // % of the width
constexpr float dashXPercent = 72.2148f, dashWidthPercent = 2.7757f, dashHeightPercent = 1.0f;   // % of the width
constexpr int maxMidiValue = 127;

} // namespace

QBRangeSlidersBox::QBRangeSlidersBox (const juce::String& title)
{
    // An opaque component promises JUCE to cover all its pixels, so paint has to fill the corners
    // outside the rounded plate too.
    setOpaque (true);

    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9395aa));
    titleLabel.setJustificationType (juce::Justification::centredRight);
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    stepperLook.labelFontHeightPercent = rangeBoxFontPercent;

    for (auto* slider : { &lowSlider, &highSlider })
    {
        QBBoxSliderWithTitle::setUpValueBox (*slider, stepperLook, maxMidiValue);
        addAndMakeVisible (*slider);
    }
}

// JUCE expects that no component still uses a look-and-feel when it is deleted, so both sliders
// let go of theirs first.
QBRangeSlidersBox::~QBRangeSlidersBox()
{
    lowSlider.setLookAndFeel (nullptr);
    highSlider.setLookAndFeel (nullptr);
}

juce::Rectangle<float> QBRangeSlidersBox::getDashArea() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The dash's thickness follows the width, not the height: a box 300 pixels wide gets a dash 3
    // pixels thick.
    const auto dashHeight = w * dashHeightPercent / 100.0f;
    return { w * dashXPercent / 100.0f, (h - dashHeight) / 2.0f, w * dashWidthPercent / 100.0f, dashHeight };
}

void QBRangeSlidersBox::paint (juce::Graphics& g)
{
    QBBoxSliderWithTitle::paintPlate (g, getLocalBounds(), juce::Colour (0xff25252f), juce::Colour (0xff1c1c23),
                                      rangeBoxCornerPercent);
    g.setColour (juce::Colours::white);
    g.fillRect (getDashArea());
}

void QBRangeSlidersBox::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto titleWidth = juce::jmin (w, (int) ((float) w * rangeBoxTitleWidthPercent / 100.0f));
    const auto font = QBFonts::getSemiBoldFont ((float) h * rangeBoxFontPercent / 100.0f, 0.1f);

    if (titleLabel.getFont() != font)
        titleLabel.setFont (font);

    titleLabel.setBounds (0, 0, titleWidth, h);

    const auto rest = w - titleWidth;
    const auto lowWidth = juce::jmin (rest, (int) ((float) rest * 50.0f / 100.0f));
    lowSlider.setBounds (titleWidth, 0, lowWidth, h);
    // The high slider takes what rounding leaves over, so no gap opens at the right edge: of 300
    // pixels the title gets 145, the low slider 77 and this one 78.
    highSlider.setBounds (titleWidth + lowWidth, 0, rest - lowWidth, h);
}
