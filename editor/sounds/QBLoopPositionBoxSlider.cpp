/*
 * A toggle button that carries a title and a value box, whose value reads as a percentage or, in
 * sync mode, as bar and beat. setSyncMode swaps the two conversion functions that the inner slider
 * calls for its text and for typed input. The button's toggle state holds the mode and picks the
 * title's colour.
 */
#include "editor/sounds/QBLoopPositionBoxSlider.h"

#include "editor/framework/QBBoxSliderWithTitle.h"

#include <cmath>

namespace
{
constexpr float loopBoxValueFontPercent = 40.0f;
constexpr int beatsPerBar = 4;
} // namespace

QBLoopPositionBoxSlider::QBBoxSlider::QBBoxSlider() = default;
QBLoopPositionBoxSlider::QBBoxSlider::~QBBoxSlider() = default;

double QBLoopPositionBoxSlider::QBBoxSlider::getValueFromText (const juce::String& text)
{
    // Until setSyncMode has supplied a function, the slider's own conversion is used; calling an
    // empty function would throw.
    return valueFromText ? valueFromText (text) : juce::Slider::getValueFromText (text);
}

juce::String QBLoopPositionBoxSlider::QBBoxSlider::getTextFromValue (double value)
{
    return textFromValue ? textFromValue (value) : juce::Slider::getTextFromValue (value);
}

//==============================================================================
QBLoopPositionBoxSlider::QBLoopPositionBoxSlider (const juce::String& title) : juce::TextButton (title)
{
    setOpaque (true);
    setClickingTogglesState (true);

    titleLabel.setColour (juce::Label::textColourId, juce::Colour (titleColourOff));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setText (title, juce::dontSendNotification);
    // Clicks on the title pass through to the button beneath, so they toggle it too.
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    stepperLook.labelFontHeightPercent = loopBoxValueFontPercent;

    QBBoxSliderWithTitle::setUpValueBox (boxSlider, stepperLook, 100.0);
    addAndMakeVisible (boxSlider);
}

QBLoopPositionBoxSlider::~QBLoopPositionBoxSlider()
{
    // The box uses the look without owning it, so it is detached before the members go.
    boxSlider.setLookAndFeel (nullptr);
}

void QBLoopPositionBoxSlider::setSyncMode (bool sync)
{
    // A click changes the toggle state and the title's colour by itself, but the box's conversions
    // change only through this method.
    setToggleState (sync, juce::dontSendNotification);

    if (sync)
    {
        boxSlider.textFromValue = [this] (double value) { return beatText (value, maxBeats); };
        boxSlider.valueFromText = [] (const juce::String& typed) { return leadingInteger (typed); };
    }
    else
    {
        boxSlider.textFromValue = [] (double value) { return juce::String (value, 2) + "%"; };
        // Parsing stops at the percent sign, so the box's own text can be read back: "12.50%"
        // gives 12.5.
        boxSlider.valueFromText = [] (const juce::String& typed) { return typed.getDoubleValue(); };
    }

    // The value has not changed, only its wording, so the box must be told to build its text
    // again.
    boxSlider.updateText();
    updateTitleColour();
    repaint();
}

juce::String QBLoopPositionBoxSlider::beatText (double value, int maxBeats)
{
    // Halves go to the even neighbour: 2.5 is beat 2, 3.5 beat 4.
    const auto beats = (int) std::nearbyint (value);

    // A count equal to maxBeats still shows as a number; only a larger one reads "MAX".
    if (beats > maxBeats)
        return "MAX";

    // Beats count from 0 but are shown from 1, four to a bar: 0 is "1.1" and 5 is "2.2".
    return juce::String (beats / beatsPerBar + 1) + "." + juce::String (beats % beatsPerBar + 1);
}

double QBLoopPositionBoxSlider::leadingInteger (const juce::String& text)
{
    // Takes an optional sign and the digits right after it, ignoring the rest: " -12abc" gives
    // -12, and text without leading digits gives 0.
    auto rest = text.trimStart();
    auto negative = false;

    if (rest.startsWithChar ('-') || rest.startsWithChar ('+'))
    {
        negative = rest.startsWithChar ('-');
        rest = rest.substring (1);
    }

    const auto digits = rest.initialSectionContainingOnly ("0123456789");
    const auto magnitude = digits.isEmpty() ? 0.0 : (double) digits.getLargeIntValue();
    return negative ? -magnitude : magnitude;
}

void QBLoopPositionBoxSlider::paintButton (juce::Graphics& g, bool, bool)
{
    QBBoxSliderWithTitle::paintPlate (g, getLocalBounds(), backgroundColour, boxColour, cornerPercent);
}

void QBLoopPositionBoxSlider::resized()
{
    QBBoxSliderWithTitle::layOutTitleAndBox (titleLabel, boxSlider, getWidth(), getHeight(), titleHeightPercent);
}

void QBLoopPositionBoxSlider::buttonStateChanged()
{
    // JUCE also calls this when the mouse enters or presses the button, so the colour is simply
    // derived again from the toggle state.
    updateTitleColour();
}

void QBLoopPositionBoxSlider::updateTitleColour()
{
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (getToggleState() ? titleColourOn : titleColourOff));
}
