/*
 * Draws a toggle as a rounded track with a sliding thumb and moves that thumb in timer ticks.
 * resized() turns the component's size into the track and thumb rectangles, which painting and
 * getRestingThumbX() then rely on. A toggle alone does not move the thumb: timerCallback() notices
 * that the resting place has changed, divides the way into equal steps and stops the timer when
 * none are left.
 */
#include "editor/layers/QBLayerSwitchButton.h"

#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"

namespace
{
    constexpr float trackWidthPercent = 28.1f, trackHeightPercent = 47.2f;     // of the width, of the height
    constexpr float thumbInsetPercent = 4.0f;           // of the height, on every side of the thumb
    constexpr float textLeftPercent = 11.5f;            // of the width
    constexpr float iconLeftPercent = 2.27f;            // of the width
    constexpr float iconInsetPercent = 22.2846f;        // of the height, above and below the icon
    constexpr float iconRaisePercent = 2.92523f;        // of the height
    constexpr float textKerning = 0.1f;
}

QBLayerSwitchButton::QBLayerSwitchButton()
    : juce::Button ({})
{
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

QBLayerSwitchButton::~QBLayerSwitchButton()
{
    stopTimer();
}

float QBLayerSwitchButton::getRestingThumbX() const
{
    // The thumb is as wide as the track is high, so its left edge stops that much short of the
    // right end. At 100 x 40 with no margin the track runs from 35.95 to 64.05 and is 18.88 high,
    // which puts the thumb at 35.95 when off and 45.17 when on.
    return getToggleState() ? trackBounds.getRight() - thumbBounds.getWidth() : trackBounds.getX();
}

void QBLayerSwitchButton::resized()
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto margin = height * trackMarginPercent / 100.0f;

    trackBounds = juce::Rectangle<float> (width * trackWidthPercent / 100.0f, height * trackHeightPercent / 100.0f)
                      .withCentre ({ width / 2.0f, height / 2.0f })
                      .expanded (margin);
    // A negative margin shrinks the track about its centre, and the sizes are held at zero or
    // more.
    trackBounds.setSize (juce::jmax (trackBounds.getWidth(), 0.0f), juce::jmax (trackBounds.getHeight(), 0.0f));
    thumbBounds = trackBounds.withWidth (trackBounds.getHeight());

    // Has to follow both rectangles, because getRestingThumbX() reads them. Setting the target as
    // well keeps a running timer from taking the resize for a toggle.
    thumbX = thumbTargetX = getRestingThumbX();
    stepsLeft = 0;
}

void QBLayerSwitchButton::timerCallback()
{
    if (const auto target = getRestingThumbX(); target != thumbTargetX)
    {
        thumbTargetX = target;

        if (animationSteps > 0)
        {
            // A toggle in mid-slide starts from where the thumb is now, again with the full number
            // of steps. From 35.95 to 45.17 in 8 steps is about 1.15 per tick.
            stepsLeft = animationSteps;
            stepSize = (target - thumbX) / (float) animationSteps;
        }
        else
        {
            thumbX = target;
            stepsLeft = 0;
        }
    }

    // The last step lands exactly on the target.
    if (stepsLeft > 0)
        thumbX = --stepsLeft == 0 ? thumbTargetX : thumbX + stepSize;

    if (stepsLeft <= 0)
        stopTimer();

    repaint();
}

void QBLayerSwitchButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto height = (float) getHeight();
    const auto on = getToggleState();

    g.setColour (trackColour);
    g.fillRoundedRectangle (trackBounds, trackBounds.getHeight() / 2.0f);

    // The colours switch at once with the toggle state, while thumbX may still be on its way.
    g.setColour (on ? onThumbColour : offThumbColour);
    g.fillEllipse (thumbBounds.withX (thumbX).reduced (height * thumbInsetPercent / 100.0f));

    paintTexts (g, on);
}

void QBLayerSwitchButton::paintTexts (juce::Graphics& g, bool on)
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    g.setFont (QBFonts::getSemiBoldFont (height * fontHeightPercent / 100.0f, textKerning));

    if (getButtonText().isNotEmpty())
    {
        g.setColour (textColour);
        g.drawText (getButtonText(), juce::Rectangle<float> (width * textLeftPercent / 100.0f, 0.0f, height, height),
                    juce::Justification::centred, true);
    }

    g.setColour (on ? textColour : offTextColour);
    g.drawText (onText, juce::Rectangle<float> (width * onTextLeftPercent / 100.0f, 0.0f, height, height),
                juce::Justification::centredRight, false);

    if (showIcon)
    {
        // The icon is a square: at a height of 40 the inset is about 8.9, which leaves a side of
        // about 22.2. The raise lifts its top to about 7.7.
        const auto side = juce::jmax (height - 2.0f * height * iconInsetPercent / 100.0f, 0.0f);
        const juce::Rectangle<float> iconBox (width * iconLeftPercent / 100.0f,
                                              height * (iconInsetPercent - iconRaisePercent) / 100.0f, side, side);

        if (auto* icon = QBImages::getDrawable ("layer_icon_off"))
            icon->drawWithin (g, iconBox, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);

        return;
    }

    g.setColour (on ? offTextColour : textColour);
    // The box ends at the track's left edge, so this text moves outwards when the margin widens
    // the track.
    g.drawText ("OFF", juce::Rectangle<float> (trackBounds.getX() - height, 0.0f, height, height),
                juce::Justification::centred, false);
}
