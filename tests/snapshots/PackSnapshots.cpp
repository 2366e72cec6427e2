// Sheets of the library page's packs: the category and pack thumbnails in their states, the pack
// grid with and without packs, the pack colour rows and their picker, the pack editor showing,
// editing and making a pack, and the library page with its packs in a whole editor at both
// sizes, over an instrument of their own with three packs.

#include "LibraryPageBounds.h"
#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBEditor.h"
#include "editor/framework/QBTagSelectorPanel.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBColourPicker.h"
#include "editor/library/QBColourSelectorComponent.h"
#include "editor/library/QBLibraryPanel.h"
#include "editor/library/QBPackBox.h"
#include "editor/library/QBPackThumbnail.h"
#include "editor/library/QBPackThumbnailBox.h"
#include "editor/library/QBPresetCategoryBox.h"
#include "editor/library/QBPresetCategoryThumbnail.h"
#include "library/QBLibraryManager.h"

#include <array>
#include <memory>

namespace
{
/** An instrument of its own with three packs (one with an icon and long texts), so the shared
    snapshot instrument stays as the other sheets expect it. Its library file goes with it. */
class PackLibrary
{
public:
    // The processor already exists here, through its member initialiser. Callers address the packs
    // by the order of these calls: 0 has the icon, the longest description and its own layer
    // colours, 1 has texts but no icon, and 2 has only a name.
    PackLibrary()
    {
        add ("Dawn Keys", "Ann Example", "Soft electric pianos recorded through a warm tape machine.", true);
        add ("Glass Percussion Ensemble", "Bo", "Struck and bowed glasses.", false);
        add ("Sub", "", "", false);
        library().getPacks()[0]->layerColours = { 0xffe07a5f, 0xfff2cc8f, 0xff81b29a, 0xff3d405b };
    }

    // The path is read first because library() goes through the processor. The file is deleted
    // only after the processor is destroyed, so nothing done during its destruction can leave the
    // file behind.
    ~PackLibrary()
    {
        const auto libraryFile = library().getLibraryFile();
        processor.reset();
        libraryFile.deleteFile();
    }

    // Both references point into the owned processor, so widgets built on them must be declared
    // after the PackLibrary and so be destroyed before it.
    QBManager& manager()            { return processor->getManager(); }
    QBLibraryManager& library()     { return manager().getLibraryManager(); }

private:
    // The pack goes straight to the end of the library's list and holds a single preset entry.
    // Without `withIcon` the loader stays as the Pack's own default leaves it.
    void add (const juce::String& name, const juce::String& author, const juce::String& description, bool withIcon)
    {
        auto pack = std::make_unique<QBLibraryManager::Pack>();
        pack->name = name;
        pack->author = author;
        pack->description = description;
        pack->presets = { "U" + name };

        if (withIcon)
            pack->icon.loader = [] (int w, int h) { return makeIcon (w, h); };

        library().getPacks().push_back (std::move (pack));
    }

    /** A small picture standing for a pack's icon: a sunrise in two gradients. */
    static juce::Image makeIcon (int w, int h)
    {
        // A JUCE image needs a positive width and height, so a request for 0 is raised to 1.
        juce::Image image (juce::Image::RGB, juce::jmax (1, w), juce::jmax (1, h), true);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2b2d42), 0.0f, juce::Colour (0xffef8354), (float) h));
        g.fillAll();
        g.setColour (juce::Colour (0xfff7d08a));
        // Both diameters come from the width, so the sun stays round at any shape. At 100 x 100 it
        // spans 55 to 95 from the top; at 200 x 50 it starts at 27.5 with a diameter of 80 and is
        // cut off by the lower edge.
        g.fillEllipse ((float) w * 0.3f, (float) h * 0.55f, (float) w * 0.4f, (float) w * 0.4f);
        return image;
    }

    // This processor is separate from the registry's, so packs, selection and page can be changed
    // without being put back.
    std::unique_ptr<QBProcessor> processor = std::make_unique<QBProcessor>();
};

//==============================================================================
juce::Image thumbnails()
{
    PackLibrary packs;
    QBDefaultLAF look;
    SnapshotSheet sheet ({ "off", "on", "drop hover", "no icon", "wide, off", "wide, on", "category off", "category on" }, 300, 240);

    for (auto size : SnapshotSheet::editorSizes)
    {
        const auto page = libraryPageBounds (size.x, size.y);
        // The sizes are shares of the page, cut to whole pixels at each step. A page of 1000 x 500
        // gives a column of 290, a row of 155 and a thumbnail width of 139, so the wide form is
        // 278 x 77.
        const auto column = (int) ((float) page.getWidth() * 0.29f);
        const auto row = (int) ((float) page.getHeight() * 0.31f);
        const auto width = (int) ((float) column * 0.48f);

        sheet.addRow ("editor " + SnapshotSheet::describe (size) + ": " + juce::String (width) + " x " + juce::String (row)
                      + ", wide " + juce::String (2 * width) + " x " + juce::String (row / 2));

        // The grid renders the shadow the idle thumbnails draw.
        QBPackThumbnailBox grid (packs.manager(), nullptr);
        // The grid is sized before its shadow is fetched. It is not drawn itself, but it must stay
        // alive for the whole pass because the thumbnails keep a pointer to its image.
        grid.setSize (column, 2 * row);
        const auto* shadow = &grid.getShadowImage();

        const auto packCell = [&] (int packIndex, int w, int h, bool on, bool hover)
        {
            QBPackThumbnail thumbnail (nullptr, shadow, packs.library(), (juce::uint16) packIndex);
            thumbnail.setToggleState (on, juce::dontSendNotification);

            // The drag is imitated by calling the handler directly with empty details, so no drag
            // source or mouse is needed.
            if (hover)
                thumbnail.itemDragEnter ({ juce::var(), nullptr, {} });

            sheet.addCell (SnapshotSheet::renderInPage (thumbnail, w, h, look, QBUI::themeDeepColour));
        };

        // The calls follow the sheet's headings. Pack 0 serves the first three states and the wide
        // "off" cell, pack 1 stands for "no icon", and pack 2 shows the wide form without author
        // or description.
        packCell (0, width, row, false, false);
        packCell (0, width, row, true, false);
        packCell (0, width, row, false, true);
        packCell (1, width, row, false, false);
        packCell (0, 2 * width, row / 2, false, false);
        packCell (2, 2 * width, row / 2, true, false);

        for (auto on : { false, true })
        {
            QBPresetCategoryThumbnail category (nullptr, shadow, 2);
            category.setToggleState (on, juce::dontSendNotification);
            sheet.addCell (SnapshotSheet::renderInPage (category, width, row, look, QBUI::themeDeepColour));
        }
    }

    return sheet.render();
}

juce::Image grids()
{
    QBDefaultLAF look;
    SnapshotSheet sheet ({ "categories (first two rows, Pads lit)", "three packs (newest first, one selected)", "no packs" }, 420, 620);

    for (auto size : SnapshotSheet::editorSizes)
    {
        const auto page = libraryPageBounds (size.x, size.y);
        const auto column = (int) ((float) page.getWidth() * 0.29f);
        const auto row = (int) ((float) page.getHeight() * 0.31f);
        sheet.addRow ("editor " + SnapshotSheet::describe (size) + ": column " + juce::String (column) + ", rows " + juce::String (row));

        // A new library is made for each size because the last cell of the row empties it.
        PackLibrary packs;
        // The filter is set before the category box is built, so the box finds the choice already
        // made.
        packs.library().setPresetFilterCategory (128 + 5);
        QBPresetCategoryBox categories (packs.library(), nullptr);
        categories.setSize (column, 7 * row);
        // The box is laid out seven rows high, but only the top two are captured, so its
        // thumbnails keep their full size.
        sheet.addCell (categories.createComponentSnapshot ({ 0, 0, column, 2 * row }, true, 1.0f));

        packs.library().setSelectedPackIndex (1);
        QBPackThumbnailBox box (packs.manager(), nullptr);
        sheet.addCell (SnapshotSheet::renderInPage (box, column, 2 * row, look, QBUI::themeDeepColour));

        // The selection is dropped before the list is cleared, so the index does not point into an
        // empty list.
        packs.library().setSelectedPackIndex (-1);
        packs.library().getPacks().clear();
        QBPackThumbnailBox empty (packs.manager(), nullptr);
        sheet.addCell (SnapshotSheet::renderInPage (empty, column, 2 * row, look, QBUI::themeDeepColour));
    }

    return sheet.render();
}

juce::Image colourRows()
{
    PackLibrary packs;
    QBDefaultLAF look;
    SnapshotSheet sheet ({ "layer colour", "panel top", "typing", "the picker" }, 420, 340);

    for (auto size : SnapshotSheet::editorSizes)
    {
        const auto page = libraryPageBounds (size.x, size.y);
        // What remains after the two other columns, 20 % and 29 % of the page, each cut to whole
        // pixels. A page 1000 wide leaves 510; the row then loses two margins of 25 and a further
        // 5, which gives 455.
        const auto right = page.getWidth() - (int) ((float) page.getWidth() * 0.2f) - (int) ((float) page.getWidth() * 0.29f);
        const auto rowWidth = right - 2 * (right * 5 / 100) - right / 100;
        const auto rowHeight = (int) ((float) page.getHeight() * 4.5f / 100.0f);
        sheet.addRow ("editor " + SnapshotSheet::describe (size) + ": rows " + juce::String (rowWidth) + " x " + juce::String (rowHeight));

        QBColourSelectorComponent layer (packs.manager(), 1, "Layer 2 Colour");
        layer.setCurrentColour (juce::Colour (0xffffb46b), false);
        sheet.addCell (SnapshotSheet::renderInPage (layer, rowWidth, rowHeight, look, QBUI::themeDeepColour));

        QBColourSelectorComponent top (packs.manager(), 4, "Panel Top");
        top.setCurrentColour (juce::Colour (0xff434153), false);
        sheet.addCell (SnapshotSheet::renderInPage (top, rowWidth, rowHeight, look, QBUI::themeDeepColour));

        // The text is entered through the prepare callback, as a hex value only three digits long,
        // so the row is caught in the middle of typing.
        QBColourSelectorComponent typing (packs.manager(), 6, "Button Colour");
        typing.setCurrentColour (juce::Colour (0xff25252f), false);
        sheet.addCell (SnapshotSheet::renderInPage (typing, rowWidth, rowHeight, look, QBUI::themeDeepColour, 8,
                                                    [&] { typing.hexEditor.setText ("25a", false); }));

        // The picker is built on the `layer` row, which therefore has to outlive it. A row 455
        // wide gives a picker of 204 x 273.
        QBColourPicker picker (layer);
        picker.selector.setCurrentColour (juce::Colour (0xffffb46b), juce::dontSendNotification);
        sheet.addCell (SnapshotSheet::renderInPage (picker, rowWidth * 45 / 100, rowWidth * 60 / 100, look, QBUI::themeDeepColour));
    }

    return sheet.render();
}

juce::Image packEditor()
{
    QBDefaultLAF look;
    SnapshotSheet sheet ({ "showing the selected pack", "editing it", "making a new pack" }, 560, 980);

    for (auto size : SnapshotSheet::editorSizes)
    {
        const auto page = libraryPageBounds (size.x, size.y);
        const auto left = (int) ((float) page.getWidth() * 0.2f), middle = (int) ((float) page.getWidth() * 0.29f);
        const auto width = page.getWidth() - left - middle, height = page.getHeight();
        sheet.addRow ("editor " + SnapshotSheet::describe (size) + ": column " + juce::String (width) + " x " + juce::String (height));

        // The three modes share this library and its selected pack, while each gets a new box, so
        // no editing state carries over.
        PackLibrary packs;
        packs.library().setSelectedPackIndex (0);

        for (auto mode : { 0, 1, 2 })
        {
            QBPackBox box (packs.manager());
            // The reference height is always the full page height, even in mode 0, where the box
            // itself is drawn at the shorter display height.
            box.referenceHeight = height;
            // Mode 0 passes false and false, mode 1 true and false, and mode 2 true for both,
            // which matches the three headings.
            box.setEditing (mode > 0, mode == 2);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);   // the opacity arrives asynchronously
            const auto boxHeight = mode == 0 ? QBPackBox::getDisplayHeight (height) : height;
            sheet.addCell (SnapshotSheet::renderInPage (box, width, boxHeight, look, QBUI::themeDeepColour));
        }
    }

    return sheet.render();
}

/** The editor on the library page with three packs, one selected, or being edited. */
juce::Image libraryPage (int width, int height, bool editing)
{
    // Declared first so that it is destroyed last, after the editor that works on its manager.
    PackLibrary packs;
    const QBEditor::ScopedDisplayHeight display (1080);
    auto& manager = packs.manager();
    manager.setEditorSize (width, height);
    // The cast gives access to libraryPanel, which the JUCE base class lacks. The unique_ptr takes
    // ownership, so editorBeingDeleted() must be called before the reset below.
    std::unique_ptr<QBEditor> editor (dynamic_cast<QBEditor*> (manager.getProcessor().createEditorIfNeeded()));
    manager.setCurrentEditorPanel (QBEditorPanel::library);
    packs.library().setSelectedPackIndex (2);
    // The pack box is notified by hand, after the selection is made, so that pack 2 is already
    // chosen when it responds.
    editor->libraryPanel->packBox->packListChanged();

    // Calling the button's handler takes the same path as a click, without a mouse event.
    if (editing)
        editor->libraryPanel->packEditor->editButton.onClick();

    // The panel is laid out again after the possible change to editing, and the message loop then
    // delivers posted updates before the picture is taken.
    editor->libraryPanel->resized();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    auto image = SnapshotRegistry::renderComponent (*editor, width, height);
    manager.getProcessor().editorBeingDeleted (editor.get());
    editor.reset();
    return image;
}
} // namespace

BRINDLEX_SNAPSHOT ("packs/thumbnails", thumbnails);
BRINDLEX_SNAPSHOT ("packs/grids", grids);
BRINDLEX_SNAPSHOT ("packs/colour_rows", colourRows);
BRINDLEX_SNAPSHOT ("packs/pack_editor", packEditor);
// Each page snapshot builds its own PackLibrary, so the four can run in any order.
BRINDLEX_SNAPSHOT ("packs/page_1024x768", [] { return libraryPage (1024, 768, false); });
BRINDLEX_SNAPSHOT ("packs/page_1266x950", [] { return libraryPage (1266, 950, false); });
BRINDLEX_SNAPSHOT ("packs/page_editing_1024x768", [] { return libraryPage (1024, 768, true); });
BRINDLEX_SNAPSHOT ("packs/page_editing_1266x950", [] { return libraryPage (1266, 950, true); });
