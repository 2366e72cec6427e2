/*
 * Paints a text button in layers and passes its mouse events on together with the button's own
 * callbacks. paintButton() sets the order, from the hover highlight up to the text, and works out
 * once whether the pressed look applies; the shared painting, the image and the text all take that
 * answer. The image and text areas come from the current size at each paint, so nothing needs
 * updating on a resize.
 */
#include "editor/framework/QBTextButton.h"

#include "editor/framework/QBFonts.h"

namespace
{
constexpr float textKerning = 0.1f;
// Text too wide for its area is squeezed to no less than half its width before it is shortened
// with an ellipsis.
constexpr float minimumTextScale = 0.5f;

// The hover highlight: side margins in % of the width, top and bottom margins and corner in pixels.
constexpr float hoverMarginXPercent = 3.2f, hoverMarginY = 1.5f, hoverCorner = 4.2f;

// The toggle bar: side margins in % of the width, thickness in % of the height.
constexpr float toggleBarMarginPercent = 3.8f, toggleBarThicknessPercent = 3.4f;

// The text keeps clear of the body's sides by this % of the width.
constexpr int textPaddingPercent = 2;
} // namespace

QBTextButton::QBTextButton (juce::Colour background)
    : QBButton (background)
{
    // JUCE does not paint what lies behind an opaque component, so a translucent background must
    // not claim to be opaque.
    setOpaque (backgroundColour.isOpaque());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

QBTextButton::~QBTextButton() = default;

void QBTextButton::mouseDown (const juce::MouseEvent& e)
{
    // The lambda refers to `e`, so it is valid only during this call and must not be kept.
    handleMouse (*this, e, [&] { juce::TextButton::mouseDown (e); }, onMouseDown);
}

void QBTextButton::mouseDrag (const juce::MouseEvent& e)
{
    handleMouse (*this, e, [&] { juce::TextButton::mouseDrag (e); }, onMouseDrag);
}

void QBTextButton::mouseUp (const juce::MouseEvent& e)
{
    handleMouse (*this, e, [&] { juce::TextButton::mouseUp (e); }, onMouseUp);
}

void QBTextButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (highlighted && hoverHighlight)
        paintHoverHighlight (g);

    if (getToggleState() && showToggleBar)
        paintToggleBar (g);

    const auto pressed = down && ! disablePressedLook;
    paintShared (*this, g, pressed);

    if (showImage)
        paintImage (g, pressed);

    paintText (g, pressed);
}

void QBTextButton::paintHoverHighlight (juce::Graphics& g) const
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto marginX = width * hoverMarginXPercent / 100.0f;

    g.setColour (QBUI::themeHighlightColour);
    g.fillRoundedRectangle (marginX, hoverMarginY, juce::jmax (width - 2.0f * marginX, 0.0f),
                            juce::jmax (height - 2.0f * hoverMarginY, 0.0f), hoverCorner);
}

void QBTextButton::paintToggleBar (juce::Graphics& g) const
{
    const auto x = (int) ((float) getWidth() * toggleBarMarginPercent / 100.0f);
    const auto width = getWidth() - 2 * x;
    // Truncated to whole pixels, so the bar is 2 thick on a button 60 high and vanishes below 30.
    const auto height = juce::jmin (getHeight(), (int) ((float) getHeight() * toggleBarThicknessPercent / 100.0f));

    g.setColour (juce::Colours::white);
    g.fillRect (x, 0, juce::jmax (width, 0), juce::jmax (height, 0));
}

juce::Rectangle<float> QBTextButton::getImageArea() const
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto inset = height * imageInsetPercent / 100.0f;
    // The picture is a square sized by the height alone; the width only moves it sideways. With a
    // height of 40 and an inset of 10 %, the side is 32.
    const auto side = juce::jmax (height - 2.0f * inset, 0.0f);

    return { width * imageXPercent / 100.0f, inset + height * imageYOffsetPercent / 100.0f, side, side };
}

void QBTextButton::paintImage (juce::Graphics& g, bool pressed) const
{
    // A null picture draws nothing; the other state's picture does not stand in for it.
    if (const auto* image = pressed || getToggleState() ? imageOn : imageOff)
        image->drawWithin (g, getImageArea(), juce::RectanglePlacement::fillDestination, 1.0f);
}

juce::Rectangle<int> QBTextButton::getTextArea() const
{
    const auto width = getWidth(), height = getHeight();
    // The side margin is a percentage of the height, the padding one of the width. A 114 x 32
    // button with marginXPercent 4 gets 1 and 2, so before the offsets the text starts at 3 and is
    // 108 wide. The offsets move the area without narrowing it.
    const auto margin = (int) ((float) height * marginXPercent / 100.0f);
    const auto padding = textPaddingPercent * width / 100;

    return { margin + padding + (int) (textXOffsetPercent * (float) width / 100.0f),
             (int) ((float) height * textYOffsetPercent / 100.0f),
             juce::jmax (juce::jmax (width - 2 * margin, 0) - 2 * padding, 0),
             height };
}

juce::Font QBTextButton::getTextFont() const
{
    return QBFonts::getMediumFont ((float) getHeight() * textHeightPercent / 100.0f, textKerning);
}

void QBTextButton::paintText (juce::Graphics& g, bool pressed) const
{
    // Disabled comes first, so a button that is both toggled on and disabled shows the disabled
    // colour.
    if (! isEnabled())
        g.setColour (textDisabledColour);
    else
        g.setColour (getToggleState() || pressed ? textOnColour : textColour);

    // An empty toggledText means the button keeps its normal text when toggled on.
    const auto shownText = getToggleState() && toggledText.isNotEmpty() ? toggledText : getButtonText();

    g.setFont (getTextFont());
    g.drawFittedText (shownText, getTextArea(), textJustification, 1, minimumTextScale);
}
