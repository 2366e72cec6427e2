/*
 * Paints the background and body that the buttons share, and decides which mouse events are
 * dropped. paintShared gets the body from getBodyBounds, then draws either two layers or a single
 * fill, each with an optional outline. The caller passes in the pressed state, while the toggled
 * and enabled states are read from the button during the paint. Nothing is cached here.
 */
#include "editor/framework/QBButton.h"

QBButton::QBButton (juce::Colour background)
    : backgroundColour (background)
{
}

bool QBButton::dropsEvent (const juce::MouseEvent& e) const noexcept
{
    return ignoreRightButton && e.mods.isRightButtonDown();
}

juce::Rectangle<float> QBButton::getBodyBounds (float width, float height) const
{
    // Both margins come from the height. A 100 by 40 button at 12 % loses 4.8 on each side,
    // leaving a body of 90.4 by 30.4; the square shape then has a side of 30.4 and starts at x
    // 34.8.
    const auto marginX = percentOfHeight (marginXPercent, height);
    const auto marginY = percentOfHeight (marginYPercent, height);
    const juce::Rectangle<float> body (marginX, marginY, juce::jmax (width - 2.0f * marginX, 0.0f),
                                       juce::jmax (height - 2.0f * marginY, 0.0f));

    if (! squareShape)
        return body;

    const auto side = juce::jmin (body.getWidth(), body.getHeight());
    return body.withSizeKeepingCentre (side, side);
}

juce::Colour QBButton::getOutlineColour (bool pressed, bool toggled) const noexcept
{
    // Pressed wins over toggled, as it does for the fills.
    return pressed ? outlinePressedColour : (toggled ? outlineOnColour : outlineColour);
}

void QBButton::paintShared (juce::Button& button, juce::Graphics& g, bool pressedFlag) const
{
    // A translucent background is skipped, not blended. This comes before the drawBackground test,
    // since an opaque button must cover its bounds even without a body.
    if (backgroundColour.isOpaque())
        g.fillAll (backgroundColour);

    if (! drawBackground)
        return;

    const auto width = (float) button.getWidth(), height = (float) button.getHeight();
    const auto body = getBodyBounds (width, height);
    const auto corner = percentOfHeight (cornerPercent, height);
    const auto thickness = percentOfHeight (outlineThicknessPercent, height);

    juce::Path bodyPath;
    bodyPath.addRoundedRectangle (body.getX(), body.getY(), body.getWidth(), body.getHeight(), corner, corner,
                                  roundTopLeft, roundTopRight, roundBottomLeft, roundBottomRight);

    // With the pressed look disabled, a held button is drawn by its toggled state alone.
    const auto pressed = pressedFlag && ! disablePressedLook;
    const auto toggled = button.getToggleState();

    // Two layers: the body in its normal fill with the toggled or pressed fill inset in it.
    if (innerInsetPercent > 0.0f && (pressed || toggled))
    {
        const auto inner = body.reduced (percentOfHeight (innerInsetPercent, height));
        const auto innerCorner = percentOfHeight (innerCornerPercent, height);

        g.setColour (fillColour);
        g.fillPath (bodyPath);
        g.setColour (pressed ? fillPressedColour : fillOnColour);
        g.fillRoundedRectangle (inner, innerCorner);

        if (drawOutline)
        {
            g.setColour (getOutlineColour (pressed, toggled));
            // The stroke is centred on its rectangle, so shrinking by half the thickness keeps it
            // inside the fill: at a height of 40 and 2.5 % it is 1 thick and moves in by 0.5.
            g.drawRoundedRectangle (inner.reduced (thickness / 2.0f), innerCorner, thickness);
        }

        return;
    }

    // A translucent disabled colour leaves a disabled button looking as it would enabled.
    if (! button.isEnabled() && fillDisabledColour.isOpaque())
        g.setColour (fillDisabledColour);
    else if (pressed)
        g.setColour (fillPressedColour);
    else if (toggled)
        g.setColour (fillOnColour);
    else
        g.setColour (fillColour);

    g.fillPath (bodyPath);

    if (drawOutline)
    {
        g.setColour (getOutlineColour (pressed, toggled));
        g.drawRoundedRectangle (body.reduced (thickness / 2.0f), corner, thickness);
    }
}
