/*
 * Combines a vertically dragged slider, two arrows that step it by one, and a painted title and
 * number. The slider holds the only value: drags, typed text and arrows all change it, and
 * sliderValueChanged then repaints the box. In note-name mode the slider's text functions convert
 * between numbers and names, and paint leaves the number out. Geometry is in shares of the box's
 * size, so resized and paint follow any size.
 */
#include "editor/performance/QBBoxSliderWithArrows.h"

#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBUIConstants.h"
#include "engine/performance/QBMidiManager.h"

namespace
{
constexpr float textKerning = 0.1f;
constexpr int dragPixelsForWholeRange = 200;
constexpr int arrowImageInsetPercent = 38;
constexpr int highestNote = 127;
constexpr int lowestOctave = -2;

// The painted number's box, in fractions of the box's size.
constexpr float valueXFraction = 0.172766f, valueYFraction = 0.0288f;
constexpr float titleYFraction = 0.02f;

float percent (float value, float percentage) noexcept    { return value * percentage / 100.0f; }

void setArrowImages (QBDrawableButton& arrow, const juce::String& side)
{
    arrow.setImages (QBImages::getDrawable ("pointer_" + side + "_off"), nullptr,
                     QBImages::getDrawable ("pointer_" + side + "_on"),
                     QBImages::getDrawable ("pointer_" + side + "_disable"));
    arrow.drawBackground = false;
    arrow.imageInsetPercent = arrowImageInsetPercent;
}
} // namespace

QBBoxSliderWithArrows::QBBoxSliderWithArrows (bool showNoteNames)
    : noteNames (showNoteNames)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    sliderLAF.labelFontHeightPercent = fontHeightPercent;
    sliderLAF.editorBackgroundColour = backgroundColour;

    slider.setSliderStyle (juce::Slider::LinearBarVertical);
    slider.setColour (juce::Slider::textBoxTextColourId, textColour);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    slider.setRange (initialMinimum, initialMaximum, 1.0);
    slider.setMouseDragSensitivity (dragPixelsForWholeRange);
    // A press keeps the value and the drag moves it from there, which is what makes the
    // sensitivity above apply: a range of 100 steps changes by one every 2 pixels.
    slider.setSliderSnapsToMousePosition (false);
    slider.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    if (noteNames)
    {
        // The two functions must stay inverses, as a name shown by the first can be edited and is
        // then read back by the second.
        slider.textFromValueFunction = [] (double value) { return getNoteName (value); };
        slider.valueFromTextFunction = [] (const juce::String& text) { return (double) QBMidiManager::parseNoteName (text); };
    }

    slider.setLookAndFeel (&sliderLAF);
    slider.addListener (this);
    addAndMakeVisible (slider);

    setArrowImages (rightArrow, "right");
    setArrowImages (leftArrow, "left");
    rightArrow.onClick = [this] { step (1); };
    leftArrow.onClick = [this] { step (-1); };
    // Added after the slider, so the arrows lie in front and get the clicks wherever their bounds
    // overlap it.
    addAndMakeVisible (rightArrow);
    addAndMakeVisible (leftArrow);
}

QBBoxSliderWithArrows::~QBBoxSliderWithArrows()
{
    slider.removeListener (this);
    // The slider must let go of sliderLAF before the members are destroyed, whatever their order.
    slider.setLookAndFeel (nullptr);
}

juce::String QBBoxSliderWithArrows::getNoteName (double value)
{
    const auto note = juce::roundToInt (value);

    // Notes 0 to 127 pass; anything else gives an empty text and never reaches the name table.
    if (! juce::isPositiveAndNotGreaterThan (note, highestNote))
        return {};

    // Note 60 takes entry 0 and octave 5 - 2 = 3; note 127 takes entry 7 and octave 8.
    return QBUI::rootNoteNames[note % 12] + juce::String (note / 12 + lowestOctave);
}

void QBBoxSliderWithArrows::step (int direction)
{
    // Exactly one whatever the slider's interval; the value-change callback follows later.
    const auto value = slider.getValue();

    // At the end of the range nothing is set, so no callback follows.
    if (direction > 0 ? value < slider.getMaximum() : value > slider.getMinimum())
        slider.setValue (value + direction, juce::sendNotificationAsync);
}

// The painted number follows the slider.
void QBBoxSliderWithArrows::sliderValueChanged (juce::Slider*)
{
    repaint();
}

void QBBoxSliderWithArrows::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth(), height = (float) getHeight();

    if (drawBackground)
    {
        g.setColour (backgroundColour);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), percent (height, cornerSizePercent));
    }

    // Without a title the number isn't painted either, just the background.
    if (title.isEmpty())
        return;

    g.setFont (QBFonts::getSemiBoldFont (percent (height, fontHeightPercent), textKerning));
    g.setColour (juce::Colour (isEnabled() ? titleColour : disabledColour));
    g.drawText (title, juce::Rectangle<float> (percent (width, titleXPercent), height * titleYFraction, width, height),
                juce::Justification::centredLeft, false);

    if (noteNames)
        return;

    g.setColour (isEnabled() ? juce::Colours::white : juce::Colour (disabledColour));
    // The rectangle is as wide as the box but shifted right, so the number is centred at about 67
    // % of the width, not in the middle.
    g.drawText (juce::String (juce::roundToInt (slider.getValue())),
                juce::Rectangle<float> (width * valueXFraction, height * valueYFraction, width, height),
                juce::Justification::centred, false);
}

void QBBoxSliderWithArrows::resized()
{
    const auto width = (float) getWidth();
    const auto height = getHeight();

    slider.setBounds (0, (int) percent ((float) height, sliderOffsetPercent), juce::jmax (0, (int) percent (width, sliderWidthPercent)), height);
    // Both sides are the height, so the left arrow is square.
    leftArrow.setBounds ((int) percent (width, leftArrowOffsetPercent), 0, height, height);

    // The offset marks where a square arrow would end, and the bounds then run on to the box's
    // edge. In a box 120 by 20, an offset of 95 % starts the arrow at 94 and makes it 26 wide.
    const auto rightX = (int) percent (width, rightArrowOffsetPercent) - height;
    rightArrow.setBounds (rightX, 0, juce::jmax (0, getWidth() - rightX), height);
}
