// The editor's chrome: the meters, the info panel's links, the main panel, the preset bar, the
// layers strip and the info overlay, drawn as the editor shows them.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBHyperlinkButton.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBMeter.h"
#include "editor/framework/QBMeterMaster.h"
#include "editor/framework/QBUIConstants.h"

namespace
{
// The six column headings are levels in dB, and every list of levels must keep their order and
// number, with -100 standing for silent. The gain reduction row does not follow the headings, so
// its title lists its values.
juce::Image meters()
{
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    QBDefaultLAF lookAndFeel;
    const juce::Colour page { 0xff373645 };

    SnapshotSheet sheet ({ "silent", "-60 dB", "-20 dB", "-3 dB", "0 dB", "+6 dB" }, 200, 60);
    sheet.addRow ("master meter, 118 x 16 as on a 1024 x 768 editor");

    for (const auto level : { -100.0f, -60.0f, -20.0f, -3.0f, 0.0f, 6.0f })
    {
        // A new meter for each cell, so that no level or peak from the cell before can show.
        QBMeterMaster meter (manager);
        // The second level stays 4 dB below the first: the 0 dB column gets 0 and -4, the silent
        // one -100 and -104.
        meter.showLevels (level, level - 4.0f);
        sheet.addCell (SnapshotSheet::renderInPage (meter, 118, 16, lookAndFeel, page));
    }

    sheet.addRow ("master meter, 3 x larger");

    for (const auto level : { -100.0f, -60.0f, -20.0f, -3.0f, 0.0f, 6.0f })
    {
        QBMeterMaster meter (manager);
        meter.showLevels (level, level - 4.0f);
        sheet.addCell (SnapshotSheet::renderInPage (meter, 177, 36, lookAndFeel, page));
    }

    sheet.addRow ("layer meter (layer 1 colour for unlit cells)");

    for (const auto level : { -100.0f, -60.0f, -20.0f, -3.0f, 0.0f, 6.0f })
    {
        // Index 0 ties the meter to the first layer; the false marks it as a level meter, against
        // the true of the gain reduction row.
        QBMeter meter (&manager, 0, false);
        meter.colour = QBUI::themeDarkColour;
        meter.setLevel (level);
        sheet.addCell (SnapshotSheet::renderInPage (meter, 180, 8, lookAndFeel, page));
    }

    sheet.addRow ("gain reduction 0, 0.1, 0.25, 0.5, 0.75, 1");

    for (const auto reduction : { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        // No layer belongs to this meter, hence -1. In this mode `setLevel` is given an amount
        // from 0 to 1 instead of decibels.
        QBMeter meter (&manager, -1, true);
        meter.colour = QBUI::defaultLayerColours[1];
        meter.setLevel (reduction);
        sheet.addCell (SnapshotSheet::renderInPage (meter, 180, 8, lookAndFeel, page));
    }

    sheet.addRow ("layer meter while another layer is soloed");
    // The solo goes to index 1 while the meters below watch index 0, so they are drawn as a layer
    // silenced by another's solo.
    manager.getLayer (1).setSolo (true, false);

    for (const auto level : { -100.0f, -60.0f, -20.0f, -3.0f, 0.0f, 6.0f })
    {
        QBMeter meter (&manager, 0, false);
        meter.setLevel (level);
        sheet.addCell (SnapshotSheet::renderInPage (meter, 180, 8, lookAndFeel, page));
    }

    // Solo lives in the shared instrument; left on, it would change the layer meters in later
    // pictures.
    manager.getLayer (1).setSolo (false, false);
    return sheet.render();
}

// One row per link and one column per button state. The loop's order of states must match the
// three headings.
juce::Image links()
{
    SnapshotRegistry::getProcessor();
    QBDefaultLAF lookAndFeel;
    const juce::Colour page { 0xff373645 };
    SnapshotSheet sheet ({ "normal", "under the mouse", "held" }, 180, 200);

    for (const auto* name : { "manual", "youtube", "support", "website", "forum", "email" })
    {
        // The name builds both image keys: "manual" gives "info_manual" for the normal picture and
        // "info_manual_hover" for the second one.
        const juce::String image ("info_" + juce::String (name));
        QBHyperlinkButton button (name, juce::URL(), QBImages::getDrawable (image), QBImages::getDrawable (image + "_hover"));
        sheet.addRow (image);

        // The same button serves all three cells. Its state is set in the callback, while it is on
        // the page, and overwrites the one from the cell before.
        for (const auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
            sheet.addCell (SnapshotSheet::renderInPage (button, 150, 160, lookAndFeel, page, 8, [&] { button.setState (state); }));
    }

    return sheet.render();
}
} // namespace

BRINDLEX_SNAPSHOT ("chrome/meters", meters);
BRINDLEX_SNAPSHOT ("chrome/links", links);
