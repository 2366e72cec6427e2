/*
 * Sets widget colours once in the constructor and paints widgets mostly in proportion to their
 * size. Menu rows reuse drawMenuSeparator, clipToMenuRow and the menu font but have their own
 * sizes and colours, so members such as menuItemHeight and fitMenuWidthToText do not affect them.
 * A tooltip takes two calls, one for its bounds and one to paint it, and both build the same
 * layout so that the text fits the space reserved. The drawing methods store nothing between
 * calls, and those that narrow the clip restore it on return.
 */
#include "editor/framework/QBDefaultLAF.h"

#include "editor/framework/QBCachedDropShadow.h"
#include "editor/framework/QBFonts.h"

#include <cmath>

namespace
{
constexpr float textKerning = 0.1f;

// A percentage as the look is measured: the product in single precision, the division in double.
float percent (float value, float percentage) noexcept    { return (float) ((double) (value * percentage) / 100.0); }

// Buttons: text height in % of the button's height; the text may be squeezed to this width.
constexpr float buttonTextHeightPercent = 35.0f;
constexpr float buttonTextMinimumScale = 0.8f;

// Text editors: corner in % of the editor's height.
constexpr float textEditorCornerPercent = 16.0f;

// Scroll bars: the bar takes the right quarter of its area and has round ends.
constexpr float scrollBarStart = 0.75f;
constexpr float scrollBarCornerPercent = 50.0f;

// Menu rows: all 25 high; the highlight is inset by these % of the row's width.
constexpr int menuRowHeight = 25;
constexpr float rowInsetXPercent = 2.2f, rowInsetYPercent = 1.2f;
constexpr float rowTextHeightPercent = 50.0f, rowTextInsetPercent = 10.0f;
constexpr float rowTextMinimumInset = 5.0f;

// The corner resizer: four strokes from 13 % inside the corner area.
constexpr float resizerInsetPercent = 13.0f;
constexpr int resizerStrokes = 4;
constexpr float resizerStrokeSpacing = 0.3f;
constexpr juce::uint32 resizerColour = 0xff9ca9b1;

// The title bar: text 60 % of its height, 10 % down.
constexpr float titleTextHeight = 0.6f, titleTextTop = 0.1f;

// Tooltips.
constexpr float tooltipTextHeight = 14.0f, tooltipMaxWidth = 400.0f, tooltipMaxHeight = 10000000.0f;
constexpr float tooltipPaddingX = 14.0f, tooltipPaddingY = 6.0f;
constexpr int tooltipGapLeft = 12, tooltipGapRight = 24, tooltipGapY = 6;
constexpr float tooltipCorner = 0.1f;    // of the tip's height
} // namespace

QBDefaultLAF::QBDefaultLAF()
{
    // Only the scheme's entry changes: the colour ids the base has set stay as they are.
    getCurrentColourScheme().setUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground, QBUI::themeDeepColour);

    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::backgroundColourId, QBUI::themeDarkColour);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::textColourId, juce::Colours::white);
    setColour (juce::TextEditor::highlightColourId, QBUI::themeDisabledTextColour);
    setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    setColour (juce::ProgressBar::backgroundColourId, QBUI::themeDarkColour);
    setColour (juce::ProgressBar::foregroundColourId, juce::Colours::white);
}

QBDefaultLAF::~QBDefaultLAF() = default;

//==============================================================================
void QBDefaultLAF::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int, int, int, int, bool,
                                  int thumbStartPosition, int thumbSize, bool, bool)
{
    // Upright in the right quarter whatever the orientation.
    const auto width = scrollbar.getWidth(), height = scrollbar.getHeight();
    // With an area 12 wide the bar starts at 9, is 3 wide and has corners of 1.5. The thumb's
    // position and size are applied along the height.
    const auto x = juce::roundToInt ((float) width * scrollBarStart);
    const auto barWidth = juce::jmax (0, width - x);
    const auto corner = percent ((float) barWidth, scrollBarCornerPercent);

    g.setColour (QBUI::themeDarkColour);
    g.fillRoundedRectangle ((float) x, 0.0f, (float) barWidth, (float) height, corner);
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle ((float) x, (float) thumbStartPosition, (float) barWidth, (float) juce::jmax (0, thumbSize), corner);
}

//==============================================================================
juce::Font QBDefaultLAF::getTextButtonFont (juce::TextButton& button, int)
{
    // The height passed in is ignored in favour of the button's own; a 40 pixel button gets 14
    // pixel text.
    return QBFonts::getSemiBoldFont (percent ((float) button.getHeight(), buttonTextHeightPercent), textKerning);
}

void QBDefaultLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (button.getToggleState() || down ? juce::Colours::white : QBUI::themeQuietTextColour);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1,
                      buttonTextMinimumScale);
}

void QBDefaultLAF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The colour is looked up through the editor, so one set on a single editor wins over the
    // constructor's.
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, percent ((float) editor.getHeight(), textEditorCornerPercent));
}

//==============================================================================
void QBDefaultLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                      bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                      const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    const auto row = area.toFloat();
    const auto w = row.getWidth(), h = row.getHeight();

    if (isSeparator)
    {
        drawMenuSeparator (g, row);
        return;
    }

    // Both insets are shares of the row's width.
    const juce::Graphics::ScopedSaveState state (g);
    // In a row of 200 x 25 the insets are 4.4 and 2.4, leaving a highlight of 191.2 x 20.2. The
    // clip also bounds the text drawn below, until the saved state undoes it.
    clipToMenuRow (g, row.reduced (percent (w, rowInsetXPercent), percent (w, rowInsetYPercent)), isHighlighted && isActive);

    auto font = getPopupMenuFont();
    font.setHeight (percent (h, rowTextHeightPercent));

    const auto inset = juce::jmax (rowTextMinimumInset, percent (w, rowTextInsetPercent));

    // Only a row that is neither ticked nor active gets the quiet colour, so a ticked row stays
    // white even when it cannot be chosen.
    g.setColour (isTicked || isActive ? juce::Colours::white : QBUI::themeQuietTextColour);
    g.setFont (font);
    g.drawFittedText (text.toUpperCase(),
                      juce::roundToInt (row.getX() + inset), juce::roundToInt (row.getY()),
                      juce::roundToInt (juce::jmax (0.0f, w - 2.0f * inset)), juce::roundToInt (h),
                      juce::Justification::centred, 1);
}

void QBDefaultLAF::getIdealPopupMenuItemSize (const juce::String& text, bool, int, int& idealWidth, int& idealHeight)
{
    idealHeight = menuRowHeight;
    // Separators and the "Empty" row are sized like the rest. The text is measured in the menu
    // font at its own height, while drawPopupMenuItem scales that font to 12.5 in a 25 pixel row.
    // A measured 60.2 gives 61 + 25 = 86.
    idealWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + menuRowHeight;
}

//==============================================================================
void QBDefaultLAF::drawCornerResizer (juce::Graphics& g, int width, int height, bool, bool)
{
    const auto inset = (int) percent ((float) height, resizerInsetPercent);
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (inset, inset, juce::jmax (0, width - 2 * inset), juce::jmax (0, height - 2 * inset));

    const auto w = (float) width, h = (float) height;
    g.setColour (juce::Colour (resizerColour));

    for (int stroke = 0; stroke < resizerStrokes; ++stroke)
    {
        // Each stroke starts this share of the width along the bottom edge and ends the same share
        // of the height down the right edge. At 20 x 20, stroke 1 runs from about (6, 20) to (20,
        // 6), parallel to stroke 0 on the diagonal.
        const auto f = resizerStrokeSpacing * (float) stroke;
        g.drawLine (w * f, h + 0.1f, w + 0.1f, h * f, 1.0f);
    }
}

void QBDefaultLAF::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int width, int height,
                                               int titleSpaceX, int titleSpaceW, const juce::Image*, bool drawTitleTextOnLeft)
{
    if (width * height == 0)
        return;

    g.fillAll (QBUI::themeDeepColour);

    const auto font = QBFonts::getSemiBoldFont ((float) height * titleTextHeight, textKerning);
    // Capped at the title space, so that the shift below cannot push x to the left of titleSpaceX.
    const auto textWidth = juce::jmin ((int) std::ceil (font.getStringWidthFloat (window.getName())), titleSpaceW);

    auto x = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (width - textWidth) / 2);

    // The title is centred on the whole bar, then moved left if it runs past its space. In a bar
    // 400 wide a 100 pixel title starts at 150; with a space from 50 to 230 it moves to 130.
    if (x + textWidth > titleSpaceX + titleSpaceW)
        x = titleSpaceX + titleSpaceW - textWidth;

    g.setColour (window.isActiveWindow() ? juce::Colours::white : QBUI::themeQuietTextColour);
    g.setFont (font);
    // The text area keeps the bar's full height but starts 10 % down, so in a bar 30 high the text
    // is centred on 18 instead of 15.
    g.drawText (window.getName(), x, juce::roundToInt ((float) height * titleTextTop), textWidth, height,
                juce::Justification::centredLeft, true);
}

//==============================================================================
juce::TextLayout QBDefaultLAF::layoutTooltip (const juce::String& text)
{
    juce::AttributedString string;
    string.setJustification (juce::Justification::centred);
    string.append (text, QBFonts::getSemiBoldFont (tooltipTextHeight, textKerning), juce::Colours::white);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (string, tooltipMaxWidth, tooltipMaxHeight);
    return layout;
}

juce::Rectangle<int> QBDefaultLAF::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                     juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltip (tipText);
    // The padding is the total for both sides; the centred justification set in layoutTooltip
    // splits it, about 7 left and right and 3 above and below.
    const auto w = (int) (layout.getWidth() + tooltipPaddingX);
    const auto h = (int) (layout.getHeight() + tooltipPaddingY);

    // Away from the mouse, towards the middle of the area.
    const auto x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - w - tooltipGapLeft
                                                                               : screenPos.x + tooltipGapRight;
    const auto y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - h - tooltipGapY
                                                                                : screenPos.y + tooltipGapY;

    // With a tip 114 wide in an area from 0 to 1000, a mouse at 800 gives x = 674, so the tip ends
    // 12 to its left; a mouse at 200 gives 224. Near an edge constrainedWithin moves the tip back
    // inside the area, and shrinks it if it is larger than the area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void QBDefaultLAF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = (float) width, h = (float) height;
    const auto corner = h * tooltipCorner;

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);
    // Starting half a pixel in keeps the 1 pixel outline wholly inside the tip.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), corner, 1.0f);

    layoutTooltip (text).draw (g, { 0.0f, 0.0f, w, h });
}

void QBDefaultLAF::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics& g, const juce::Path& path, juce::Image&)
{
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (path);
    g.fillAll (QBUI::themeDeepColour);

    if (! g.isClipEmpty() && QBCachedDropShadow::hasSegments (path))
    {
        g.setColour (QBUI::themeQuietTextColour);
        // The stroke is centred on the outline while the clip is still in place, so only its inner
        // half pixel shows.
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
}
