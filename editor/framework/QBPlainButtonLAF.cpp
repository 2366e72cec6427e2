/*
 * Paints text and drawable buttons with one shared body, fillBody, and reads the public colour and
 * size members at every paint. A changed member therefore shows only once the button repaints.
 */
#include "editor/framework/QBPlainButtonLAF.h"

#include "editor/framework/QBFonts.h"

namespace
{
constexpr float textKerning = 0.1f;
} // namespace

QBPlainButtonLAF::QBPlainButtonLAF() = default;
QBPlainButtonLAF::~QBPlainButtonLAF() = default;

void QBPlainButtonLAF::fillBody (juce::Graphics& g, const juce::Button& button, bool down) const
{
    const auto height = (float) button.getHeight();

    // At the default 5 %, a button 40 high gets a corner radius of 2.
    g.setColour (button.getToggleState() || down ? backgroundOnColour : backgroundOffColour);
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), height * (float) cornerSizePercent / 100.0f);
}

void QBPlainButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool down)
{
    fillBody (g, button, down);
}

// JUCE's DrawableButton calls this instead of drawButtonBackground, so both must lead to fillBody
// to look alike.
void QBPlainButtonLAF::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool, bool down)
{
    fillBody (g, button, down);
}

// Sized from the button itself: 36 % of a height of 50 gives 18.
juce::Font QBPlainButtonLAF::getTextButtonFont (juce::TextButton& button, int)
{
    return QBFonts::getSemiBoldFont ((float) button.getHeight() * (float) fontHeightPercent / 100.0f, textKerning);
}

void QBPlainButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.getToggleState() || down ? textOnColour : textOffColour);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1);
}
