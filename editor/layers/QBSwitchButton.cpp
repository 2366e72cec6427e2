/*
 * Draws a two-state switch with a sliding thumb and a text on either side. The track is worked out
 * from the current size whenever it is needed, so the only stored geometry is the slide itself, in
 * thumb. timerCallback() moves thumb.current towards the end that the toggle state calls for, and
 * paintButton() draws it wherever it stands, while colours and texts follow the state at once.
 */
#include "editor/layers/QBSwitchButton.h"

#include "editor/framework/QBFonts.h"

namespace
{
    const juce::Colour trackColour { 0xff25252f };
    constexpr float trackHeightShare = 0.55f;       // of the height
    constexpr float thumbInsetShare = 0.04f;        // of the height, on every side of the thumb
    constexpr float textKerning = 0.1f;
}

QBSwitchButton::QBSwitchButton()
    : juce::Button ({})
{
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

QBSwitchButton::~QBSwitchButton()
{
    stopTimer();
}

juce::Rectangle<float> QBSwitchButton::getTrackBounds() const
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto trackWidth = juce::jmax (0.0f, width * trackWidthPercent / 100.0f);
    return juce::Rectangle<float> (trackWidth, height * trackHeightShare).withCentre ({ width / 2.0f, height / 2.0f });
}

float QBSwitchButton::getRestingThumbX() const
{
    const auto track = getTrackBounds();
    // The thumb is a square with the track's height as its side, so a track 40 wide and 22 high
    // lets it travel 18.
    return getToggleState() ? track.getRight() - track.getHeight() : track.getX();
}

void QBSwitchButton::resized()
{
    // Current and target are set together, so a resize ends any slide and the next tick finds
    // nothing to move.
    thumb.current = thumb.target = getRestingThumbX();
    thumb.stepsLeft = 0;
}

void QBSwitchButton::timerCallback()
{
    // A toggle shows itself only as a changed target, which is compared with a tolerance because
    // it is calculated afresh on each tick.
    if (const auto target = getRestingThumbX(); ! juce::approximatelyEqual (target, thumb.target))
    {
        thumb.target = target;
        thumb.stepsLeft = juce::jmax (0, thumb.steps);
        // The number of steps is fixed, not the speed: going from 10 to 28 in 6 steps moves 3 per
        // tick, and a reversal halfway takes 6 steps again. With no steps the division is skipped
        // and the thumb jumps.
        thumb.step = thumb.steps > 0 ? (target - thumb.current) / (float) thumb.steps : 0.0f;

        if (thumb.steps <= 0)
            thumb.current = target;
    }

    // The last step lands exactly on the target, whatever the rounding of the steps before it.
    if (thumb.stepsLeft > 0)
        thumb.current = --thumb.stepsLeft == 0 ? thumb.target : thumb.current + thumb.step;

    if (thumb.stepsLeft <= 0)
        stopTimer();

    repaint();
}

void QBSwitchButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto height = (float) getHeight();
    const auto track = getTrackBounds();
    const auto on = getToggleState();

    g.setColour (trackColour);
    g.fillRoundedRectangle (track, track.getHeight() / 2.0f);

    // The inset comes off every side: at a height of 40 the square is 22 and the circle inside it
    // 18.8.
    const auto knob = juce::Rectangle<float> (thumb.current, track.getY(), track.getHeight(), track.getHeight())
                          .reduced (height * thumbInsetShare);
    g.setColour (on ? onColour : offColour);
    g.fillEllipse (knob);

    paintTexts (g, on);
}

void QBSwitchButton::paintTexts (juce::Graphics& g, bool on)
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const juce::Rectangle<float> leftBox (width * leftTextXPercent / 100.0f, 0.0f, width / 2.0f, height);
    const juce::Rectangle<float> rightBox (width * rightTextXPercent / 100.0f, 0.0f, width / 2.0f, height);

    g.setFont (QBFonts::getSemiBoldFont (height * textHeightPercent / 100.0f, textKerning));

    // With a title, the left box holds the title and the right box names the current state.
    // Without one, both state texts stay visible and only their colours tell which applies.
    if (const auto title = getButtonText(); title.isNotEmpty())
    {
        g.setColour (textColour);
        g.drawText (title, leftBox, juce::Justification::centredLeft, true);
        g.drawText (on ? onText : offText, rightBox, juce::Justification::centredRight, true);
        return;
    }

    g.setColour (on ? textColour : dimTextColour);
    g.drawText (onText, rightBox, juce::Justification::centredRight, true);
    g.setColour (on ? dimTextColour : textColour);
    g.drawText (offText, leftBox, juce::Justification::centredLeft, true);
}
