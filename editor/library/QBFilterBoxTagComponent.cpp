/*
 * Paints one pill and places its close button, with sizes taken from the pill's height. Genre and
 * palette index are fixed at construction, and each paint looks up name and colour from them. The
 * pill knows nothing of the filter: the box that owns it sets closeButton.onClick and the pill's
 * bounds.
 */
#include "editor/library/QBFilterBoxTagComponent.h"

#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBUIConstants.h"

namespace
{
// Proportions of the pill's height H.
constexpr float barInsetPercent = 10.0f, cornerPercent = 40.0f;
constexpr float textPercent = 40.0f, textStartPercent = 50.0f;
constexpr int closeImageInsetPercent = 35;
constexpr float textKerning = 0.1f;
} // namespace

QBFilterBox::TagComponent::TagComponent (juce::uint8 genreValue, juce::uint8 palette)
    : genre (genreValue), paletteIndex (palette)
{
    // A click beside the close button falls through to the filter box, itself a button, and opens
    // the selector.
    setInterceptsMouseClicks (false, true);

    closeButton.drawBackground = false;
    closeButton.disablePressedLook = true;
    closeButton.imageInsetPercent = closeImageInsetPercent;
    closeButton.setImages (QBImages::getDrawable ("close"), nullptr, QBImages::getDrawable ("close_down"));
    addAndMakeVisible (closeButton);
}

QBFilterBox::TagComponent::~TagComponent() = default;

juce::String QBFilterBox::TagComponent::getText() const
{
    return QBUI::genreNames[genre];
}

juce::Colour QBFilterBox::TagComponent::getColour() const
{
    return QBPalette::filterChipColour (paletteIndex);
}

void QBFilterBox::TagComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    // At height 25 the inset truncates to 2, leaving a bar 21 high with corner radius 10, so its
    // ends are almost half circles.
    const auto inset = (int) ((float) height * barInsetPercent / 100.0f);

    g.setColour (getColour());
    g.fillRoundedRectangle (0.0f, (float) inset, (float) width, (float) juce::jmax (0, height - 2 * inset),
                            (float) height * cornerPercent / 100.0f);

    const auto textX = (int) ((float) height * textStartPercent / 100.0f);
    g.setColour (juce::Colours::white);
    g.setFont (QBFonts::getSemiBoldFont ((float) height * textPercent / 100.0f, textKerning));
    g.drawText (getText(), textX, 0, juce::jmax (0, width - textX), height, juce::Justification::centredLeft, true);
}

void QBFilterBox::TagComponent::resized()
{
    // A 130 by 25 pill gets a 25 by 25 button at x 105; in a pill narrower than it is high, the
    // button takes the whole width.
    const auto side = juce::jmin (getWidth(), getHeight());
    closeButton.setBounds (getWidth() - side, 0, side, getHeight());
}
