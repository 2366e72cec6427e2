/*
 * Lays out and paints a title beside a draggable value box, and sorts the box's mouse input by
 * button. The constructor, paint and resized pass this component's own parts and sizes to static
 * helpers that keep no state, so another component can use them with its own label and box. A left
 * press runs the slider's own handling, while a right press is passed up to the parent and its
 * drag and release are swallowed. Positions and font size are worked out again from the current
 * width and height on each resize.
 */
#include "editor/framework/QBBoxSliderWithTitle.h"

#include "editor/framework/QBFonts.h"

#include <cmath>

namespace
{
constexpr float textKerning = 0.1f;

// The box's value text, % of its height.
constexpr float valueFontHeightPercent = 40.0f;

// The title starts this % of the height in from the left and may take this % of the width.
constexpr float titleXPercent = 20.6262f, titleWidthPercent = 55.0f;

// The box is half the width and keeps this % of the height clear of the right edge.
constexpr float boxWidthPercent = 50.0f, boxRightMarginPercent = 20.5f;

constexpr double defaultMaximum = 100.0;

float percent (float value, float percentage) noexcept    { return value * percentage / 100.0f; }

bool isRightButton (const juce::MouseEvent& e) noexcept   { return e.mods.isRightButtonDown(); }
} // namespace

QBBoxSliderWithTitle::QBBoxSlider::QBBoxSlider() = default;
QBBoxSliderWithTitle::QBBoxSlider::~QBBoxSlider() = default;

void QBBoxSliderWithTitle::QBBoxSlider::mouseDown (const juce::MouseEvent& e)
{
    if (! isRightButton (e))
    {
        juce::Slider::mouseDown (e);
        return;
    }

    // The position is converted to the parent's coordinates first. Without a parent the right
    // press is dropped.
    if (auto* parent = getParentComponent())
        parent->mouseDown (e.getEventRelativeTo (parent));
}

// A right drag or release must not move the value either: the slider would take them for the
// end of its last left drag.
void QBBoxSliderWithTitle::QBBoxSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! isRightButton (e))
        juce::Slider::mouseDrag (e);
}

void QBBoxSliderWithTitle::QBBoxSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! isRightButton (e))
        juce::Slider::mouseUp (e);
}

double QBBoxSliderWithTitle::QBBoxSlider::snapValue (double attemptedValue, DragMode dragMode)
{
    // Matters when an owner sets a range with a finer step: a drag to 41.6 still gives 42, while a
    // value that arrives without a drag keeps its fraction as far as the range's step allows.
    return dragMode == notDragging ? attemptedValue : std::round (attemptedValue);
}

//==============================================================================
QBBoxSliderWithTitle::QBBoxSliderWithTitle (const juce::String& title)
{
    // Holds because paintPlate fills the whole bounds first; a translucent plateBackgroundColour
    // would break this promise.
    setOpaque (true);
    sliderLAF.labelFontHeightPercent = valueFontHeightPercent;

    titleLabel.setColour (juce::Label::textColourId, QBUI::themeTextColour);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setText (title, juce::dontSendNotification);
    // Presses on the title fall through to this component instead of stopping at the label.
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    setUpValueBox (slider, sliderLAF, defaultMaximum);
    addAndMakeVisible (slider);
}

QBBoxSliderWithTitle::~QBBoxSliderWithTitle() = default;

void QBBoxSliderWithTitle::paint (juce::Graphics& g)
{
    paintPlate (g, getLocalBounds(), plateBackgroundColour, plateColour, plateCornerPercent);
}

void QBBoxSliderWithTitle::resized()
{
    layOutTitleAndBox (titleLabel, slider, getWidth(), getHeight(), titleFontHeightPercent);
}

// The slider only refers to `look`, so the caller must keep it alive for as long as the slider
// uses it.
void QBBoxSliderWithTitle::setUpValueBox (juce::Slider& slider, juce::LookAndFeel& look, double maximum)
{
    slider.setSliderStyle (juce::Slider::LinearBarVertical);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    // Otherwise a press would at once move the value to the pointer's height.
    slider.setSliderSnapsToMousePosition (false);
    slider.setLookAndFeel (&look);
    slider.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    slider.setRange (0.0, maximum, 1.0);
}

void QBBoxSliderWithTitle::paintPlate (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour background,
                                       juce::Colour plate, float cornerPercent)
{
    // Stays visible only in the corners outside the plate's rounding; at a height of 50 and 18.6 %
    // their radius is 9.3.
    g.setColour (background);
    g.fillRect (area);
    g.setColour (plate);
    g.fillRoundedRectangle (area.toFloat(), percent ((float) area.getHeight(), cornerPercent));
}

void QBBoxSliderWithTitle::layOutTitleAndBox (juce::Label& title, juce::Component& box, int width, int height,
                                              float fontHeightPercent)
{
    const auto font = QBFonts::getSemiBoldFont (percent ((float) height, fontHeightPercent), textKerning);

    if (title.getFont() != font)
        title.setFont (font);

    // The left inset follows the height, the label's width the component's width. At 200 by 40 the
    // title spans 8 to 118 and the box 92 to 192: they overlap, and here the slider lies on top
    // because it is added after the title.
    title.setBounds ((int) percent ((float) height, titleXPercent), 0,
                     juce::jmax ((int) percent ((float) width, titleWidthPercent), 0), height);

    const auto boxWidth = juce::jmin (width, (int) percent ((float) width, boxWidthPercent));
    box.setBounds (width - ((int) percent ((float) height, boxRightMarginPercent) + boxWidth), 0, boxWidth, height);
}
