/*
 * Lays out the two wheels and the keyboard, and paints the mapped-range bars behind the keys. A
 * moved wheel sets the MIDI manager's value, and the manager's notification sets the wheel
 * silently, which ends the circle. Letting go of the pitch wheel starts a timer that steps the
 * manager's bend, not the wheel, back to the centre. The bars are rebuilt from the manager's list
 * of keys at each paint, so changes to keys or to the setting only ask for a repaint.
 */
#include "editor/sounds/QBKeyboardMPEComponent.h"

#include "library/QBLibraryManager.h"

#include <bitset>

namespace
{
constexpr int centre = QBMidiManager::centrePitchBend;
constexpr double wheelPercent = 2.5;                // each wheel's width, of the strip's width
constexpr double wheelInsetFraction = 0.17, wheelRaiseFraction = 0.058;     // of the strip's height
constexpr float keyWidthPercent = 1.353f;           // of the strip's width
constexpr float pitchTrackPercent = 58.3f;

// The mapped range: the rows start below a top margin and share what the keys' lower part
// leaves; each bar fills the lower 40 % of its layer's row.
constexpr double mappedRangeKeysPercent = 65.3, mappedRangeTopPercent = 6.16;
constexpr float barDropFraction = 0.6f, barHeightFraction = 0.4f;

// Rounds down to whole pixels for lengths of 0 or more: 2.5 % of 1010 is 25.25 and gives 25.
int truncatedPart (int length, double fraction)     { return (int) ((double) length * fraction); }

// The value is set without notification, so opening the strip does not write to the MIDI manager.
// The wheel does not own its look, so the destructor has to take it off again.
void setUpWheel (juce::Slider& wheel, QBMidiWheelLAF& look, double maximum, int value)
{
    wheel.setSliderStyle (juce::Slider::LinearBarVertical);
    wheel.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    wheel.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    wheel.setRange (0.0, maximum, 1.0);
    wheel.setValue (value, juce::dontSendNotification);
    wheel.setLookAndFeel (&look);
}
} // namespace

QBKeyboardMPEComponent::QBKeyboardMPEComponent (QBManager& owner)
    : manager (owner),
      midiManager (owner.getMidiManager()),
      keyboard (owner)
{
    keyboard.setAvailableRange (0, 127);
    addAndMakeVisible (keyboard);

    setUpWheels();

    // The final range is keys 0 to 120. Painting reads it back from the keyboard, so the bars
    // follow any change made here.
    keyboard.setAvailableRange (lowestKey, highestKey);
    keyboard.setWantsKeyboardFocus (false);

    // Registered last, once the wheels and the keyboard are ready for the callbacks to use.
    manager.addListener (this);
    midiManager.addListener (this);
}

QBKeyboardMPEComponent::~QBKeyboardMPEComponent()
{
    // The timer and both registrations end first, so nothing calls back into a strip that is being
    // taken apart.
    stopTimer();
    midiManager.removeListener (this);
    manager.removeListener (this);
    pitchWheel.setLookAndFeel (nullptr);
    modulationWheel.setLookAndFeel (nullptr);
}

void QBKeyboardMPEComponent::setUpWheels()
{
    // The wheels open where the MIDI manager stands (the centre and 0 until something moved).
    setUpWheel (pitchWheel, pitchWheelLAF, 16383.0, midiManager.getPitchBend());
    pitchWheelLAF.bipolar = true;
    pitchWheelLAF.trackXPercent = pitchTrackPercent;
    addAndMakeVisible (pitchWheel);

    setUpWheel (modulationWheel, modulationWheelLAF, 127.0, midiManager.getModulationWheel());
    modulationWheel.setName ("MODULATION WHEEL");
    modulationWheel.setComponentID ("MODULATION_WHEEL");
    addAndMakeVisible (modulationWheel);

    // Attached after the starting values are set. Grabbing the pitch wheel stops the timer, which
    // would otherwise pull the wheel away from the hand.
    pitchWheel.onValueChange = [this] { midiManager.setPitchBend ((int) pitchWheel.getValue()); };
    pitchWheel.onDragStart = [this] { stopTimer(); };
    pitchWheel.onDragEnd = [this] { pitchWheelReleased(); };
    modulationWheel.onValueChange = [this] { modulationWheelMoved(); };
}

//==============================================================================
void QBKeyboardMPEComponent::pitchWheelReleased()
{
    const auto bend = midiManager.getPitchBend();

    // Already at rest, so no timer is needed.
    if (bend == centre)
        return;

    // The glide starts from the manager's present bend; this field carries the position from tick
    // to tick.
    returnValue = bend;
    startTimer (returnIntervalMs);
}

void QBKeyboardMPEComponent::timerCallback()
{
    // Landing sets the exact centre, as a step of 500 would usually overshoot it. Released 1200
    // above the centre, the bend goes to 700 above, 200 above, then the centre on the third tick.
    // The timer is stopped by then, but the call at the end still sends that last value.
    const auto landed = [this] { returnValue = centre; stopTimer(); };

    if (midiManager.getPitchBend() > centre)
    {
        returnValue -= returnStep;

        if (returnValue <= centre)
            landed();
    }
    else
    {
        returnValue += returnStep;

        if (returnValue >= centre)
            landed();
    }

    // The MIDI manager's notification moves the wheel.
    midiManager.setPitchBend (returnValue);
}

void QBKeyboardMPEComponent::modulationWheelMoved()
{
    const auto value = (int) modulationWheel.getValue();

    // Passes on real changes only; a value the manager already has is dropped.
    if (value != midiManager.getModulationWheel())
        midiManager.setModulationWheel (value);
}

void QBKeyboardMPEComponent::pitchBendChanged (int value)
{
    // With a notification, onValueChange would send the value straight back to the MIDI manager.
    pitchWheel.setValue (value, juce::dontSendNotification);
}

void QBKeyboardMPEComponent::modulationWheelChanged (int value)
{
    modulationWheel.setValue (value, juce::dontSendNotification);
}

void QBKeyboardMPEComponent::updateKeysWithSoundAttached()
{
    // Sent while the manager holds its lock: only repaint, the paint reads the keys later.
    if (! isShowing())
        return;

    keyboard.repaint();
    repaint();
}

// The argument is not needed, because paint asks the manager for the setting.
void QBKeyboardMPEComponent::setShowMappedRange (bool)
{
    repaint();
}

//==============================================================================
void QBKeyboardMPEComponent::resized()
{
    // A strip of 1000 by 200 gets two wheels 25 wide, at y 34 - 11 = 23 and 200 - 2 * 34 = 132
    // high; the keyboard takes the remaining 950 from x 50. The limits keep widths and heights
    // from going negative in a tiny strip.
    const auto width = getWidth(), height = getHeight();
    const auto pitchWidth = juce::jmin (width, truncatedPart (width, wheelPercent / 100.0));
    const auto modulationWidth = juce::jmin (width - pitchWidth, truncatedPart (width, wheelPercent / 100.0));
    const auto inset = truncatedPart (height, wheelInsetFraction);
    const auto wheelY = inset - truncatedPart (height, wheelRaiseFraction);
    const auto wheelHeight = juce::jmax (0, height - 2 * inset);

    pitchWheel.setBounds (0, wheelY, pitchWidth, wheelHeight);
    modulationWheel.setBounds (pitchWidth, wheelY, modulationWidth, wheelHeight);
    keyboard.setBounds (pitchWidth + modulationWidth, 0, width - pitchWidth - modulationWidth, height);

    // A share of the whole strip, wheels included, not of the keyboard: 1000 wide gives keys of
    // 13.53.
    const auto keyWidth = (float) width * keyWidthPercent / 100.0f;

    if (keyWidth != keyboard.getKeyWidth())
    {
        keyboard.setKeyWidth (keyWidth);
        keyboard.resized();
    }
}

juce::Rectangle<float> QBKeyboardMPEComponent::getMappedRangeBar (int layer, int first, int last) const
{
    // For a height of 200, the keys' part is 130, each row (200 - 130) / 4 = 17 and the top margin
    // 12. The bar of layer 2 then starts at 10.2 + 12 + 34 = 56.2 and is 6.8 high, ending at 63,
    // the bottom of its row. Key rectangles are relative to the keyboard, so its x is added.
    const auto height = getHeight();
    const auto row = (height - truncatedPart (height, mappedRangeKeysPercent / 100.0)) / 4;
    const auto top = (float) truncatedPart (height, mappedRangeTopPercent / 100.0);
    const auto left = (float) keyboard.getX() + keyboard.getRectangleForKey (first).getX();
    const auto right = (float) keyboard.getX() + keyboard.getRectangleForKey (last).getRight();

    return { left, barDropFraction * (float) row + top + (float) (layer * row), right - left, barHeightFraction * (float) row };
}

void QBKeyboardMPEComponent::paint (juce::Graphics& g)
{
    if (! manager.isShowingMappedRange())
        return;

    // Fetched once per paint, so all layers are drawn from the same list.
    const auto keysWithSound = manager.getKeysWithSound();

    for (int layer = 0; layer < QBManager::numLayers; ++layer)
        paintMappedRange (g, layer, keysWithSound);
}

void QBKeyboardMPEComponent::paintMappedRange (juce::Graphics& g, int layer, const std::vector<std::pair<int, int>>& keysWithSound)
{
    // The set makes the list's order and duplicates irrelevant. Keys outside 0 to 127 are left
    // out, since setting such a bit would throw.
    std::bitset<128> keys;

    for (const auto& [keyLayer, key] : keysWithSound)
        if (keyLayer == layer && juce::isPositiveAndBelow (key, 128))
            keys.set ((size_t) key);

    const auto colour = manager.getLibraryManager().getPackColour ((juce::uint8) layer);
    const auto first = keyboard.getRangeStart(), last = keyboard.getRangeEnd();

    for (int key = first; key <= last; ++key)
    {
        if (! keys[(size_t) key])
            continue;

        const auto runStart = key;

        // Moves the outer loop's own counter to the end of the run, so each run is drawn once.
        // Keys 36, 37, 38 and 41 give two bars, 36 to 38 and 41 alone. Testing against the last
        // key first keeps the look-ahead within the range.
        while (key < last && keys[(size_t) key + 1])
            ++key;

        const auto bar = getMappedRangeBar (layer, runStart, key);
        // The bar fades from nothing at both ends to the full pack colour in its middle. The ends
        // use the same colour with alpha 0, so only the opacity changes along the bar.
        juce::ColourGradient gradient (colour.withAlpha ((juce::uint8) 0), bar.getX(), bar.getY(),
                                       colour.withAlpha ((juce::uint8) 0), bar.getRight(), bar.getY(), false);
        gradient.addColour (0.5, colour.withAlpha ((juce::uint8) 255));
        g.setGradientFill (gradient);
        g.fillRect (bar);
    }
}
