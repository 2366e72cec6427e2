// Sheets of the library page's parts: its thin scroll bars.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBScrollBarLAF.h"

namespace
{
juce::Image scrollBars()
{
    // The library page's proportions: the bar in the right 35 % of the scroll bar.
    QBScrollBarLAF look;
    look.thumbWidthPercent = 35.0f;
    look.thumbOffsetPercent = 65.0f;

    constexpr int height = 240;
    const int widths[] { 20, 10, 2 };
    SnapshotSheet sheet ({ "20 px", "10 px", "2 px (nothing drawn)" }, 120, height + 20);

    for (auto [title, start, size] : { std::tuple<const char*, double, double> { "thumb at the top", 0.0, 100.0 },
                                       { "thumb in the middle", 400.0, 250.0 },
                                       { "thumb at the bottom", 900.0, 100.0 } })
    {
        sheet.addRow (juce::String (title) + " (" + juce::String (height) + " px high)");

        for (auto width : widths)
        {
            juce::ScrollBar bar (true);
            bar.setAutoHide (false);
            bar.setRangeLimits (0.0, 1000.0);
            bar.setCurrentRange (start, size);
            sheet.addCell (SnapshotSheet::renderInPage (bar, width, height, look, QBUI::themeDeepColour));
        }
    }

    return sheet.render();
}
} // namespace

BRINDLEX_SNAPSHOT ("library/scroll_bars", scrollBars);
