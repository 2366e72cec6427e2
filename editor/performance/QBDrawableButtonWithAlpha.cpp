#include "editor/performance/QBDrawableButtonWithAlpha.h"

QBDrawableButtonWithAlpha::QBDrawableButtonWithAlpha (juce::Drawable* drawable)
    : juce::Button ({}), image (drawable)
{
}

void QBDrawableButtonWithAlpha::paintButton (juce::Graphics& g, bool, bool down)
{
    if (image == nullptr)
        return;

    const auto side = (float) juce::jmin (getWidth(), getHeight());
    const auto inset = (float) getHeight() * (float) imageInsetPercent / 100.0f;
    const auto square = juce::Rectangle<float> (side, side).withCentre (getLocalBounds().toFloat().getCentre())
                            .translated ((float) getWidth() * (float) imageXOffsetPercent / 100.0f, 0.0f)
                            .reduced (inset);

    image->drawWithin (g, square, juce::RectanglePlacement::centred, down || getToggleState() ? onAlpha : normalAlpha);
}
