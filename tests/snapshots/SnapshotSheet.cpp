/*
 * Collects pictures row by row, paints them as one labelled grid, and takes pictures of single
 * components to put into it. A caller opens a row with addRow, fills it with addCell, for instance
 * with pictures from renderInPage, and calls render last. The sheet's size is worked out only
 * then, from the stored rows, so rows may differ in length.
 */
#include "SnapshotSheet.h"

#include "editor/framework/QBFonts.h"
#include "editor/framework/QBUIConstants.h"

namespace
{
constexpr int rowTitleWidth = 170, headerHeight = 30, captionHeight = 16, gap = 6;
} // namespace

const std::array<juce::Point<int>, 2> SnapshotSheet::editorSizes { juce::Point<int> { 1024, 768 }, juce::Point<int> { 1266, 950 } };

juce::String SnapshotSheet::describe (juce::Point<int> size)
{
    return juce::String (size.x) + " x " + juce::String (size.y);
}

SnapshotSheet::SnapshotSheet (juce::StringArray columnTitles, int width, int height)
    : columns (std::move (columnTitles)), cellWidth (width), cellHeight (height)
{
}

void SnapshotSheet::addRow (const juce::String& title)
{
    rows.push_back ({ title, {} });
}

void SnapshotSheet::addCell (const juce::Image& picture, const juce::String& caption)
{
    // addRow has to come first: back() needs an existing row.
    jassert (! rows.empty());
    rows.back().cells.push_back ({ picture, caption });
}

juce::Image SnapshotSheet::render() const
{
    // A row may hold more cells than there are titles; the sheet widens to fit it and the extra
    // columns stay untitled.
    size_t widest = (size_t) columns.size();

    for (const auto& row : rows)
        widest = std::max (widest, row.cells.size());

    const auto rowHeight = cellHeight + captionHeight + gap;
    // One row of two 200 x 48 cells gives 170 + 2 * 206 + 6 = 588 wide and 30 + 70 + 6 = 106 high.
    juce::Image sheet (juce::Image::RGB, rowTitleWidth + (int) widest * (cellWidth + gap) + gap,
                       headerHeight + (int) rows.size() * rowHeight + gap, true);
    juce::Graphics g (sheet);
    g.fillAll (QBUI::themeBackgroundColour);

    g.setColour (juce::Colours::white);
    g.setFont (QBFonts::getSemiBoldFont (13.0f, 0.1f));

    for (int c = 0; c < columns.size(); ++c)
        g.drawText (columns[c], rowTitleWidth + c * (cellWidth + gap), 0, cellWidth, headerHeight, juce::Justification::centred);

    for (size_t r = 0; r < rows.size(); ++r)
    {
        const auto y = headerHeight + (int) r * rowHeight;
        g.setColour (QBUI::themeTextColour);
        g.setFont (QBFonts::getMediumFont (12.0f, 0.05f));
        g.drawFittedText (rows[r].title, 8, y, rowTitleWidth - 16, cellHeight, juce::Justification::centredLeft, 3);

        for (size_t c = 0; c < rows[r].cells.size(); ++c)
        {
            const auto& cell = rows[r].cells[c];
            const juce::Rectangle<int> area (rowTitleWidth + (int) c * (cellWidth + gap), y, cellWidth, cellHeight);
            // Pictures keep their own size, so one larger than the cell spills evenly over its
            // edges.
            g.drawImageAt (cell.picture, area.getCentreX() - cell.picture.getWidth() / 2,
                           area.getCentreY() - cell.picture.getHeight() / 2);

            if (cell.caption.isNotEmpty())
            {
                g.setColour (QBUI::themeTextColour.withAlpha (0.8f));
                g.setFont (QBFonts::getRegularFont (10.5f, 0.0f));
                // The strip below the cell is part of rowHeight, so rows without captions are
                // spaced alike.
                g.drawText (cell.caption, area.getX(), area.getBottom(), cellWidth, captionHeight, juce::Justification::centred);
            }
        }
    }

    return sheet;
}

juce::Image SnapshotSheet::renderInPage (juce::Component& component, int width, int height, juce::LookAndFeel& lookAndFeel,
                                         juce::Colour background, int margin, const std::function<void()>& prepare)
{
    struct Page : juce::Component
    {
        juce::Colour colour;
        void paint (juce::Graphics& g) override    { g.fillAll (colour); }
    };

    Page page;
    page.colour = background;
    page.setLookAndFeel (&lookAndFeel);
    page.setOpaque (true);
    page.setSize (width + 2 * margin, height + 2 * margin);
    page.addAndMakeVisible (component);
    component.setBounds (margin, margin, width, height);

    // Runs before the snapshot, while the component has its final bounds and inherits the page's
    // look.
    if (prepare)
        prepare();

    const auto picture = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
    // The component belongs to the caller, who may put it into another page for the next cell.
    page.removeChildComponent (&component);
    page.setLookAndFeel (nullptr);
    return picture;
}
