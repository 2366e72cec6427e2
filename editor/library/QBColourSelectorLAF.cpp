/*
 * Styles a colour selector's sliders and text: backgrounds share one colour, and text sizes follow
 * the height of the component they belong to. The constructor sets inherited fields for the text
 * editor, and createSliderTextBox adjusts the label that the base class builds. The overrides
 * store nothing between calls, so their order doesn't matter.
 */
#include "editor/library/QBColourSelectorLAF.h"

#include "editor/framework/QBFonts.h"

namespace
{
constexpr float fontKerning = 0.1f;
constexpr float labelFontPercent = 55.0f;       // of the label's (or the slider's) height
constexpr float fallbackFontHeight = 14.0f;
// The overhang is half of thumbSize, so a thumb centred at either end of the slider ends level
// with the track; change the two together.
constexpr int trackThickness = 4, trackOverhang = 5, thumbSize = 10;
} // namespace

const juce::Colour QBColourSelectorLAF::backgroundColour { 0xff1c1c23 };
const juce::Colour QBColourSelectorLAF::trackColour { 0xff515e6f };

QBColourSelectorLAF::QBColourSelectorLAF()
{
    // While the user types, the value box is the picker's background.
    drawEditorBackground = true;
    editorBackgroundColour = backgroundColour;
    editorInsetPercent = 0.0f;
    editorCornerPercent = 0.0f;
}

QBColourSelectorLAF::~QBColourSelectorLAF() = default;

// Only the requested font's height counts; its name and style are ignored.
juce::Typeface::Ptr QBColourSelectorLAF::getTypefaceForFont (const juce::Font& font)
{
    const auto height = font.getHeight() > 0.0f ? font.getHeight() : fallbackFontHeight;
    return QBFonts::getRegularFont (height, fontKerning).getTypefacePtr();
}

void QBColourSelectorLAF::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor&)
{
    g.fillAll (backgroundColour);
}

juce::Font QBColourSelectorLAF::getLabelFont (juce::Label& label)
{
    return QBFonts::getRegularFont ((float) label.getHeight() * labelFontPercent / 100.0f, fontKerning);
}

void QBColourSelectorLAF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    g.fillAll (backgroundColour);

    // Only the part of the thumb inside the track shows.
    juce::Path track;
    track.addRoundedRectangle ((float) (x - trackOverhang), (float) (y + height / 2 - trackThickness / 2),
                               (float) juce::jmax (0, width + 2 * trackOverhang), (float) trackThickness, 2.0f);
    // The background fill must come before this, since the clip limits all later drawing. With y 0
    // and height 20 the track covers 8 to 12 and the thumb 5 to 15, so 4 of its 10 pixels show.
    g.reduceClipRegion (track);
    g.setColour (trackColour);
    g.fillPath (track);

    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (sliderPos - (float) thumbSize / 2.0f, (float) y + (float) height * 0.5f - (float) thumbSize / 2.0f,
                            (float) thumbSize, (float) thumbSize, (float) thumbSize / 2.0f);
}

juce::Label* QBColourSelectorLAF::createSliderTextBox (juce::Slider& slider)
{
    auto* box = QBStepperSliderLAF::createSliderTextBox (slider);
    box->setFont (QBFonts::getSemiBoldFont ((float) slider.getHeight() * labelFontPercent / 100.0f, fontKerning));
    // A single or double click starts editing; the last false keeps the typed text when focus is
    // lost.
    box->setEditable (true, true, false);
    box->setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    return box;
}
