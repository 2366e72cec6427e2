/*
 * Sizes and paints combo boxes and popup menus when JUCE calls back into it. JUCE asks for a menu
 * row's ideal size first and hands the row back later to be painted, so the two methods must agree
 * on what counts as an "Empty" row. For a box, getBodyBounds is the root: the fill, the title and
 * the arrow square are all derived from it. The public members are read again on each call and no
 * result is cached, so a changed member shows at the next layout or repaint.
 */
#include "editor/framework/QBComboBoxLAF.h"

#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"

namespace
{
constexpr float textKerning = 0.1f;

// The menu's frame: corner, outline thickness and the outline's colour (the text colour at half
// strength).
constexpr float menuCorner = 7.0f, menuOutlineThickness = 0.25f;
constexpr juce::uint32 menuOutlineColour = 0x809395aa;

// A row: its highlight is inset by this % of the row height, with a corner of this many pixels.
constexpr float rowInsetPercent = 11.5f, rowCorner = 4.0f;
// A row's text keeps clear of the sides by this % of the row width, and at least 5 pixels.
constexpr float rowTextInsetPercent = 10.0f, rowTextMinimumInset = 5.0f;
// The "Empty" row is this much taller and carries a line near its bottom.
constexpr int emptyRowExtraHeight = 5;
constexpr float emptyRowLinePercent = 1.0f, emptyRowLineYPercent = 97.0f;

// Separators and the header's underline.
constexpr float separatorThickness = 0.5f, separatorWidthPercent = 90.0f;
constexpr float headerLineStartPercent = 8.0f, headerLineEndPercent = 92.0f;

// The box's arrow is inset in the body by this % of the body height.
constexpr float arrowInsetPercent = 36.2f;
constexpr float disabledArrowOpacity = 0.5f;

// The scroll arrows of a long menu leave this % of the arrow area's height above and below.
constexpr float scrollArrowMarginPercent = 35.0f;

float percent (float value, float percentage) noexcept    { return value * percentage / 100.0f; }

void drawPicture (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> area, float opacity)
{
    if (const auto* picture = QBImages::getDrawable (name))
        picture->drawWithin (g, area, juce::RectanglePlacement::centred, opacity);
}
} // namespace

// Rows are recognised by their displayed text alone, so rewording or translating the item loses
// both its extra height in getIdealPopupMenuItemSize and its line in drawPopupMenuItem.
const juce::String QBComboBoxLAF::emptyItemText { "Empty" };

// The see-through menu colour also keeps JUCE from treating a menu window as opaque, which the
// rounded corners of drawPopupMenuBackground need so that what lies behind can show there.
QBComboBoxLAF::QBComboBoxLAF()
{
    // Menus and boxes paint their own backgrounds.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
}

QBComboBoxLAF::~QBComboBoxLAF() = default;

//==============================================================================
void QBComboBoxLAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const juce::Rectangle<float> menu (0.0f, 0.0f, (float) width, (float) height);

    g.setColour (QBUI::themeBackgroundColour);
    g.fillRoundedRectangle (menu, menuCorner);
    g.setColour (juce::Colour (menuOutlineColour));
    g.drawRoundedRectangle (menu, menuCorner, menuOutlineThickness);
}

void QBComboBoxLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                       const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    const auto row = area.toFloat();

    if (isSeparator)
    {
        drawMenuSeparator (g, row);
        return;
    }

    if (text == emptyItemText)
    {
        // In a 50 pixel row the line is 0.5 thick and runs from 48.0 to 48.5. It has to be drawn
        // before the clip below, which ends at 44.25 in such a row and would cut it away.
        const auto thickness = juce::jmax (percent (row.getHeight(), emptyRowLinePercent), 0.0f);
        g.setColour (QBUI::themeRaisedColour);
        g.fillRect (row.getX(), row.getY() + percent (row.getHeight(), emptyRowLineYPercent) - thickness, row.getWidth(), thickness);
    }

    const juce::Graphics::ScopedSaveState state (g);
    // The inset is a share of the row's height on all four sides, 5.175 pixels in a 45 pixel row.
    // An inactive row under the mouse gets the clip but no fill.
    clipToMenuRow (g, row.reduced (percent (row.getHeight(), rowInsetPercent)), isActive && isHighlighted);

    auto font = getPopupMenuFont();
    font.setHeight (percent (row.getHeight(), menuTextHeightPercent));

    // A 200 pixel row keeps 20 clear on each side and has 160 left for text; a 40 pixel row would
    // keep only 4, so the minimum of 5 applies.
    const auto inset = juce::jmax (percent (row.getWidth(), rowTextInsetPercent), rowTextMinimumInset);
    const juce::Rectangle<float> textArea (row.getX() + inset, row.getY(), juce::jmax (row.getWidth() - 2.0f * inset, 0.0f),
                                           row.getHeight());

    g.setColour (isTicked ? menuTickedTextColour : menuTextColour);
    g.setFont (font);
    g.drawFittedText (text, textArea.toNearestInt(), juce::Justification::centred, 1);
}

void QBComboBoxLAF::drawMenuSeparator (juce::Graphics& g, juce::Rectangle<float> row)
{
    const auto width = percent (row.getWidth(), separatorWidthPercent);
    g.setColour (juce::Colours::white);
    g.fillRect (row.getX() + (row.getWidth() - width) / 2.0f, row.getY() + (row.getHeight() - separatorThickness) / 2.0f,
                width, separatorThickness);
}

void QBComboBoxLAF::clipToMenuRow (juce::Graphics& g, juce::Rectangle<float> highlight, bool fill)
{
    juce::Path clip;
    // The corner is capped at half of each side, so a very small highlight still gets a proper
    // rounded shape.
    clip.addRoundedRectangle (highlight, juce::jmin (rowCorner, highlight.getWidth() / 2.0f, highlight.getHeight() / 2.0f));
    g.reduceClipRegion (clip);

    // fillAll covers the whole clip region, so the clip has to be in place first for the fill to
    // come out rounded.
    if (fill)
        g.fillAll (QBUI::themeHighlightColour);
}

void QBComboBoxLAF::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& name)
{
    const auto header = area.toFloat();
    auto font = getPopupMenuFont();
    font.setHeight (percent (header.getHeight(), menuTextHeightPercent));

    g.setColour (menuHeaderColour);
    g.setFont (font);
    g.drawFittedText (name, area, juce::Justification::centred, 1);

    // The underline uses the header colour still set on g. In a header 200 wide it runs from 16 to
    // 184, and it is never thicker than the header is high.
    const auto thickness = juce::jmin (header.getHeight(), separatorThickness);
    const auto start = header.getX() + percent (header.getWidth(), headerLineStartPercent);
    const auto end = header.getX() + percent (header.getWidth(), headerLineEndPercent);
    g.fillRect (start, header.getBottom() - thickness, end - start, thickness);
}

juce::Font QBComboBoxLAF::getPopupMenuFont()
{
    return QBFonts::getSemiBoldFont (menuFontHeight, textKerning);
}

void QBComboBoxLAF::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const auto margin = percent ((float) height, scrollArrowMarginPercent);
    const juce::Rectangle<float> area (0.0f, margin, (float) width,
                                       juce::jmax ((float) height - 2.0f * margin, 0.0f));

    drawPicture (g, isScrollUpArrow ? "pointer_up_off" : "pointer_down_off", area, 1.0f);
}

void QBComboBoxLAF::getIdealPopupMenuItemSize (const juce::String& text, bool, int, int& idealWidth, int& idealHeight)
{
    idealHeight = menuItemHeight + (text == emptyItemText ? emptyRowExtraHeight : 0);

    // Without fitMenuWidthToText the width passed in by the caller stays untouched. With it, a
    // text measuring 60.2 in a 45 pixel row asks for 61 + 45 = 106, the row height serving as side
    // padding.
    if (fitMenuWidthToText)
        idealWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + idealHeight;
}

//==============================================================================
juce::Rectangle<float> QBComboBoxLAF::getBodyBounds (float width, float height) const
{
    // One inset, taken from the height, serves both axes: a 200 x 40 box has its body at (2, 2)
    // with a size of 196 x 36.
    const auto inset = percent (height, bodyInsetPercent);
    return { inset, inset, juce::jmax (width - 2.0f * inset, 0.0f), juce::jmax (height - 2.0f * inset, 0.0f) };
}

juce::Rectangle<float> QBComboBoxLAF::getArrowBounds (float width, float height) const
{
    const auto body = getBodyBounds (width, height);
    const auto inset = percent (body.getHeight(), arrowInsetPercent);
    const auto side = juce::jmax (body.getHeight() - 2.0f * inset, 0.0f);

    // x counts from the box's left edge as a share of the body width, while y starts at the body's
    // top. In a 200 x 40 box with the default members the square is about 9.9 wide and sits at
    // about (186.5, 15.0).
    return { percent (body.getWidth(), arrowXPercent) + inset,
             body.getY() + inset + percent (body.getHeight(), arrowYOffsetPercent),
             side, side };
}

juce::Font QBComboBoxLAF::getBoxFont (float boxHeight) const
{
    return QBFonts::getSemiBoldFont (percent (boxHeight, textHeightPercent), textKerning);
}

void QBComboBoxLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width, h = (float) height;
    const auto body = getBodyBounds (w, h);

    g.setColour (bodyColour);
    g.fillRoundedRectangle (body, percent (body.getHeight(), bodyCornerPercent));

    if (drawArrow)
        drawPicture (g, box.isPopupActive() || arrowAlwaysOn ? "pointer_down_on" : "pointer_down_off",
                     getArrowBounds (w, h), box.isEnabled() ? 1.0f : disabledArrowOpacity);

    if (titleText.isNotEmpty())
    {
        g.setColour (titleTextColour);
        g.setFont (getBoxFont (h));
        g.drawText (titleText,
                    juce::Rectangle<float> (percent (body.getWidth(), titleXPercent),
                                            body.getY() + percent (body.getHeight(), titleYOffsetPercent),
                                            juce::jmax (percent (body.getWidth(), 50.0f) - body.getX(), 0.0f),
                                            body.getHeight()),
                    juce::Justification::centredLeft, false);
    }
}

void QBComboBoxLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto width = (float) box.getWidth(), height = (float) box.getHeight();
    const auto font = getBoxFont (height);

    if (label.getFont() != font)
        label.setFont (font);

    label.setJustificationType (juce::Justification::centred);
    // The label is as large as the box and is only shifted by the offsets, so with both at 0 the
    // text is centred on the whole box.
    label.setBounds (juce::roundToInt (percent (width, labelXOffsetPercent)), juce::roundToInt (percent (height, labelYOffsetPercent)),
                     box.getWidth(), box.getHeight());
}

// Builds the options from scratch instead of extending the base class's, so only what is set here
// applies. The menu is at least as wide as its box.
juce::PopupMenu::Options QBComboBoxLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label&)
{
    // The menu opens inside the editor rather than as a window of its own.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withParentComponent (box.getTopLevelComponent())
        .withMinimumWidth (box.getWidth())
        .withMinimumNumColumns (popupMinimumColumns)
        .withMaximumNumColumns (popupMaximumColumns)
        .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);
}
