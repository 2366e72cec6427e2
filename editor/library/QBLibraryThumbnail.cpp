/*
 * Lays out and paints a toggling picture button and decides what a touch release does. resized()
 * works out the compact flag and the card, picture and text rectangles; painting and
 * getTextHeight() just read them, so nothing is placed properly before the first layout.
 * paintButton() fills the background, then draws the card, then the picture; the name is not part
 * of it and has to be drawn through paintName(). Touch presses go to the grid's scroller as well
 * as to the button.
 */
#include "editor/library/QBLibraryThumbnail.h"

#include "core/qbr/ViewportDragScroller.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBUIConstants.h"

namespace
{
constexpr float wideTextScale = 1.2f;           // names beside the picture write larger
constexpr float compactTextBandPercent = 80.0f; // the text band starts this far down (% of h)
constexpr float compactPictureLiftPercent = 3.0f;
constexpr float cardCornerPercent = 5.0f;
constexpr float pictureCornerPercent = 10.0f;   // % of the picture's height
constexpr float fontKerning = 0.1f;
constexpr int maxNameLines = 2;

const juce::Colour dragHoverColour { 0xff3d3c4c };

float percent (float value, float p) noexcept   { return value * p / 100.0f; }

// Keeps the corner and turns a negative size, which the margins of a tiny thumbnail can give, into
// an empty rectangle.
juce::Rectangle<float> clamped (float x, float y, float w, float h)
{
    return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
}
} // namespace

const juce::Colour QBLibraryThumbnail::onColour { 0xff131318 };
const juce::Colour QBLibraryThumbnail::onTextColour { juce::Colours::white };

QBLibraryThumbnail::QBLibraryThumbnail (qbr::ViewportDragScroller* dragScroller, const juce::Image* sharedShadow,
                                        float nameHeightPercent)
    : juce::Button ({}), textHeightPercent (nameHeightPercent), scroller (dragScroller), shadowImage (sharedShadow)
{
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);
}

QBLibraryThumbnail::~QBLibraryThumbnail() = default;

bool QBLibraryThumbnail::isCompact (int width, int height) noexcept
{
    // At a height of 100, a width of 149 is compact and 150 is wide.
    return width < juce::roundToInt (1.5f * (float) height);
}

float QBLibraryThumbnail::getTextHeight() const noexcept
{
    const auto height = percent ((float) getHeight(), textHeightPercent);
    return compact ? height : height * wideTextScale;
}

//==============================================================================
void QBLibraryThumbnail::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    compact = isCompact (getWidth(), getHeight());

    if (compact)
    {
        const auto mx = percent (h, xMarginPercent), my = percent (h, yMarginPercent);
        cardArea = clamped (mx, my, w - 2.0f * mx, h - 2.0f * my);

        // The band reserves room below the picture, but the text area itself starts at the
        // picture's bottom edge. At 100 by 100 the card is 86 by 96, the band starts at 80 and
        // takes 18, the inset is about 10.1, and the picture's side is 96 - 18 - 20.3 = 57.7.
        const auto bandTop = juce::jmin (percent (h, compactTextBandPercent), cardArea.getWidth());
        const auto bandHeight = cardArea.getBottom() - bandTop;
        const auto p = percent (cardArea.getWidth(), pictureInsetPercent);
        const auto aw = cardArea.getWidth() - 2.0f * p;
        const auto ah = cardArea.getHeight() - bandHeight - 2.0f * p;
        const auto side = juce::jmax (0.0f, juce::jmin (aw, ah));

        pictureArea = { cardArea.getX() + p + (aw - side) / 2.0f,
                        cardArea.getY() + p + (ah - side) / 2.0f - percent (h, compactPictureLiftPercent), side, side };
        textArea = clamped (cardArea.getX(), pictureArea.getBottom(), cardArea.getWidth(), cardArea.getBottom() - pictureArea.getBottom());
        return;
    }

    // The wide layout measures its margins from the width and swaps the two percentages: 200 by
    // 100 gives 4 at the sides and 14 above and below, so a card of 192 by 72.
    const auto mx = percent (w, yMarginPercent), my = percent (w, xMarginPercent);
    cardArea = clamped (mx, my, w - 2.0f * mx, h - 2.0f * my);

    const auto p = percent (cardArea.getHeight(), pictureInsetPercent);
    const auto aw = cardArea.getWidth() - 2.0f * p, ah = cardArea.getHeight() - 2.0f * p;
    const auto side = juce::jmax (0.0f, juce::jmin (aw, ah));

    pictureArea = { cardArea.getX() + p, cardArea.getY() + p + (ah - side) / 2.0f, side, side };
    textArea = clamped (pictureArea.getRight(), cardArea.getY(), cardArea.getRight() - pictureArea.getRight(), cardArea.getHeight());
}

//==============================================================================
void QBLibraryThumbnail::paintButton (juce::Graphics& g, bool, bool)
{
    g.fillAll (QBUI::themeDeepColour);
    paintCard (g);
    paintPicture (g);
}

void QBLibraryThumbnail::paintCard (juce::Graphics& g) const
{
    const auto corner = percent ((float) getHeight(), cardCornerPercent);

    // A hovering drag wins over the toggle state, so a switched-on thumbnail also turns lighter
    // and loses its outline while the drag is over it.
    if (dragHover || getToggleState())
    {
        g.setColour (dragHover ? dragHoverColour : onColour);
        g.fillRoundedRectangle (cardArea, corner);

        if (! dragHover)
        {
            g.setColour (QBUI::themeRaisedColour);
            g.drawRoundedRectangle (cardArea, corner, 1.0f);
        }

        return;
    }

    if (shadowImage != nullptr && shadowImage->isValid())
        g.drawImage (*shadowImage, getLocalBounds().toFloat());
}

void QBLibraryThumbnail::paintPicture (juce::Graphics& g)
{
    picture = pictureProvider ? pictureProvider (juce::roundToInt (pictureArea.getWidth()), juce::roundToInt (pictureArea.getHeight()))
                              : juce::Image();

    if (! picture.isValid() || pictureArea.isEmpty())
        return;

    const auto corner = juce::jmin (percent (pictureArea.getHeight(), pictureCornerPercent), pictureArea.getWidth() / 2.0f);
    juce::Path clip;
    clip.addRoundedRectangle (pictureArea, corner);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (clip);
    // The picture keeps its proportions and fills the whole square; whatever overhangs is cut by
    // the clip.
    g.drawImage (picture, pictureArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
}

void QBLibraryThumbnail::paintName (juce::Graphics& g, const juce::String& name) const
{
    g.setColour (getToggleState() ? onTextColour : QBUI::themeTextColour);
    g.setFont (QBFonts::getSemiBoldFont (getTextHeight(), fontKerning));
    g.drawFittedText (name, textArea.toNearestInt(), juce::Justification::centred, maxNameLines, 1.0f);
}

//==============================================================================
void QBLibraryThumbnail::mouseDown (const juce::MouseEvent& e)
{
    // Button::mouseDown() runs the click handler at once, and a handler may delete this thumbnail,
    // for instance by rebuilding the grid. The pointer is therefore tested before the scroller
    // member is read.
    const juce::Component::SafePointer<juce::Component> alive (this);
    juce::Button::mouseDown (e);

    if (alive != nullptr && e.source.isTouch() && scroller != nullptr)
        scroller->beginTracking();
}

void QBLibraryThumbnail::mouseUp (const juce::MouseEvent& e)
{
    // A touch that scrolled the grid is no click.
    if (e.source.isTouch() && scroller != nullptr && scroller->hasDragged())
    {
        // Button::mouseUp() is skipped here, so the pressed look has to be reset by hand; the
        // toggle already happened on the press and stays.
        setState (juce::Button::buttonNormal);
        return;
    }

    juce::Button::mouseUp (e);
}
