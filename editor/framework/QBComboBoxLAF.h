#pragma once

#include "editor/framework/QBUIConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look of the editor's choice boxes and popup menus: a pill-shaped box with an arrow
    picture and an optional fixed title, and a dark rounded menu whose rows are rounded
    highlights with centred text. Proportions are percentages (of the box's height unless a
    member says width; the body is the box inset by bodyInsetPercent). Owners set the members
    after construction; components using it must be detached or gone before it goes. Base of the
    editor's main look-and-feel. Message thread only.
*/
class QBComboBoxLAF : public juce::LookAndFeel_V4
{
public:
    QBComboBoxLAF();
    ~QBComboBoxLAF() override;

    juce::String titleText;                 // a fixed text drawn inside the box
    float titleXPercent = 26.0f;            // title's left edge, % of the body width
    float arrowXPercent = 88.5f;            // % of the body width
    float titleYOffsetPercent = 0.0f;       // % of the body height
    float arrowYOffsetPercent = 0.0f;       // % of the body height
    juce::Colour bodyColour { QBUI::themeBackgroundColour };
    float textHeightPercent = 37.7f;        // the box's text, % of the box height
    float labelXOffsetPercent = 0.0f;       // % of the box width
    float labelYOffsetPercent = 0.0f;       // % of the box height
    float menuTextHeightPercent = 23.0f;    // row and header text, % of the row height
    float menuFontHeight = 22.0f;           // the menu font's height for measuring
    int menuItemHeight = 45;
    float bodyCornerPercent = 50.0f;        // % of the body height: round ends
    bool fitMenuWidthToText = false;
    int popupMinimumColumns = 1;
    int popupMaximumColumns = 0;            // 0: as many as the menu's height needs
    bool arrowAlwaysOn = false;
    float bodyInsetPercent = 5.0f;
    bool drawArrow = true;
    juce::Colour menuTickedTextColour { juce::Colours::white };
    juce::Colour menuTextColour { QBUI::themeTextColour };
    juce::Colour titleTextColour { QBUI::themeTextColour };
    juce::Colour menuHeaderColour { juce::Colours::white };

    // Popup menus.
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& name) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    // Combo boxes.
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;

    /** The box's body in a box of this size, and the square its arrow is drawn into. */
    juce::Rectangle<float> getBodyBounds (float width, float height) const;
    juce::Rectangle<float> getArrowBounds (float width, float height) const;

    /** The font of the box's text and title at this box height. */
    juce::Font getBoxFont (float boxHeight) const;

    /** The text of a row that carries a line under it ("Empty", compared case-sensitively). */
    static const juce::String emptyItemText;

protected:
    /** A menu separator: a thin white line across the middle 90 % of its row. */
    static void drawMenuSeparator (juce::Graphics& g, juce::Rectangle<float> row);

    /** Limits drawing to a menu row's rounded highlight area and fills it when the row is the
        highlighted one; the caller's state keeps the clip for the row's text. */
    static void clipToMenuRow (juce::Graphics& g, juce::Rectangle<float> highlight, bool fill);

private:
    JUCE_DECLARE_NON_COPYABLE (QBComboBoxLAF)
};
