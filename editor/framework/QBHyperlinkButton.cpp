/*
 * Draws a picture with a caption under it, both placed by percentages of the button's height, and
 * passes its address to a replaceable function when clicked. The areas are computed afresh at each
 * paint, so a resize needs no extra step.
 */
#include "editor/framework/QBHyperlinkButton.h"

#include "editor/framework/QBFonts.h"

namespace
{
    constexpr float imageTopPercent = 19.15f, imageHeightPercent = 41.5f;
    constexpr float labelTopPercent = 79.34f, labelHeightPercent = 20.0f, labelFontPercent = 7.0f;
    constexpr float extraKerning = 0.1f;
}

QBHyperlinkButton::QBHyperlinkButton (juce::String labelText, juce::URL address, juce::Drawable* normalImage,
                                      juce::Drawable* imageUnderMouse)
    : juce::Button (labelText),
      label (std::move (labelText)),
      url (std::move (address)),
      image (normalImage),
      hoverImage (imageUnderMouse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

QBHyperlinkButton::~QBHyperlinkButton() = default;

juce::Rectangle<float> QBHyperlinkButton::getImageArea() const noexcept
{
    const auto h = (float) getHeight();
    return { 0.0f, h * imageTopPercent / 100.0f, (float) getWidth(), h * imageHeightPercent / 100.0f };
}

juce::Rectangle<float> QBHyperlinkButton::getLabelArea() const noexcept
{
    // At a height of 200 the picture spans 38.3 to 121.3 and the caption 158.68 to 198.68.
    const auto h = (float) getHeight();
    return { 0.0f, h * labelTopPercent / 100.0f, (float) getWidth(), juce::jmax (h * labelHeightPercent / 100.0f, 0.0f) };
}

void QBHyperlinkButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    if (auto* picture = highlighted ? hoverImage : image)
        picture->drawWithin (g, getImageArea(), juce::RectanglePlacement::centred, 1.0f);

    // The 7 % is taken before the settings' extra font height, which the font factory adds.
    g.setFont (QBFonts::getSemiBoldFont ((float) getHeight() * labelFontPercent / 100.0f, extraKerning));
    g.setColour (highlighted ? juce::Colours::white.withAlpha ((juce::uint8) 128) : juce::Colours::white);
    g.drawText (label, getLabelArea(), juce::Justification::centred, true);
}

void QBHyperlinkButton::clicked()
{
    // Calling an empty std::function would throw, so an unset launcher is skipped like an empty
    // address.
    if (! url.isEmpty() && launch != nullptr)
        launch (url);
}
