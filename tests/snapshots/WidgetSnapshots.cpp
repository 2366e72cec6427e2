// Sheets of the widget kit: the palette, each button kind and look-and-feel in its states, the
// choice boxes with their menus, and the value boxes, drawn as the pages draw them.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "editor/framework/QBBoxSliderWithTitle.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBPlainButtonLAF.h"
#include "editor/framework/QBTextButton.h"
#include "editor/framework/QBUIConstants.h"

#include <functional>

namespace
{
const juce::StringArray buttonStates { "normal", "hovered", "held", "toggled", "disabled" };

/** Puts a button into one of the states of `buttonStates`. */
void setState (juce::Button& button, const juce::String& state)
{
    // Already visible, so that being added to a page does not reset its state.
    button.setVisible (true);
    // The same button passes through the states one after another, so each call sets all three
    // properties: "disabled" after "toggled" also has to clear the toggle. setState comes last
    // because a change of enablement makes a juce::Button work out its state from the real mouse
    // again, which would undo "held" or "hovered". A name that matches none of the comparisons
    // leaves the button enabled, untoggled and normal.
    button.setEnabled (state != "disabled");
    button.setToggleState (state == "toggled", juce::dontSendNotification);
    button.setState (state == "held" ? juce::Button::buttonDown
                                     : state == "hovered" ? juce::Button::buttonOver : juce::Button::buttonNormal);
}

/** One row of a button in every state. */
template <typename ButtonType>
void addStateRow (SnapshotSheet& sheet, const juce::String& title, ButtonType& button, int width, int height,
                  juce::LookAndFeel& lookAndFeel, juce::Colour page = QBUI::themeDeepColour)
{
    sheet.addRow (title);

    // One button serves the whole row. renderInPage takes it out of its page after each picture,
    // so it can join a new page for the next state. The look is set on that page and reaches the
    // button by inheritance, unless the button has a look of its own.
    for (const auto& state : buttonStates)
    {
        setState (button, state);
        sheet.addCell (SnapshotSheet::renderInPage (button, width, height, lookAndFeel, page));
    }
}

//==============================================================================
juce::Image palette()
{
    const std::pair<const char*, juce::Colour> colours[] {
        { "themeTextColour", QBUI::themeTextColour },          { "themeDarkColour", QBUI::themeDarkColour },
        { "themeDeepColour", QBUI::themeDeepColour },          { "themeRaisedColour", QBUI::themeRaisedColour },
        { "themeHighlightColour", QBUI::themeHighlightColour },{ "themePressedColour", QBUI::themePressedColour },
        { "themeDisabledTextColour", QBUI::themeDisabledTextColour }, { "themeQuietTextColour", QBUI::themeQuietTextColour },
        { "layer 1", QBUI::defaultLayerColours[0] },            { "layer 2", QBUI::defaultLayerColours[1] },
        { "layer 3", QBUI::defaultLayerColours[2] },            { "layer 4", QBUI::defaultLayerColours[3] },
        { "pack gradient top", QBUI::defaultPackPanelColours[0] }, { "pack gradient bottom", QBUI::defaultPackPanelColours[1] },
        { "pack buttons", QBUI::defaultPackPanelColours[2] },   { "chip 1", QBUI::filterChipColours[0] },
        { "chip 2", QBUI::filterChipColours[1] },               { "chip 3", QBUI::filterChipColours[2] },
        { "chip 4", QBUI::filterChipColours[3] },               { "chip 5", QBUI::filterChipColours[4] },
    };

    // Four columns by five rows hold exactly the 20 colours above, in a picture of 960 x 350. A
    // 21st entry would start at y = 350, below the bottom edge, so the row count has to grow with
    // the list.
    constexpr int columns = 4, cellWidth = 240, cellHeight = 70;
    juce::Image image (juce::Image::RGB, columns * cellWidth, 5 * cellHeight, true);
    juce::Graphics g (image);
    g.fillAll (QBUI::themeDeepColour);

    for (int i = 0; i < (int) std::size (colours); ++i)
    {
        // Entry 6 falls in column 2, row 1, so its cell starts at (480, 70). Trimming 6 from each
        // side leaves 228 x 58, of which the swatch takes the left 56 and the two lines of text
        // share the other 172.
        auto cell = juce::Rectangle<int> ((i % columns) * cellWidth, (i / columns) * cellHeight, cellWidth, cellHeight).reduced (6);
        // Outlined, so that a swatch of the sheet's own colour still shows.
        const auto swatch = cell.removeFromLeft (56).toFloat();
        g.setColour (colours[i].second);
        g.fillRoundedRectangle (swatch, 6.0f);
        g.setColour (QBUI::themeTextColour.withAlpha (0.35f));
        // Moved in by half the line's thickness, so that the 1-pixel stroke stays inside the
        // swatch and falls on whole pixels.
        g.drawRoundedRectangle (swatch.reduced (0.5f), 6.0f, 1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (QBFonts::getMediumFont (13.0f, 0.05f));
        g.drawText (colours[i].first, cell.withTrimmedLeft (10).removeFromTop (30), juce::Justification::bottomLeft);
        g.setColour (QBUI::themeTextColour);
        g.setFont (QBFonts::getRegularFont (12.0f, 0.0f));
        // The hex digits run alpha, red, green, blue, so an opaque colour starts with ff, as in
        // the constants' own notation.
        g.drawText ("0x" + juce::String::toHexString ((int) colours[i].second.getARGB()), cell.withTrimmedLeft (10).withTrimmedTop (32),
                    juce::Justification::topLeft);
    }

    return image;
}

//==============================================================================
juce::Image textButtons()
{
    // Not read again, but holding it keeps the shared image set alive until the sheet has been
    // drawn.
    const auto images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
    // A 160 x 40 button with the page's margin of 8 on each side makes a picture of 176 x 56,
    // which just fits the cell.
    SnapshotSheet sheet (buttonStates, 180, 56);

    {
        // Each block has a button of its own, so a property set for one row cannot carry over into
        // the next. The look is declared before them all and outlives them.
        QBTextButton button;
        button.setButtonText ("CONTROLS");
        addStateRow (sheet, "defaults", button, 160, 40, lookAndFeel);
    }
    {
        QBTextButton button;
        button.setButtonText ("LAYER 1");
        button.drawOutline = true;
        button.hoverHighlight = true;
        addStateRow (sheet, "outline, hover highlight", button, 160, 40, lookAndFeel);
    }
    {
        QBTextButton button;
        button.setButtonText ("MONO");
        button.innerInsetPercent = 10.0f;
        button.drawOutline = true;
        button.fillColour = QBUI::themeRaisedColour;
        addStateRow (sheet, "inner body 10 %, outline", button, 160, 40, lookAndFeel);
    }
    {
        QBTextButton button;
        button.setButtonText ("ARP");
        button.toggledText = "ARP ON";
        button.showToggleBar = true;
        button.marginYPercent = 20.0f;
        addStateRow (sheet, "toggle bar, toggled text", button, 160, 40, lookAndFeel);
    }
    {
        QBTextButton button;
        button.setButtonText ("UNDO");
        button.showImage = true;
        button.imageOff = QBImages::getDrawable ("undo_off");
        button.imageOn = QBImages::getDrawable ("undo_on");
        button.textJustification = juce::Justification::centredRight;
        button.textXOffsetPercent = -4.0f;
        addStateRow (sheet, "icon and text", button, 160, 40, lookAndFeel);
    }
    {
        QBTextButton button (QBUI::themeRaisedColour);
        button.setButtonText ("SAVE");
        button.roundTopRight = button.roundBottomRight = false;
        button.fillDisabledColour = QBUI::themeDeepColour;
        addStateRow (sheet, "opaque background, square right corners, opaque disabled fill", button, 160, 40, lookAndFeel);
    }
    {
        QBTextButton button;
        button.setButtonText ("1/16");
        button.squareShape = true;
        button.textHeightPercent = 28.0f;
        addStateRow (sheet, "square shape", button, 160, 40, lookAndFeel);
    }
    {
        QBTextButton button;
        button.setButtonText ("a long caption squeezed to fit its button");
        addStateRow (sheet, "long text", button, 160, 40, lookAndFeel);
    }
    {
        QBTextButton button;
        button.setButtonText ("CHORDS");
        addStateRow (sheet, "small (90 x 24)", button, 90, 24, lookAndFeel);
    }

    return sheet.render();
}

juce::Image drawableButtons()
{
    const auto images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
    // A 50 x 50 button makes a picture of 66 x 66. The captioned one, 110 wide, makes 126, which
    // is 3 more than the cell on each side; the 6-pixel gap between columns takes that up, so
    // neighbouring pictures meet without overlapping.
    SnapshotSheet sheet (buttonStates, 120, 70);

    // Fills the image slots from one off/on pair: the off drawing goes first, the on drawing third
    // and fifth, and the second and fourth are left null.
    const auto withImages = [] (QBDrawableButton& button, const char* off, const char* on)
    {
        button.setImages (QBImages::getDrawable (off), nullptr, QBImages::getDrawable (on), nullptr,
                          QBImages::getDrawable (on));
    };

    {
        QBDrawableButton button;
        withImages (button, "dice_off", "dice_on");
        addStateRow (sheet, "dice, defaults", button, 50, 50, lookAndFeel);
    }
    {
        QBDrawableButton button;
        withImages (button, "fav_off", "fav_on");
        button.drawOutline = true;
        button.hoverHighlight = true;
        button.imageInsetPercent = 28;
        addStateRow (sheet, "favourite, outline, hover", button, 50, 50, lookAndFeel);
    }
    {
        QBDrawableButton button;
        withImages (button, "dice_off", "dice_on");
        button.drawSquareCircle = true;
        button.imageInsetPercent = 32;
        addStateRow (sheet, "dice on the square circle", button, 50, 50, lookAndFeel);
    }
    {
        QBDrawableButton button;
        withImages (button, "trash_off", "trash_on");
        button.text = "DELETE";
        button.textHeightPercent = 30.0f;
        button.textXOffsetPercent = 12;
        button.imageXOffsetPercent = -28;
        button.imageInsetPercent = 30;
        addStateRow (sheet, "icon with caption", button, 110, 36, lookAndFeel);
    }
    {
        QBDrawableButton button;
        withImages (button, "pointer_left_off", "pointer_left_on");
        button.imageXOffsetPercent = -30;
        // The toggled cell does not depend on this, since setState switches the toggle directly
        // and no click takes place.
        button.setClickingTogglesState (true);
        addStateRow (sheet, "wide, image moved left", button, 100, 36, lookAndFeel);
    }

    return sheet.render();
}

juce::Image plainButtons()
{
    QBDefaultLAF pageLook;
    QBPlainButtonLAF popupLook;
    popupLook.backgroundOnColour = popupLook.backgroundOffColour = juce::Colours::transparentBlack;
    popupLook.textOffColour = juce::Colours::white;

    QBPlainButtonLAF colourLook;
    colourLook.backgroundOnColour = QBUI::defaultLayerColours[0];
    colourLook.backgroundOffColour = QBUI::themeDarkColour;

    SnapshotSheet sheet (buttonStates, 180, 50);

    // A null look stands for an untouched QBPlainButtonLAF, which the loop body makes itself. Only
    // the first entry spells out the tuple's type; the others are converted to it.
    for (auto [title, look, text] : { std::tuple<const char*, QBPlainButtonLAF*, const char*> { "popup buttons", &popupLook, "Cancel" },
                                      { "defaults", nullptr, "Apply" },
                                      { "coloured", &colourLook, "Layer 1" } })
    {
        // Declared before the button, so that it is destroyed after it.
        QBPlainButtonLAF defaults;
        juce::TextButton button (text);
        // A look set on the button itself wins over the one it would inherit, so pageLook, handed
        // to addStateRow below, reaches only the page around it.
        button.setLookAndFeel (look != nullptr ? look : &defaults);
        addStateRow (sheet, title, button, 160, 30, pageLook, QBUI::themeRaisedColour);
        button.setLookAndFeel (nullptr);
    }

    return sheet.render();
}

//==============================================================================
/** A box whose menu counts as open without a menu window. */
struct OpenableBox : juce::ComboBox
{
    // Does nothing, so that no menu window appears. The base class marks the menu as active before
    // it calls this, and only hiding the popup clears that mark, so the box goes on being drawn as
    // open.
    void showPopup() override {}

    void open()
    {
        const auto centre = getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        // A made-up left click, since juce::ComboBox offers no direct way to set the mark. The box
        // has to be enabled and the button must not be the popup-menu one, or the base class
        // ignores the press. The position does not matter: comboBoxes calls this before the box
        // has a size, when the centre is simply (0, 0).
        mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys::leftButtonModifier, 1.0f,
                     0.0f, 0.0f, 0.0f, 0.0f, this, this, now, centre, now, 1, false });
    }
};

juce::Image comboBoxes()
{
    const auto images = QBImages::getOrCreate();
    QBComboBoxLAF lookAndFeel;
    QBComboBoxLAF titled;
    titled.titleText = "R";
    titled.titleXPercent = 8.0f;
    titled.labelXOffsetPercent = 8.0f;
    titled.textHeightPercent = 33.0f;

    SnapshotSheet sheet ({ "closed", "open", "disabled", "arrow always on" }, 220, 56);

    for (auto [title, look] : { std::pair<const char*, QBComboBoxLAF*> { "defaults", &lookAndFeel }, { "with a title", &titled } })
    {
        sheet.addRow (title);

        // The index follows the column titles: 0 closed, 1 open, 2 disabled, 3 arrow always on.
        // Each column gets a new box, so an open mark never reaches the next one.
        for (int state = 0; state < 4; ++state)
        {
            OpenableBox box;
            box.addItemList (QBUI::rateDivisionNames, 1);
            // Ids count from 1, as given to addItemList, so this picks the third entry. Id 0 would
            // mean no selection.
            box.setSelectedId (3, juce::dontSendNotification);
            box.setEnabled (state != 2);
            look->arrowAlwaysOn = state == 3;

            if (state == 1)
                box.open();

            sheet.addCell (SnapshotSheet::renderInPage (box, 200, 36, *look, QBUI::themeDeepColour));
            // The look is shared by the row's four boxes, so the flag is put back once the picture
            // is taken.
            look->arrowAlwaysOn = false;
        }
    }

    sheet.addRow ("small (90 x 22), arrow moved in");
    OpenableBox small;
    QBComboBoxLAF smallLook;
    smallLook.arrowXPercent = 76.0f;     // as a page moves it in a short box
    small.addItemList (QBUI::rootNoteNames, 1);
    small.setSelectedId (2, juce::dontSendNotification);
    // smallLook is destroyed before the box, which is harmless because only the page inside
    // renderInPage ever refers to it, and that page lets go of it before returning.
    sheet.addCell (SnapshotSheet::renderInPage (small, 90, 22, smallLook, QBUI::themeDeepColour));
    return sheet.render();
}

/** A menu drawn row by row through a look, as the menu window measures and draws it: as wide as
    its widest row, and never narrower than `minimumWidth` (the box it opens from). */
juce::Image drawMenu (QBComboBoxLAF& look, const juce::String& header, int minimumWidth)
{
    struct Row { juce::String text; bool separator, active, highlighted, ticked; };

    const std::vector<Row> rows {
        { "Empty", false, true, false, false }, { "Sine", false, true, false, true }, { "Triangle", false, true, true, false },
        { {}, true, true, false, false },        { "Square", false, true, false, false }, { "Unavailable", false, false, false, false },
        { "A rather long entry name that needs squeezing", false, true, false, false },
    };

    // The menu window starts each row at 80 wide, lets the look measure it, and gives headers
    // half as much height again and a quarter as much width.
    constexpr int frameworkStartWidth = 80, border = 2;
    // Everything is measured before anything is drawn, because the image needs its final size
    // first. The total starts with the border above and below the rows; without a header,
    // headerHeight stays 0 and adds nothing.
    int width = minimumWidth, total = 2 * border, headerHeight = 0;

    if (header.isNotEmpty())
    {
        int headerWidth = frameworkStartWidth;
        // The look may overwrite the width it is given or leave it at the starting 80. The -1
        // tells it that no standard row height is asked for, whereas the rows below ask for 20.
        look.getIdealPopupMenuItemSize (header, false, -1, headerWidth, headerHeight);
        // If the look answers 100 x 22, the header becomes 125 x 33. The divisions drop fractions,
        // so a height of 25 gives 25 + 12 = 37.
        headerHeight += headerHeight / 2;
        width = juce::jmax (width, headerWidth + headerWidth / 4);
        total += headerHeight;
    }

    std::vector<int> heights;

    for (const auto& row : rows)
    {
        int w = frameworkStartWidth, h = 0;
        look.getIdealPopupMenuItemSize (row.text, row.separator, 20, w, h);
        // Kept for the drawing pass, since a separator or a row in another font may be given a
        // different height from its neighbours.
        heights.push_back (h);
        width = juce::jmax (width, w);
        total += h;
    }

    // Starts out transparent, so wherever the look leaves the background unpainted the sheet's own
    // colour shows through.
    juce::Image image (juce::Image::ARGB, width, total, true);
    juce::Graphics g (image);
    look.drawPopupMenuBackground (g, width, total);
    int y = border;

    if (header.isNotEmpty())
    {
        look.drawPopupMenuSectionHeader (g, { 0, y, width, headerHeight }, header);
        y += headerHeight;
    }

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        // The arguments after the ticked flag say that the row has no submenu, no shortcut text,
        // no icon and no text colour of its own.
        look.drawPopupMenuItem (g, { 0, y, width, heights[i] }, row.separator, row.active, row.highlighted, row.ticked,
                                false, row.text, {}, nullptr, nullptr);
        y += heights[i];
    }

    return image;
}

juce::Image menus()
{
    const auto images = QBImages::getOrCreate();
    QBComboBoxLAF boxLook;
    // Goes through the same drawMenu as the box's look, which works because a QBDefaultLAF can be
    // passed as a QBComboBoxLAF.
    QBDefaultLAF defaultLook;
    // The box's menu is at least as wide as its box; the default one only as wide as its rows.
    const auto boxMenu = drawMenu (boxLook, "SHAPE", 240);
    const auto defaultMenu = drawMenu (defaultLook, {}, 0);
    constexpr int cellMargin = 20;
    // Both menus size themselves, so the cell takes the larger width and the larger height, plus
    // 10 on every side. The arrows' picture, 240 wide, fits as well, because the box's menu is
    // never narrower than that.
    SnapshotSheet sheet ({ "choice box menu", "default menu", "scroll arrows" },
                         juce::jmax (boxMenu.getWidth(), defaultMenu.getWidth()) + cellMargin,
                         juce::jmax (boxMenu.getHeight(), defaultMenu.getHeight()) + cellMargin);

    sheet.addRow ("menus: an \"Empty\" row, a ticked row, a highlighted row, a separator, an inactive row, a long row");
    sheet.addCell (boxMenu);
    sheet.addCell (defaultMenu);

    juce::Image arrows (juce::Image::ARGB, 240, 80, true);
    {
        juce::Graphics g (arrows);
        boxLook.drawPopupMenuBackground (g, 240, 80);
        boxLook.drawPopupMenuUpDownArrow (g, 240, 40, true);
        // Moves the origin to the lower half, since the look draws an arrow from y = 0 of whatever
        // area it is given. The up arrow fills rows 0 to 39, the down arrow 40 to 79.
        g.setOrigin (0, 40);
        boxLook.drawPopupMenuUpDownArrow (g, 240, 40, false);
    }
    sheet.addCell (arrows);
    return sheet.render();
}

//==============================================================================
juce::Image defaultLook()
{
    const auto images = QBImages::getOrCreate();
    QBDefaultLAF look;
    // Three columns, as many as the fullest rows below use. The height of 120 is enough for the
    // tallest picture, the vertical scroll bar with its margins: 100 + 16 = 116.
    SnapshotSheet sheet ({ "", "", "" }, 300, 120);

    sheet.addRow ("text buttons: normal, held, toggled");
    for (auto state : { "normal", "held", "toggled" })
    {
        juce::TextButton button ("LIBRARY");
        setState (button, state);
        sheet.addCell (SnapshotSheet::renderInPage (button, 160, 40, look, QBUI::themeDeepColour));
    }

    sheet.addRow ("text editor, progress bar");
    {
        juce::TextEditor editor;
        editor.setText ("My preset name");
        sheet.addCell (SnapshotSheet::renderInPage (editor, 220, 32, look, QBUI::themeDeepColour));

        // The bar keeps a reference to this variable rather than a copy, so it is declared first
        // and has to outlive the bar.
        double progress = 0.6;
        juce::ProgressBar bar (progress);
        bar.setPercentageDisplay (false);
        sheet.addCell (SnapshotSheet::renderInPage (bar, 220, 6, look, QBUI::themeRaisedColour), "60 %");
    }

    sheet.addRow ("scroll bars: vertical, horizontal");
    for (auto vertical : { true, false })
    {
        juce::ScrollBar bar (vertical);
        bar.setRangeLimits (0.0, 100.0);
        // The second number is a length, not an end: the thumb covers 20 to 50 of the 0 to 100
        // range. The limits are set first because the current range is kept within them.
        bar.setCurrentRange (20.0, 30.0);
        sheet.addCell (SnapshotSheet::renderInPage (bar, vertical ? 16 : 220, vertical ? 100 : 16, look, QBUI::themeDeepColour));
    }

    sheet.addRow ("tooltip, corner resizer, call-out box");
    {
        const juce::String tip ("Saves the current sounds as a new preset in the user folder");
        // The position and the screen area are only there to satisfy the call. Just the width and
        // height are used, so the tooltip is drawn from the image's own corner.
        const auto bounds = look.getTooltipBounds (tip, { 900, 700 }, { 0, 0, 1024, 768 });
        juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        juce::Graphics g (image);
        look.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
        sheet.addCell (image);
    }
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        g.fillAll (QBUI::themeDarkColour);
        look.drawCornerResizer (g, 40, 40, false, false);
        sheet.addCell (image);
    }
    {
        juce::Image image (juce::Image::ARGB, 200, 100, true);
        juce::Graphics g (image);
        juce::Path outline;
        // The body spans 10 to 190 across and 20 to 90 down. The arrow's tip, at (100, 4), lies 16
        // above the top edge, so the arrow points up from the middle.
        outline.addBubble ({ 10.0f, 20.0f, 180.0f, 70.0f }, { 0.0f, 0.0f, 200.0f, 100.0f }, { 100.0f, 4.0f }, 8.0f, 14.0f);
        juce::Image cache;
        juce::Component parent, content;
        parent.setSize (400, 300);
        content.setSize (100, 50);
        // Given a parent, the box becomes its child instead of opening a desktop window. Parent
        // and content are declared before it, so both are still there when it is destroyed.
        juce::CallOutBox box (content, { 100, 0, 1, 1 }, &parent);
        look.drawCallOutBoxBackground (box, g, outline, cache);
        sheet.addCell (image);
    }

    sheet.addRow ("window title bars of an inactive window");
    {
        // The last argument keeps the window off the desktop, so it needs no display and is never
        // the active one.
        juce::DocumentWindow window ("Brindlex", juce::Colours::black, juce::DocumentWindow::allButtons, false);
        juce::Image image (juce::Image::ARGB, 300, 28, true);
        juce::Graphics g (image);
        // The title has 180 pixels from x = 60, which leaves 60 free on either side of the 300.
        // The second picture starts it at 10 and asks for text on the left.
        look.drawDocumentWindowTitleBar (window, g, 300, 28, 60, 180, nullptr, false);
        sheet.addCell (image, "centred");
        juce::Image left (juce::Image::ARGB, 300, 28, true);
        juce::Graphics g2 (left);
        look.drawDocumentWindowTitleBar (window, g2, 300, 28, 10, 180, nullptr, true);
        sheet.addCell (left, "on the left");
    }

    return sheet.render();
}

//==============================================================================
/** A stepper slider as a page sets one up: a value box dragged up and down, on its own look,
    configured before the slider takes it (the look shapes the value box it creates). */
struct StepperBox
{
    StepperBox (double minimum, double maximum, double value, const std::function<void (QBStepperSliderLAF&)>& configure)
    {
        // Has to come before setLookAndFeel, which makes the slider build its value box from the
        // look. Properties set later could miss that box.
        configure (look);
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        slider.setLookAndFeel (&look);
        // The range goes before the value, which is clamped to it: under a slider's default range
        // of 0 to 10, a value of 64 would end up as 10. The step of 1 keeps values whole.
        slider.setRange (minimum, maximum, 1.0);
        slider.setValue (value, juce::dontSendNotification);
    }

    // Detaches the look while both members still exist.
    ~StepperBox()   { slider.setLookAndFeel (nullptr); }

    // Declared before the slider, so it is built first and destroyed last.
    QBStepperSliderLAF look;
    juce::Slider slider { juce::Slider::LinearBarVertical, juce::Slider::TextBoxLeft };
};

juce::Image valueBoxes()
{
    const auto images = QBImages::getOrCreate();
    QBDefaultLAF pageLook;
    SnapshotSheet sheet ({ "", "", "" }, 260, 60);

    sheet.addRow ("titled boxes");
    for (auto [title, value, suffix] : { std::tuple<const char*, double, const char*> { "READ THREADS", 2.0, "" },
                                         { "BUFFER", 64.0, " KB" }, { "FONT SIZE", 100.0, " %" } })
    {
        QBBoxSliderWithTitle box (title);
        box.slider.setTextValueSuffix (suffix);
        box.slider.setValue (value, juce::dontSendNotification);
        sheet.addCell (SnapshotSheet::renderInPage (box, 240, 36, pageLook, QBUI::themeBoxColour));
    }

    sheet.addRow ("stepper sliders: text only, body, body and marker");
    for (int style = 0; style < 3; ++style)
    {
        // Style 0 is bare text and style 1 adds the body, both showing 7 in a box 90 wide. Style 2
        // adds the marker and shows 0 in a 44 x 44 square.
        StepperBox box (-24.0, 24.0, style == 2 ? 0.0 : 7.0, [style] (QBStepperSliderLAF& look)
        {
            look.drawBody = style >= 1;
            look.drawSquareCircle = style == 2;
            look.bodyCornerPercent = 20.0f;
        });
        sheet.addCell (SnapshotSheet::renderInPage (box.slider, style == 2 ? 44 : 90, 44, pageLook, QBUI::themeDeepColour));
    }

    sheet.addRow ("stepper with unit; while typing (with its editor background)");
    {
        StepperBox box (20.0, 20000.0, 440.0, [] (QBStepperSliderLAF& look)
        {
            look.drawUnit = true;
            look.drawBody = true;
            look.textJustification = juce::Justification::centredLeft;
        });
        sheet.addCell (SnapshotSheet::renderInPage (box.slider, 120, 36, pageLook, QBUI::themeDeepColour));
    }
    {
        StepperBox box (0.0, 127.0, 64.0, [] (QBStepperSliderLAF& look)
        {
            look.drawEditorBackground = true;
            look.editorBackgroundColour = QBUI::themeRaisedColour;
            look.editorInsetPercent = 4.0f;
            look.editorCornerPercent = 20.0f;
        });
        // The editor is opened through `prepare`, once the box is in its page and has its size, so
        // that the text editor is laid out over the real value box. The margin of 8 is written out
        // only because `prepare` comes after it.
        sheet.addCell (SnapshotSheet::renderInPage (box.slider, 90, 36, pageLook, QBUI::themeDeepColour, 8,
                                                    [&] { box.slider.showTextBox(); }), "typing");
        // Closes the editor after the picture, while slider and look are both alive; true discards
        // the typed text, so the value stays 64.
        box.slider.hideTextBox (true);
    }

    return sheet.render();
}
} // namespace

// Each line runs before main and only stores the function; no widget is made until the tool asks
// for its picture. The variable's name is built from the line number, so every registration needs
// a line to itself. Their order here does not matter, since the registry sorts by name.
BRINDLEX_SNAPSHOT ("widgets/palette", palette);
BRINDLEX_SNAPSHOT ("widgets/text_buttons", textButtons);
BRINDLEX_SNAPSHOT ("widgets/drawable_buttons", drawableButtons);
BRINDLEX_SNAPSHOT ("widgets/plain_buttons", plainButtons);
BRINDLEX_SNAPSHOT ("widgets/combo_boxes", comboBoxes);
BRINDLEX_SNAPSHOT ("widgets/menus", menus);
BRINDLEX_SNAPSHOT ("widgets/default_look", defaultLook);
BRINDLEX_SNAPSHOT ("widgets/value_boxes", valueBoxes);
