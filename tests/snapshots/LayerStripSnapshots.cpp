// The layer strips as an open editor shows them at 1024 x 768 and at 1266 x 950: a layer with a
// group and modulation, an off layer, a soloed and a linked one, one under a group drag and one
// with a long group name; and the layer menu opening above its header, before and after a copy.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBEditor.h"
#include "editor/framework/QBLayersPanel.h"
#include "editor/layers/QBLayerComponent.h"
#include "engine/performance/QBModulationEngine.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"

#include <functional>

namespace
{
// Puts the instrument into the states to be shown, opens an editor on it at each size and cuts the
// strips out of a picture of the layers panel. StripStates sets those states up for the strips
// sheet and must live until its last picture is taken; its destructor puts defaults back. The menu
// sheet does without it: menuOver catches the menu that the header would open and paints it by
// hand above the strip. Both sheets work on the registry's one processor, so what a sheet leaves
// behind is there for the next.
struct EditorSize { int width, height; };
constexpr EditorSize smallEditor { 1024, 768 }, largeEditor { 1266, 950 };

void withEditor (EditorSize size, const std::function<void (QBEditor&)>& use)
{
    SnapshotRegistry::withEditor (size.width, size.height, use);
}

juce::Image snapshotOf (juce::Component& component)
{
    return SnapshotRegistry::snapshotOf (component);
}

/** The strip's picture over the part of the layers panel behind it. */
juce::Image stripPicture (QBEditor& editor, int layer)
{
    auto& panel = *editor.layersPanel;
    auto& strip = *panel.layerComponents[(size_t) layer];
    // The strip's bounds are relative to its parent, so the cut is right as long as the strip is a
    // direct child of the panel.
    return snapshotOf (panel).getClippedImage (strip.getBounds());
}

/** Sets the instrument up for the sheet: groups, layer states and modulation. */
struct StripStates
{
    explicit StripStates (QBManager& m) : manager (m), groups (m.getLibraryManager().getGroupManager())
    {
        // Both groups must be saved before the layers below can load them by name.
        groups.saveGroupWithName ("GBass Foundation", 3);
        groups.saveGroupWithName ("GA Very Long Group Name For Evening Strings", 3);
        groups.loadGroupWithName ("GBass Foundation", 0);
        groups.setGroupTouched (0);
        groups.loadGroupWithName ("GA Very Long Group Name For Evening Strings", 3);

        // The two modulations sit in different engines, which is why the destructor goes through
        // all the engines.
        manager.getModulationEngine (0).addModulationToParamsList ("VOLUME LAYER 1", QBModulationParameter (1.0f, 0.0f, false), true);
        manager.getModulationEngine (1).addModulationToParamsList ("PAN LAYER 1", QBModulationParameter (-1.0f, 0.2f, false), true);
        manager.getLayer (0).setVolume (0.6f, false, true);
        manager.getLayer (1).setActive (false, true);
        manager.getLayer (2).setSolo (true, true);
        // Half way to the left, the "pan L25" of the column title.
        manager.getLayer (2).setPan (-0.5f, false, true);
        manager.getLayer (3).setLink (true, true);
        manager.getLayer (3).setVolume (0.3f, false, true);
    }

    // Sets fixed defaults instead of values remembered from before, so settings the layers had
    // earlier are not brought back.
    ~StripStates()
    {
        for (int layer = 0; layer < QBManager::numLayers; ++layer)
        {
            auto& l = manager.getLayer (layer);
            l.setActive (true, true);
            l.setSolo (false, true);
            l.setLink (false, true);
            l.setPan (0.0f, false, true);
            l.setVolume (QBLayer::defaultVolume, false, true);
            groups.loadGroupWithName ({}, (juce::uint8) layer);
        }

        for (int engine = 0; engine < QBManager::numModulationEngines; ++engine)
            manager.getModulationEngine (engine).removeAllModulations();

        // The groups go last, after the loop above has loaded something else into each layer.
        groups.removeGroup ("GBass Foundation");
        groups.removeGroup ("GA Very Long Group Name For Evening Strings");
    }

    QBManager& manager;
    QBGroupManager& groups;
};

juce::Image strips()
{
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    // Made before the first editor opens and destroyed after the sheet is rendered, so both sizes
    // show the same states.
    const StripStates states (manager);
    SnapshotSheet sheet ({ "1: group (edit), modulation", "2: off", "3: soloed, pan L25", "4: linked, long name", "1: under a drag" },
                         320, 215);

    for (const auto size : { smallEditor, largeEditor })
    {
        withEditor (size, [&] (QBEditor& editor)
        {
            auto& panel = *editor.layersPanel;

            for (auto& strip : panel.layerComponents)
            {
                strip->showModulation();
                strip->switchButton->resized();
            }

            // The strip's size is read from the laid-out editor, so the title follows a change of
            // layout.
            sheet.addRow ("editor " + juce::String (size.width) + " x " + juce::String (size.height) + ", strip "
                          + juce::String (panel.layerComponents[0]->getWidth()) + " x " + juce::String (panel.layerComponents[0]->getHeight()));

            // One cell per layer and one for the drag have to fill the five titled columns, which
            // fits four layers.
            for (int layer = 0; layer < QBManager::numLayers; ++layer)
                sheet.addCell (stripPicture (editor, layer));

            auto& first = *panel.layerComponents[0];
            // Plays the drag by calling the drop target's own methods; the exit comes after the
            // picture, so the hover ends before the editor closes.
            first.fileDragEnter ({ "/tmp/Pads.qvgrp" }, 10, 10);
            sheet.addCell (stripPicture (editor, 0));
            first.fileDragExit ({ "/tmp/Pads.qvgrp" });
        });
    }

    return sheet.render();
}

/** The layer menu's rows drawn by the header's look above the header, as the menu opens
    upwards: at least the header's width. */
juce::Image menuOver (QBEditor& editor, int layer)
{
    auto& strip = *editor.layersPanel->layerComponents[(size_t) layer];
    auto& header = *strip.layerController;
    auto& look = header.menuLaf;

    juce::PopupMenu* opened = nullptr;
    // Takes the place of the code that would show the menu and merely notes its address. The rows
    // are read after showLayerMenu has returned, so that call must use this hook and the menu must
    // outlive it.
    editor.openContextMenu = [&opened] (juce::PopupMenu& menu, const juce::PopupMenu::Options&, std::function<void (int)>) { opened = &menu; };
    header.showLayerMenu();

    constexpr int border = 2, frameworkStartWidth = 80;
    int width = header.getWidth(), height = 2 * border;
    std::vector<std::pair<juce::PopupMenu::Item, int>> rows;

    for (juce::PopupMenu::MenuItemIterator it (*opened); it.next();)
    {
        // Both are starting values that the look may replace; a row whose height stays 0 takes no
        // room.
        int w = frameworkStartWidth, h = 0;
        look.getIdealPopupMenuItemSize (it.getItem().text, false, -1, w, h);
        width = juce::jmax (width, w);
        height += h;
        rows.push_back ({ it.getItem(), h });
    }

    // Taken between opening the menu and ending it, so the header looks as it does with its menu
    // up.
    const auto stripImage = stripPicture (editor, layer);
    const auto headerTop = header.getY();
    juce::Image image (juce::Image::ARGB, juce::jmax (width, stripImage.getWidth()), height + stripImage.getHeight(), true);
    juce::Graphics g (image);
    g.drawImageAt (stripImage, 0, height);

    // The menu's bottom meets the header's top; its left edge the header's.
    const juce::Graphics::ScopedSaveState saved (g);
    // The strip is drawn lower by the menu's height, and so is its header. With a menu 200 high
    // and a header at y 10, the header lands at 210 and the menu runs from 10 to 210.
    g.setOrigin (header.getX(), headerTop);
    look.drawPopupMenuBackground (g, width, height);
    int y = border;

    for (const auto& [item, h] : rows)
    {
        look.drawPopupMenuItem (g, { 0, y, width, h }, false, item.isEnabled, false, item.isTicked, false, item.text, {}, nullptr, nullptr);
        y += h;
    }

    // A result of 0 is what a popup menu gives when it is dismissed without a choice.
    header.handleMenuResult (0);
    return image;
}

juce::Image layerMenu()
{
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    SnapshotSheet sheet ({ "editor 1024 x 768", "editor 1266 x 950" }, 330, 420);

    // The instance keeps its copy: everything without one first.
    for (const auto copied : { false, true })
    {
        // Copies the layer whose menu is drawn below. For the first row to match its title,
        // nothing may have copied a layer on this processor earlier.
        if (copied)
            manager.saveLayerToXml (1);

        sheet.addRow (copied ? "after COPY LAYER: PASTE LAYER offered" : "nothing copied: PASTE LAYER dimmed");

        for (const auto size : { smallEditor, largeEditor })
            withEditor (size, [&] (QBEditor& editor) { sheet.addCell (menuOver (editor, 1)); });
    }

    return sheet.render();
}
} // namespace

BRINDLEX_SNAPSHOT ("layers/strips", strips);
BRINDLEX_SNAPSHOT ("layers/layer_menu", layerMenu);
