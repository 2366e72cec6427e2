/*
 * Paints a picture button in layers and passes its mouse events through the handler it shares with
 * the editor's other buttons. The body or the square-circle picture comes first, then the
 * framework's background, the hover tint and the caption; the framework shows the image as a child
 * component, so it is painted after all of these. Sizes and offsets are percentages worked out
 * from the current bounds on each call, so changing a public field needs a repaint or a new layout
 * to show.
 */
#include "editor/framework/QBDrawableButton.h"

#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"

namespace
{
constexpr float textKerning = 0.1f;
constexpr float hoverCorner = 7.0f;
constexpr juce::uint32 hoverColour = 0x80434153;   // the raised colour at half strength
} // namespace

QBDrawableButton::QBDrawableButton (juce::Colour background)
    : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted),
      QBButton (background)
{
    setOpaque (backgroundColour.isOpaque());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

QBDrawableButton::~QBDrawableButton() = default;

void QBDrawableButton::mouseDown (const juce::MouseEvent& e)
{
    // The framework's handling goes in as a callable, which leaves it to handleMouse whether and
    // when it runs.
    handleMouse (*this, e, [&] { juce::DrawableButton::mouseDown (e); }, onMouseDown);
}

void QBDrawableButton::mouseDrag (const juce::MouseEvent& e)
{
    handleMouse (*this, e, [&] { juce::DrawableButton::mouseDrag (e); }, onMouseDrag);
}

void QBDrawableButton::mouseUp (const juce::MouseEvent& e)
{
    handleMouse (*this, e, [&] { juce::DrawableButton::mouseUp (e); }, onMouseUp);
}

void QBDrawableButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // One value serves the body, the framework's background and the caption colour, so the three
    // agree on whether the button looks pressed.
    const auto pressed = down && ! disablePressedLook && ! ignoreRightButton;

    if (drawSquareCircle)
        paintSquareCircle (g);
    else
        paintShared (*this, g, pressed);

    // The framework's own drawable-button background, as the look-and-feel draws it.
    juce::DrawableButton::paintButton (g, false, pressed);

    if (highlighted && hoverHighlight)
    {
        g.setColour (juce::Colour (hoverColour));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), hoverCorner);
    }

    if (text.isNotEmpty())
        paintCaption (g, pressed);
}

void QBDrawableButton::paintSquareCircle (juce::Graphics& g) const
{
    if (const auto* squareCircle = QBImages::getDrawable ("squareCircle"))
    {
        // A 40 by 30 button gives a centred square of 29 pixels.
        const auto side = (float) (juce::jmin (getWidth(), getHeight()) - 1);
        squareCircle->drawWithin (g, getLocalBounds().toFloat().withSizeKeepingCentre (side, side),
                                  juce::RectanglePlacement::centred, 1.0f);
    }
}

void QBDrawableButton::paintCaption (juce::Graphics& g, bool pressed) const
{
    const auto width = getWidth(), height = getHeight();

    g.setColour (getToggleState() || pressed ? textOnColour : textColour);
    g.setFont (QBFonts::getSemiBoldFont ((float) height * textHeightPercent / 100.0f, textKerning));
    // The box keeps the button's full size and is only shifted, in whole pixels: a 5 percent
    // offset on a width of 50 moves it by 2. A scale of 1.0 means a long caption is cut short, not
    // squeezed.
    g.drawFittedText (text, { width * textXOffsetPercent / 100, height * textYOffsetPercent / 100, width, height },
                      juce::Justification::centred, 1, 1.0f);
}

juce::Rectangle<float> QBDrawableButton::getImageBounds() const
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    // With the default inset of 36 percent a 100 by 40 button gets an inset of 14.4 and a side of
    // 11.2 at x = 30 + 14.4 = 44.4, which is centred. An inset of 50 or more leaves an empty
    // square.
    const auto inset = (float) imageInsetPercent * height / 100.0f;
    const auto side = juce::jmax (height - 2.0f * inset, 0.0f);

    return { (float) ((getWidth() - getHeight()) / 2) + inset + width * (float) imageXOffsetPercent / 100.0f,
             inset + height * (float) imageYOffsetPercent / 100.0f,
             side, side };
}
