/*
 * Lays out and paints the tag overlay and turns presses on its buttons into tag values.
 * showSingle() and showMultiple() set the mode and the callback first, then call setTags(),
 * because the toggle states, the layout and the painting all depend on the mode. After that a
 * press goes through toggleGenre() or chooseCategory(), which keep `tags` and the buttons' toggle
 * states in step. Multiple choice reports from the press, single choice from the release through
 * reportAndClose(). resized() computes the areas that paintButton() later fills behind the
 * buttons.
 */
#include "editor/framework/QBTagSelectorPanel.h"

#include "core/QBChoiceLists.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"

namespace
{
const juce::Colour genreOnFill { 0xff195549 }, genreOnText { 0xff4df69b };
const juce::Colour categoryOnFill { 0xff56333a }, categoryOnText { 0xfff64c70 };

// Proportions of the panel: percentages of its height H or width W.
constexpr float rowHeightPercent = 5.3f;
constexpr float boxWidthPercent = 82.0f;
constexpr float singleBoxRows = 14.5f, multipleBoxRows = 11.5f;
constexpr float boxDropPercent = 4.0f;          // the box sits this much below the centre
constexpr float marginPercent = 0.6f;           // the grids' margin, and their corner size
constexpr float cellWidthPercent = 14.0f;       // of the box width
constexpr float categoryRows = 2.2f;            // the category area's height in rows
constexpr float boxCornerPercent = 0.7f;
constexpr float titleHeightPercent = 1.3f;
constexpr float closeInsetPercent = 2.1f;
constexpr int closeWidthPercent = 120;          // of the row height
constexpr float textKerning = 0.1f;

constexpr int categoryColumns = QBTagSelectorPanel::numColumns;

/** A tag button as both grids show it. */
std::unique_ptr<QBTextButton> makeTagButton (const juce::String& text, juce::Colour onFill, juce::Colour onText)
{
    auto button = std::make_unique<QBTextButton> (QBUI::themeDeepColour);
    button->setButtonText (text);
    button->marginXPercent = 4.0f;
    button->marginYPercent = 5.0f;
    button->fillColour = juce::Colours::transparentBlack;
    button->fillOnColour = onFill;
    button->textColour = QBUI::themeTextColour;
    button->textOnColour = onText;
    button->textHeightPercent = 29.0f;
    // The panel switches the toggle state itself on the press, so the colours should follow that
    // state alone and not the held mouse button.
    button->disablePressedLook = true;
    return button;
}

/** Cells of one size in rows of `columns`, the grid centred in `area`: cell `position`. */
juce::Rectangle<int> cellOf (juce::Rectangle<int> area, int columns, int rows, int cellWidth, int cellHeight, int position)
{
    // The grid keeps its full size even when the area is smaller, and then sticks out evenly on
    // both sides. With 7 columns, position 9 is column 2 of row 1, both counted from 0.
    const auto grid = area.withSizeKeepingCentre (columns * cellWidth, rows * cellHeight);
    return { grid.getX() + (position % columns) * cellWidth, grid.getY() + (position / columns) * cellHeight, cellWidth, cellHeight };
}
} // namespace

QBTagSelectorPanel::QBTagSelectorPanel()
    : juce::Button ({}),
      shadow (juce::Colours::black.withAlpha ((juce::uint8) 64), 18, {})
{
    for (int g = 0; g < QBChoiceLists::numGenres; ++g)
    {
        auto button = makeTagButton (QBChoiceLists::genreNames[g], genreOnFill, genreOnText);
        // The index is also the tag value, since genre 0 is "-". The press changes the choice; the
        // release below reports it, and only in single choice, because toggleGenre() has already
        // reported a change in multiple choice.
        button->onMouseDown = [this, g] (const juce::MouseEvent&) { toggleGenre (g); };
        button->onMouseUp = [this, g] (const juce::MouseEvent&)
        {
            if (singleChoice)
                reportAndClose ((juce::uint8) g);
        };
        addAndMakeVisible (*button);
        // The order of this list matters: buttonFor() uses a genre's tag value as its index here.
        genreButtons.push_back (std::move (button));
    }

    for (int c = 0; c < QBChoiceLists::numSoundCategories; ++c)
    {
        auto button = makeTagButton (QBChoiceLists::soundCategoryNames[c], categoryOnFill, categoryOnText);
        button->onMouseDown = [this, c] (const juce::MouseEvent&) { chooseCategory (c); };
        button->onMouseUp = [this, c] (const juce::MouseEvent&)
        {
            if (singleChoice)
                reportAndClose ((juce::uint8) (QBChoiceLists::categoryTagOffset + c));
        };
        addAndMakeVisible (*button);
        categoryButtons.push_back (std::move (button));
    }

    setAlwaysOnTop (true);
}

QBTagSelectorPanel::~QBTagSelectorPanel() = default;

//==============================================================================
void QBTagSelectorPanel::showSingle (juce::uint8 value, std::function<void (juce::uint8)> onChosen)
{
    singleChoice = true;
    onTagChosen = std::move (onChosen);
    // Brings back what an earlier showMultiple() has hidden, as the same buttons serve both modes.
    genreButtons.front()->setVisible (true);

    for (auto& button : categoryButtons)
        button->setVisible (true);

    setTags (value, 0, 0);
}

void QBTagSelectorPanel::showMultiple (const Tags& current, std::function<void (const Tags&)> onChanged)
{
    singleChoice = false;
    onTagsChanged = std::move (onChanged);

    // "-" and the categories are no genres to choose among.
    genreButtons.front()->setVisible (false);

    for (auto& button : categoryButtons)
        button->setVisible (false);

    // Each opening starts replacing at the first slot again, whatever the last one left behind.
    nextSlot = 0;
    setTags (current[0], current[1], current[2]);
}

QBTextButton* QBTagSelectorPanel::buttonFor (juce::uint8 value)
{
    // Values below the offset index the genres, the others the categories. With an offset of 128
    // and 68 genres, 100 gives null and 130 gives category 2.
    if (value < QBChoiceLists::categoryTagOffset)
        return value < genreButtons.size() ? genreButtons[value].get() : nullptr;

    const auto category = (size_t) (value - QBChoiceLists::categoryTagOffset);
    return category < categoryButtons.size() ? categoryButtons[category].get() : nullptr;
}

void QBTagSelectorPanel::setToggled (juce::uint8 value, bool on)
{
    if (auto* button = buttonFor (value))
        button->setToggleState (on, juce::dontSendNotification);
}

void QBTagSelectorPanel::setTags (juce::uint8 first, juce::uint8 second, juce::uint8 third)
{
    // Every button goes off, not only the three tags': a genre chosen over an empty slot in
    // multiple choice leaves the hidden "-" on, which single choice would then show.
    for (auto* list : { &genreButtons, &categoryButtons })
        for (auto& button : *list)
            button->setToggleState (false, juce::dontSendNotification);

    tags = { first, second, third };
    const auto shown = singleChoice ? 1 : 3;

    for (int slot = 0; slot < shown; ++slot)
        setToggled (tags[(size_t) slot], true);

    // Called directly because the mode may have changed while the panel's size has not, in which
    // case JUCE would not call it.
    resized();
    setVisible (true);
}

void QBTagSelectorPanel::toggleGenre (int index)
{
    const auto genre = (juce::uint8) index;

    if (singleChoice)
    {
        // The mouse-up reports the choice; the press only moves it.
        setToggled (tags[0], false);
        // The old button went off before the new one goes on, so pressing the tag already chosen
        // leaves it on; the other order would turn it off.
        tags[0] = genre;
        setToggled (genre, true);
        return;
    }

    // Slots keep their places and are not closed up: from { 3, 0, 9 }, pressing 3 gives { 0, 0, 9
    // }, and pressing 12 then gives { 12, 0, 9 }. Genre 0 would match an empty slot here, which is
    // why its button is hidden in this mode.
    if (const auto chosen = std::find (tags.begin(), tags.end(), genre); chosen != tags.end())
    {
        *chosen = 0;
        setToggled (genre, false);
    }
    else if (const auto empty = std::find (tags.begin(), tags.end(), (juce::uint8) 0); empty != tags.end())
    {
        *empty = genre;
        setToggled (genre, true);
    }
    else
    {
        // All three taken: the slots are replaced in turn.
        setToggled (tags[(size_t) nextSlot], false);
        // With { 3, 5, 9 } and nextSlot 0, pressing 12 gives { 12, 5, 9 } and pressing 20 then
        // gives { 12, 20, 9 }. nextSlot moves only on such a replacement, not when a genre is
        // switched off or fills an empty slot.
        tags[(size_t) nextSlot] = genre;
        setToggled (genre, true);
        nextSlot = (nextSlot + 1) % (int) tags.size();
    }

    // The callback gets a reference to the panel's own array, so it must copy the tags if it needs
    // them later.
    if (onTagsChanged)
        onTagsChanged (tags);
}

void QBTagSelectorPanel::chooseCategory (int index)
{
    if (! singleChoice)
        return;

    setToggled (tags[0], false);
    tags[0] = (juce::uint8) (QBChoiceLists::categoryTagOffset + index);
    setToggled (tags[0], true);
}

void QBTagSelectorPanel::reportAndClose (juce::uint8 value)
{
    // The callback may open the panel again; it closes first, as it was asked to.
    const auto callback = onTagChosen;
    // The copy taken above lets the callback call showSingle(), which assigns onTagChosen, without
    // replacing the function that is running. Hiding the panel after the callback would close one
    // it had just reopened.
    setVisible (false);

    if (callback)
        callback (value);
}

void QBTagSelectorPanel::clicked()
{
    // Reached by a click on the panel itself, the drawn cross included. Changes made in multiple
    // choice have already been reported and stay.
    setVisible (false);
}

//==============================================================================
void QBTagSelectorPanel::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto w = (float) width, h = (float) height;

    // Everything below builds on this whole-pixel row. A panel of 1000 x 600 gives a row of 32
    // and, in single choice, a box of 820 x 464 at (90, 92).
    rowHeight = juce::roundToInt (h * rowHeightPercent / 100.0f);

    const auto boxWidth = (int) (w * boxWidthPercent / 100.0f);
    const auto boxHeight = juce::roundToInt ((float) rowHeight * (singleChoice ? singleBoxRows : multipleBoxRows));
    boxArea = { (width - boxWidth) / 2, (height - boxHeight) / 2 + (int) (h * boxDropPercent / 100.0f), boxWidth, boxHeight };

    const auto margin = (int) (h * marginPercent / 100.0f);
    genreArea = { boxArea.getX() + margin, boxArea.getY() + rowHeight, juce::jmax (boxArea.getWidth() - 2 * margin, 0),
                  juce::jmax (juce::jmax (boxArea.getHeight() - margin, 0) - rowHeight, 0) };

    const auto cellWidth = (int) ((float) boxArea.getWidth() * cellWidthPercent / 100.0f);
    // Cleared first, so that multiple choice leaves no areas behind from an earlier single choice.
    categoryArea = categoryTitleArea = {};

    // Must come before the genres: it cuts the category strip and its title off the bottom of
    // genreArea, and the genres are centred in what is left. In the example above the height drops
    // from 429 to 327, enough for 10 rows of 32.
    if (singleChoice)
        layOutCategories (genreArea, cellWidth);

    layOutGenres (genreArea, cellWidth);
}

void QBTagSelectorPanel::layOutCategories (juce::Rectangle<int>& remaining, int cellWidth)
{
    categoryArea = remaining.removeFromBottom (juce::jmin (remaining.getHeight(), juce::roundToInt ((float) rowHeight * categoryRows)));
    // Rounds up, so a part-filled last row counts: 13 categories in 7 columns give 19 / 7 = 2
    // rows.
    const auto rows = ((int) categoryButtons.size() + categoryColumns - 1) / categoryColumns;

    for (size_t c = 0; c < categoryButtons.size(); ++c)
        categoryButtons[c]->setBounds (cellOf (categoryArea, categoryColumns, rows, cellWidth, rowHeight, (int) c));

    categoryTitleArea = remaining.removeFromBottom (juce::jmin (rowHeight, remaining.getHeight()));
}

void QBTagSelectorPanel::layOutGenres (juce::Rectangle<int> area, int cellWidth)
{
    // In multiple choice the hidden "-" keeps its old place and the genres move up one.
    const size_t first = singleChoice ? 0 : 1;

    for (size_t g = first; g < genreButtons.size(); ++g)
        genreButtons[g]->setBounds (cellOf (area, numColumns, numGenreRows, cellWidth, rowHeight, (int) (g - first)));
}

//==============================================================================
void QBTagSelectorPanel::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto h = (float) getHeight();
    const auto box = boxArea.toFloat();
    const auto gridCorner = h * marginPercent / 100.0f;

    juce::Path outline;
    outline.addRoundedRectangle (box, juce::jmin (box.getWidth() * 0.5f, box.getHeight() * 0.5f, h * boxCornerPercent / 100.0f));
    shadow.drawForPath (g, outline);
    g.setColour (QBUI::themeDarkColour);
    g.fillPath (outline);

    g.setColour (juce::Colours::white);
    g.setFont (QBFonts::getSemiBoldFont (h * titleHeightPercent / 100.0f, textKerning));
    g.drawText (singleChoice ? "Genre" : "Select up to 3 genre tags", boxArea.withHeight (rowHeight), juce::Justification::centred, true);

    const auto inset = (int) (h * closeInsetPercent / 100.0f);
    const auto side = juce::jmin (boxArea.getWidth(), rowHeight * closeWidthPercent / 100);
    // The cross is only painted, with no component of its own, so `down` picks its picture for a
    // press anywhere on the panel outside the tag buttons. With rows of 32 and an inset of 12, the
    // side is 38 and the picture's area 14 x 8.
    const juce::Rectangle<int> closeArea (boxArea.getRight() - side + inset, boxArea.getY() + inset,
                                          juce::jmax (side - 2 * inset, 0), juce::jmax (rowHeight - 2 * inset, 0));

    if (auto* close = QBImages::getDrawable (down ? "close_down" : "close_panel"))
        close->drawWithin (g, closeArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    g.setColour (QBUI::themeDeepColour);

    if (singleChoice)
    {
        g.setColour (juce::Colours::white);
        g.drawText ("Category", categoryTitleArea.withX (categoryArea.getX()).withWidth (categoryArea.getWidth()),
                    juce::Justification::centred, true);
        // Set again because the title above needed white; the genre area below is filled with this
        // colour too.
        g.setColour (QBUI::themeDeepColour);
        g.fillRoundedRectangle (categoryArea.toFloat(), gridCorner);
    }

    g.fillRoundedRectangle (genreArea.toFloat(), gridCorner);
}
