// Sheets of the pickers and controls: the five-way selector in its choices and mid-slide, the
// titled bar slider with its modulation dot, and the scroll and range bar.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBPentaSelector.h"
#include "editor/framework/QBScrollAndRangeBar.h"
#include "editor/framework/QBSliderComponent.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/layers/QBHorizontalSliderLAF.h"

#include <optional>

namespace
{
juce::Image pentaSelectors()
{
    // The result is not read again, but it is held until the sheet has been rendered.
    const auto images = QBImages::getOrCreate();
    QBDefaultLAF look;
    SnapshotSheet sheet ({ "-24", "-12", "0", "12", "24" }, 250, 50);

    const auto addRow = [&] (const juce::String& title, juce::Colour colour, int width, int height)
    {
        sheet.addRow (title);

        for (int index = 0; index < QBPentaSelector::numButtons; ++index)
        {
            // The second argument is the starting choice: 2 is the middle one, "0", while the
            // sliding row below starts from 0, "-24".
            QBPentaSelector selector (0, 2);
            selector.setHighlightColour (colour);
            sheet.addCell (SnapshotSheet::renderInPage (selector, width, height, look, QBUI::themeHighlightColour, 8, [&]
            {
                selector.setSelectedIndex (index);

                // The slide is driven by hand to its end, so the cell shows the resting position
                // without waiting for a real timer. The loop ends only because timerCallback()
                // finally clears isSliding().
                while (selector.isSliding())
                    selector.timerCallback();
            }));
        }
    };

    addRow ("default colour (220 x 30)", QBUI::themeRaisedColour, 220, 30);

    for (size_t layer = 0; layer < QBUI::defaultLayerColours.size(); ++layer)
        addRow ("layer " + juce::String ((int) layer + 1) + " (220 x 30)", QBUI::defaultLayerColours[layer], 220, 30);

    addRow ("small (101 x 20)", QBUI::defaultLayerColours[0], 101, 20);

    sheet.addRow ("sliding from -24 to 24: ticks 0, 3, 6, 9, 10");
    // Here the cells stand for tick counts rather than for the choices in the headings. Each
    // starts with a new selector, so the counts are not cumulative, and 0 shows the moment just
    // after the choice.
    for (int ticks : { 0, 3, 6, 9, 10 })
    {
        QBPentaSelector selector (0, 0);
        selector.setHighlightColour (QBUI::defaultLayerColours[1]);
        sheet.addCell (SnapshotSheet::renderInPage (selector, 220, 30, look, QBUI::themeHighlightColour, 8, [&]
        {
            selector.setSelectedIndex (4);

            for (int tick = 0; tick < ticks; ++tick)
                selector.timerCallback();
        }));
    }

    return sheet.render();
}

juce::Image sliderComponents()
{
    const auto images = QBImages::getOrCreate();
    QBDefaultLAF look;
    // The sliders receive a pointer to this look, so it is declared outside the rows and outlives
    // them all.
    QBHorizontalSliderLAF sliderLook;
    SnapshotSheet sheet ({ "0 %", "25 %", "75 %", "100 %" }, 260, 80);

    const auto addRow = [&] (const juce::String& title, int width, int height, std::optional<float> modulation, bool canDraw,
                             const juce::String& text = "VOLUME")
    {
        sheet.addRow (title);

        for (double value : { 0.0, 0.25, 0.75, 1.0 })
        {
            QBSliderComponent slider (text, &sliderLook);
            // The range is set before the value, so 0.25 means a quarter of the way and is not
            // measured against the slider's earlier range.
            slider.slider.setRange (0.0, 1.0);
            slider.slider.setColour (juce::Slider::thumbColourId, QBUI::defaultLayerColours[0]);
            slider.setValue (value);
            slider.setCanDrawModulation (canDraw);

            // Without a value the setter is not called at all, so "no modulation" shows the
            // untouched slider, which is a different case from a modulation of 0.
            if (modulation)
                slider.setModulationValue (*modulation);

            sheet.addCell (SnapshotSheet::renderInPage (slider, width, height, look, QBUI::themeDeepColour));
        }
    };

    addRow ("no modulation (240 x 60)", 240, 60, std::nullopt, true);
    addRow ("modulation -1", 240, 60, -1.0f, true);
    addRow ("modulation 0", 240, 60, 0.0f, true);
    addRow ("modulation 1", 240, 60, 1.0f, true);
    // Only the drawing flag differs from the "modulation 0" row, so any difference between the two
    // comes from it.
    addRow ("modulation 0, drawing off", 240, 60, 0.0f, false);
    addRow ("long title (160 x 50)", 160, 50, 0.5f, true, "A VERY LONG VOLUME TITLE");
    return sheet.render();
}

juce::Image rangeBars()
{
    QBDefaultLAF look;
    SnapshotSheet sheet ({ "300 x 20", "300 x 40", "120 x 20" }, 320, 60);

    // The first tuple names its type so that the list can be deduced. The narrow case tests the
    // smallest handle: 2 % of the width is 6 pixels at 300 but only 2.4 at 120.
    for (auto [title, start, end] : { std::tuple<const char*, float, float> { "whole (0, 1)", 0.0f, 1.0f },
                                      { "(0.2, 0.6)", 0.2f, 0.6f },
                                      { "narrow (0.5, 0.52)", 0.5f, 0.52f },
                                      { "at the right end (0.7, 1)", 0.7f, 1.0f } })
    {
        sheet.addRow (title);

        for (auto [width, height] : { std::pair { 300, 20 }, std::pair { 300, 40 }, std::pair { 120, 20 } })
        {
            // Each cell gets a new bar, so a range set for one size cannot affect the next.
            QBScrollAndRangeBar bar;
            bar.setRange (start, end, false);
            sheet.addCell (SnapshotSheet::renderInPage (bar, width, height, look, QBUI::themeDeepColour));
        }
    }

    return sheet.render();
}
} // namespace

BRINDLEX_SNAPSHOT ("widgets/penta_selector", pentaSelectors);
BRINDLEX_SNAPSHOT ("widgets/slider_component", sliderComponents);
BRINDLEX_SNAPSHOT ("widgets/range_bar", rangeBars);
