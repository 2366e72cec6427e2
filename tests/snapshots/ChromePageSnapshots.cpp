// The editor's chrome at the sizes a 1024 x 768 editor gives it: the main page's top bar, the
// preset bar in its states, the layers strip over packs of several opacities, and the info
// overlay.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBInfoPanel.h"
#include "editor/framework/QBLayersPanel.h"
#include "editor/framework/QBMainPanel.h"
#include "editor/framework/QBPresetController.h"
#include "editor/library/QBLibraryPanel.h"
#include "library/QBLibraryManager.h"

namespace
{
// The page behind the main panel and the info overlay; the preset bar is drawn on a colour of its
// own.
const juce::Colour editorColour { 0xff25252f };

/** The strip inside an editor-sized parent, drawn with its children. */
juce::Image renderStrip (QBManager& manager, QBLibraryPanel& libraryPanel)
{
    QBDefaultLAF lookAndFeel;
    juce::Component editor;
    editor.setLookAndFeel (&lookAndFeel);
    editor.setSize (1024, 768);
    QBLayersPanel strip (manager, libraryPanel);
    editor.addAndMakeVisible (strip);
    // Five pixels stay free at the left, right and bottom of the 1024 x 768 parent: 5 + 1014 + 5 =
    // 1024 and 492 + 271 + 5 = 768.
    strip.setBounds (5, 492, 1014, 271);
    strip.updateColours();
    // Clipped to the strip's own bounds at scale 1, so the picture is exactly 1014 x 271 pixels.
    const auto image = strip.createComponentSnapshot (strip.getLocalBounds(), true, 1.0f);
    // JUCE wants no component to use a look-and-feel that is being destroyed, so the parent lets
    // go of it before the locals are torn down.
    editor.setLookAndFeel (nullptr);
    return image;
}

// Draws the panel once per program kind on the shared processor, and closes the extra panel after
// each pass so that later snapshots start without it.
juce::Image mainPanel()
{
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    QBDefaultLAF lookAndFeel;
    SnapshotSheet sheet ({ "top bar" }, 1030, 110);

    for (const auto standalone : { false, true })
    {
        // Set before the panel is constructed, so that whatever the panel decides while being
        // built already follows this kind.
        const QBProgramKind::ScopedOverride kind (standalone);
        QBMainPanel panel (manager);
        sheet.addRow (standalone ? "standalone program, settings open" : "plug-in");

        if (standalone)
            manager.setCurrentExtraPanel (QBExtraPanel::settings);

        // No audio runs here, so the meter is given its levels by hand.
        panel.masterMeter->showLevels (-8.0f, -14.0f);
        const auto page = SnapshotSheet::renderInPage (panel, 1014, 482, lookAndFeel, editorColour, 0);
        // The panel is laid out at its full height of 482, then only the top 90 rows are kept.
        // Giving it a height of 90 instead would lay it out differently.
        sheet.addCell (page.getClippedImage ({ 0, 0, 1014, 90 }));
        manager.setCurrentExtraPanel (QBExtraPanel::none);
    }

    return sheet.render();
}

// Each state gets a new controller, built after the library has been changed, so no cell carries
// over what an earlier one displayed.
juce::Image presetBar()
{
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    auto& library = manager.getLibraryManager();
    QBDefaultLAF lookAndFeel;
    QBLibraryPanel libraryPanel (manager, nullptr);
    SnapshotSheet sheet ({ "preset bar, 336 x 33" }, 360, 50);

    const std::pair<const char*, const char*> presets[] {
        { "no preset", "" },
        { "user preset", "UEvening Strings" },
        { "name of 34 characters", "UA very long preset name that goes on" },
    };

    for (const auto& [title, reference] : presets)
    {
        library.setLoadedPreset (reference);
        QBPresetController controller (manager, libraryPanel);
        sheet.addRow (title);
        sheet.addCell (SnapshotSheet::renderInPage (controller, 336, 33, lookAndFeel, juce::Colour (0xff3a3948)));
    }

    library.setLoadedPreset ("UEvening Strings");
    // The favourite mark is stored in the library under the preset's reference, not in the
    // controller, so it outlives the block below and has to be cleared afterwards.
    library.setFavorite ("UEvening Strings", true);
    {
        QBPresetController controller (manager, libraryPanel);
        // With `dontSendNotification` the buttons light up without their listeners being told, so
        // the picture shows the toggles alone and not what a click would start.
        controller.menuButton->setToggleState (true, juce::dontSendNotification);
        controller.saveButton->setToggleState (true, juce::dontSendNotification);
        sheet.addRow ("favourite, menu and save on");
        sheet.addCell (SnapshotSheet::renderInPage (controller, 336, 33, lookAndFeel, juce::Colour (0xff3a3948)));
    }

    // The library belongs to the shared processor, so the mark and the loaded preset are taken
    // back for the snapshots that follow.
    library.setFavorite ("UEvening Strings", false);
    library.setLoadedPreset ({});
    return sheet.render();
}

// Adds a temporary pack to the shared library, draws the strip at three opacities and removes the
// pack again. The first row sets nothing, so it relies on no pack being selected on entry.
juce::Image layersStrip()
{
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    auto& library = manager.getLibraryManager();
    QBLibraryPanel libraryPanel (manager, nullptr);
    SnapshotSheet sheet ({ "1014 x 271" }, 1030, 290);

    sheet.addRow ("no pack");
    sheet.addCell (renderStrip (manager, libraryPanel));

    // A pack with a cover of coloured bands, blurred by nobody: the opacity shows through.
    auto pack = std::make_unique<QBLibraryManager::Pack>();
    pack->name = "Snapshot Pack";
    pack->layerColours = { 0xff4dd0e1, 0xffba68c8, 0xfffff176, 0xffff8a65 };
    pack->gradientTop = 0xff2b4c6f;
    pack->gradientBottom = 0xff142436;
    pack->buttonBackground = 0xff0d1b2a;
    pack->blurredCover.fileName = "cover.png";
    // The cover is painted at whatever size is asked for, so `fileName` needs no real file behind
    // it.
    pack->blurredCover.loader = [] (int width, int height)
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        // A linear gradient from the top left corner to the bottom right; the final false means
        // not radial.
        g.setGradientFill ({ juce::Colour (0xffe07a5f), 0.0f, 0.0f, juce::Colour (0xff3d405b), (float) width, (float) height, false });
        g.fillAll();
        return image;
    };

    auto& packs = library.getPacks();
    // After the move `pack` is empty, so the new entry is reached through the container from here
    // on.
    packs.push_back (std::move (pack));
    auto& added = *packs.back();
    // The new pack is the last one, so its index is the size less one: 0 if the library was empty
    // before.
    library.setSelectedPackIndex ((juce::int16) (packs.size() - 1));

    for (const auto alpha : { 1.0f, 0.4f, 0.0f })
    {
        // The opacity is changed on the pack inside the library, and `renderStrip` builds a new
        // strip for each value, so each picture starts from the current one.
        added.panelAlpha = alpha;
        sheet.addRow ("pack, panel opacity " + juce::String (alpha, 1));
        sheet.addCell (renderStrip (manager, libraryPanel));
    }

    // Removes the last entry, which must still be the pack added above. `added` refers to a
    // destroyed object from here on and may not be used.
    packs.pop_back();
    library.setSelectedPackIndex (-1);
    return sheet.render();
}

juce::Image infoPanel()
{
    // The returned processor is not used; the call itself ensures that the shared one exists
    // before the panel is built.
    SnapshotRegistry::getProcessor();
    QBDefaultLAF lookAndFeel;
    QBInfoPanel panel;
    return SnapshotSheet::renderInPage (panel, 1014, 410, lookAndFeel, editorColour, 5, [&panel]
    {
        // Puts the second link in its hover state without a mouse, so one picture shows it beside
        // links at rest.
        panel.links[1]->setState (juce::Button::buttonOver);
    });
}
} // namespace

BRINDLEX_SNAPSHOT ("chrome/main_panel", mainPanel);
BRINDLEX_SNAPSHOT ("chrome/preset_bar", presetBar);
BRINDLEX_SNAPSHOT ("chrome/layers_strip", layersStrip);
BRINDLEX_SNAPSHOT ("chrome/info_panel", infoPanel);
