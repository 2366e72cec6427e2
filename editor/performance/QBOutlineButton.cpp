/*
 * Picks the text, text colour and fill for the button's present state and draws them flat: fill
 * first, edge lines over it, text last.
 */
#include "editor/performance/QBOutlineButton.h"

namespace
{
constexpr float lineThickness = 0.5f;
constexpr float disabledOnAlpha = 0.8f;
constexpr float minimumTextScale = 0.8f;
} // namespace

QBOutlineButton::QBOutlineButton()
    : QBTextButton (juce::Colours::transparentBlack)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

QBOutlineButton::~QBOutlineButton() = default;

juce::String QBOutlineButton::getShownText() const
{
    return getToggleState() && toggledText.isNotEmpty() ? toggledText : getButtonText();
}

juce::Colour QBOutlineButton::getShownTextColour (bool down) const
{
    // Being disabled outranks both on and held down, so the disabled text colour wins even while
    // toggled.
    if (! isEnabled())
        return juce::Colour (disabledTextColour);

    return getToggleState() || down ? textOnColour : textColour;
}

void QBOutlineButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto on = getToggleState() || down;
    const auto width = (float) getWidth(), height = (float) getHeight();

    // withAlpha replaces the fill colour's own alpha: 1 when enabled, 0.8 when disabled, so a
    // disabled button that is on shows a little of what lies behind.
    if (on)
        g.fillAll (fillOnColour.withAlpha (isEnabled() ? 1.0f : disabledOnAlpha));
    else
        g.fillAll (fillColour);

    if (! outlineOnlyWhenOn || on)
    {
        g.setColour (juce::Colour (lineColour));
        g.fillRect (0.0f, 0.0f, width, lineThickness);
        g.fillRect (0.0f, 0.0f, lineThickness, height);
    }

    g.setColour (getShownTextColour (down));
    g.setFont (getTextFont());
    g.drawFittedText (getShownText(), getLocalBounds(), juce::Justification::centred, 1, minimumTextScale);
}
