#include "editor/performance/QBDrawableButtonWithAlpha.h"

QBDrawableButtonWithAlpha::QBDrawableButtonWithAlpha (juce::Drawable* drawable)
    : juce::Button ({}), image (drawable)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::Rectangle<float> QBDrawableButtonWithAlpha::getImageSquare() const
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto inset = height * (float) imageInsetPercent / 100.0f;
    const auto side = juce::jmax (0.0f, height - 2.0f * inset);

    // Centred across the button: starts left of it when the button is taller than wide.
    return { (width - height) / 2.0f + inset + width * (float) imageXOffsetPercent / 100.0f, inset, side, side };
}

void QBDrawableButtonWithAlpha::paintButton (juce::Graphics& g, bool, bool down)
{
    if (image == nullptr)
        return;

    const auto alpha = down || getToggleState() ? onAlpha : normalAlpha;

    // The larger scale: the image covers its square and may reach past it on one axis.
    image->drawWithin (g, getImageSquare(), juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination,
                       alpha);
}
