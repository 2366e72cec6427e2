// Sheets of the library page's parts: its thin scroll bars, the genre filter and the search box,
// the preset list's rows in their states, and the page in the editor at both of its sizes, over
// an instrument of their own with a small library of presets.

#include "LibraryPageBounds.h"
#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBEditor.h"
#include "editor/framework/QBTagSelectorPanel.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBFilterBox.h"
#include "editor/library/QBLibraryPanel.h"
#include "editor/library/QBPackBox.h"
#include "editor/library/QBPackThumbnailBox.h"
#include "editor/library/QBPresetList.h"
#include "editor/library/QBPresetListGroupButton.h"
#include "editor/library/QBPresetListItem.h"
#include "editor/library/QBSavePresetPanel.h"
#include "editor/library/QBScrollBarLAF.h"
#include "editor/library/QBSearchBox.h"
#include "library/QBLibraryManager.h"

#include <array>
#include <memory>

namespace
{
/** Runs the message loop until the calls posted so far have run (the tree lays out by them). */
void runPostedCalls()
{
    // The flag is shared with the posted call, so it still exists if the loop below gives up
    // before that call has run.
    auto done = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });

    // The marker call is queued behind the calls posted before it, so once it has run they have
    // run too. A call posted by one of those may still be waiting. The loop gives up after 1000
    // turns of about a millisecond each and reports nothing.
    for (int i = 0; i < 1000 && ! *done; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

/** An instrument of its own with a few presets, one loaded, two favourites and a pack, so that
    the shared snapshot instrument stays as the other sheets expect it. Its files go with it. */
class PresetLibrary
{
public:
    // These two names are read when a library is built and form the file names of two of its
    // presets.
    static const juce::String fortyThree, fortyFour;

    // The preset files have to be on disk before the scan, and the scan comes before the presets
    // are loaded or marked by name. A preset's identifier is "U" and its file name in the user
    // folder, or "I" and its path below the imported folder, both without the extension.
    PresetLibrary()
    {
        using Tags = std::array<int, 3>;
        // A preset has three tag slots, and 0 fills a slot that is not used: "Glass Bells" has one
        // tag, "Warm Pad" has three.
        const std::pair<juce::String, Tags> presets[] {
            { "Evening Strings", { 2, 137, 0 } }, { "Glass Bells", { 2, 0, 0 } }, { fortyThree, { 21, 0, 0 } },
            { fortyFour, { 2, 0, 0 } }, { "Night Drive", { 21, 138, 0 } }, { "Warm Pad", { 2, 133, 14 } },
        };

        for (const auto& [name, tags] : presets)
            write (library().getUserPresetsFolder().getChildFile (name + ".qvset"), tags);

        write (library().getImportedPresetsFolder().getChildFile ("Dawn/Sunrise Keys.qvset"), { 2, 134, 0 });
        library().scanUserPresets();

        // The pack names its preset by identifier: "IDawn/Sunrise Keys" is the file Dawn/Sunrise
        // Keys.qvset written above. The library's list owns the pack once it has been moved in.
        auto pack = std::make_unique<QBLibraryManager::Pack>();
        pack->name = "Dawn";
        pack->presets = { "IDawn/Sunrise Keys" };
        library().getPacks().push_back (std::move (pack));

        library().setLoadedPreset ("UEvening Strings");
        library().setFavorite ("UGlass Bells", true);
        library().setFavorite ("UNight Drive", true);
    }

    // The library file's path is asked for first, because library() goes through the processor
    // that is about to be destroyed. The files are deleted after the instrument has gone, so
    // anything it might still write to these paths as it closes is removed as well.
    ~PresetLibrary()
    {
        const auto libraryFile = library().getLibraryFile();
        processor.reset();

        for (auto& file : files)
            file.deleteFile();

        libraryFile.deleteFile();
    }

    /** Enough further presets for the list to scroll. */
    void addMore()
    {
        // These presets all carry the single tag 2. New files reach the list through the scan that
        // follows, as in the constructor.
        for (auto name : { "Ocean Floor", "Paper Lanterns", "Quiet Hours", "Rain On Glass", "Tape Choir", "Velvet Keys" })
            write (library().getUserPresetsFolder().getChildFile (juce::String (name) + ".qvset"), { 2, 0, 0 });

        library().scanUserPresets();
    }

    // Both accessors go through the processor, so neither may be called once the destructor has
    // reset it.
    QBManager& manager()            { return processor->getManager(); }
    QBLibraryManager& library()     { return manager().getLibraryManager(); }

    /** Opens the "Warm Pad" row with a group on three layers, one of them changed. */
    void openWarmPad (QBPresetList& list)
    {
        // The list must already be built and hold this row, as the pointer is used without a
        // check.
        auto* row = list.findRow ("UWarm Pad");
        row->setOpen (true);

        auto& preloaded = library().getPreloadedPresetForChange();
        // Entries are placed by layer, counted from 0, and a group's name starts with "G". Layer 2
        // has no group, and the 1 in the last place marks layer 3 as changed.
        preloaded.groupNames = { "GFelt Piano", "GWide Strings Ensemble Long Name", "", "GSub Bass" };
        preloaded.layerGroupEdited = { 0, 0, 0, 1 };

        // The three layers with a group name each get an empty "Sounds" element; layer 2 is left
        // without one.
        for (size_t layer : { 0u, 1u, 3u })
            preloaded.layerSounds[layer] = std::make_unique<juce::XmlElement> ("Sounds");

        // The opening animation is stepped by hand until the row stops, so the picture shows its
        // final height and does not depend on real time.
        while (row->isMoving())
            row->timerCallback();

        runPostedCalls();
        list.repaint();
    }

private:
    // Writes a minimal preset and remembers its file for the destructor. The tags { 2, 137, 0 }
    // become the attributes t0="2", t1="137" and t2="0".
    void write (const juce::File& file, std::array<int, 3> tags)
    {
        juce::XmlElement preset ("Quillbright.Brindlex_Preset");
        preset.setAttribute ("v", 1);

        for (int i = 0; i < 3; ++i)
            preset.setAttribute ("t" + juce::String (i), tags[(size_t) i]);

        // The folder may not exist yet, as with "Dawn" below the imported presets, and writing the
        // file would then fail.
        file.getParentDirectory().createDirectory();
        preset.writeTo (file);
        files.push_back (file);
    }

    // Held by pointer so that the destructor can end the instrument before it deletes the files.
    std::unique_ptr<QBProcessor> processor = std::make_unique<QBProcessor>();
    std::vector<juce::File> files;
};

// With their spaces the names are 43 and 44 characters long. The row titles in presetRows state
// these lengths, so a new name has to keep its length or the titles must change with it.
const juce::String PresetLibrary::fortyThree ("Slowly Evolving Cinematic Pad With Air No 3");
const juce::String PresetLibrary::fortyFour ("Slowly Evolving Cinematic Pad With Air No 44");

/** The library page as an editor of this size shows it. */
std::unique_ptr<QBLibraryPanel> makePage (PresetLibrary& presets, QBTagSelectorPanel& selector, juce::Point<int> editorSize)
{
    // Just the width and height are used, so the page stands at the origin instead of at its place
    // in the editor. The size comes from the shared instrument, the content from `presets`.
    // Callers declare the presets and the selector before the page, so that both outlive it.
    const auto bounds = libraryPageBounds (editorSize.x, editorSize.y);
    auto page = std::make_unique<QBLibraryPanel> (presets.manager(), &selector);
    page->setSize (bounds.getWidth(), bounds.getHeight());
    return page;
}

//==============================================================================
juce::Image scrollBars()
{
    // The library page's proportions: the bar in the right 35 % of the scroll bar.
    QBScrollBarLAF look;
    // Offset and width add up to 100, so the bar ends at the right edge: in a 20 px scroll bar it
    // is 7 px wide and starts at 13 px.
    look.thumbWidthPercent = 35.0f;
    look.thumbOffsetPercent = 65.0f;

    constexpr int height = 240;
    const int widths[] { 20, 10, 2 };
    SnapshotSheet sheet ({ "20 px", "10 px", "2 px (nothing drawn)" }, 120, height + 20);

    // Start and size are in units of the range 0 to 1000 set below: the middle thumb covers 400 to
    // 650, and the last one ends exactly at 1000.
    for (auto [title, start, size] : { std::tuple<const char*, double, double> { "thumb at the top", 0.0, 100.0 },
                                       { "thumb in the middle", 400.0, 250.0 },
                                       { "thumb at the bottom", 900.0, 100.0 } })
    {
        sheet.addRow (juce::String (title) + " (" + juce::String (height) + " px high)");

        for (auto width : widths)
        {
            juce::ScrollBar bar (true);
            bar.setAutoHide (false);
            // The limits go first because a JUCE scroll bar clips its current range to them, and
            // they start out as 0 to 1; a range starting at 400 would be lost.
            bar.setRangeLimits (0.0, 1000.0);
            bar.setCurrentRange (start, size);
            sheet.addCell (SnapshotSheet::renderInPage (bar, width, height, look, QBUI::themeDeepColour));
        }
    }

    return sheet.render();
}

// The boxes take their content from the library's filter, so each cell sets the filter first and
// then builds a new box.
juce::Image filterAndSearch()
{
    PresetLibrary presets;
    auto& library = presets.library();
    QBDefaultLAF look;
    QBTagSelectorPanel selector;
    SnapshotSheet sheet ({ "no genre", "one pill", "two pills", "three pills" }, 270, 260);

    // One entry for each column of the sheet; a 0 draws no pill.
    const std::array<std::array<juce::uint8, 3>, 4> filters { { { 0, 0, 0 }, { 2, 0, 0 }, { 2, 22, 0 }, { 2, 22, 59 } } };

    for (auto size : SnapshotSheet::editorSizes)
    {
        // This page is never drawn here; it is built to learn the sizes it gives its two boxes.
        const auto page = makePage (presets, selector, size);
        const auto filterSize = page->filterBox->getBounds();
        const auto searchSize = page->searchBox->getBounds();
        const auto editor = SnapshotSheet::describe (size);

        sheet.addRow ("genre filter, editor " + editor + " (" + SnapshotSheet::describe (filterSize.getBottomRight() - filterSize.getPosition()) + ")");

        for (const auto& genres : filters)
        {
            library.setPresetFilterTags (genres);
            QBFilterBox box (presets.manager(), &selector);
            sheet.addCell (SnapshotSheet::renderInPage (box, filterSize.getWidth(), filterSize.getHeight(), look, QBUI::themeDarkColour));
        }

        // The genres are cleared so that the search row starts without a filter.
        library.setPresetFilterTags ({});
        sheet.addRow ("search box, editor " + editor + ": empty, hovered filter, typed, a long text");

        {
            QBSearchBox search (presets.manager());
            sheet.addCell (SnapshotSheet::renderInPage (search, searchSize.getWidth(), searchSize.getHeight(), look, QBUI::themeDarkColour));
        }
        {
            library.setPresetFilterTags ({ 33, 0, 0 });
            QBFilterBox box (presets.manager(), &selector);
            box.setVisible (true);   // so that being added to the page keeps the state
            // The hover is set by hand, as there is no mouse. It has to follow setVisible, because
            // a JUCE button works out its state afresh when its visibility changes.
            box.setState (juce::Button::buttonOver);
            sheet.addCell (SnapshotSheet::renderInPage (box, filterSize.getWidth(), filterSize.getHeight(), look, QBUI::themeDarkColour));
            library.setPresetFilterTags ({});
        }

        for (auto text : { "Warm", "Slowly evolving cinematic pads" })
        {
            library.setPresetFilterWildcard (text);
            QBSearchBox search (presets.manager());
            sheet.addCell (SnapshotSheet::renderInPage (search, searchSize.getWidth(), searchSize.getHeight(), look, QBUI::themeDarkColour));
        }

        // Without this the typed text would still be set when the next editor size draws its empty
        // search box.
        library.setPresetFilterWildcard ({});
    }

    return sheet.render();
}

// Three pictures per editor size come from one page, each taken after a further change to the same
// list, so the order of the steps decides what the columns show.
juce::Image presetRows()
{
    PresetLibrary presets;
    auto& library = presets.library();
    QBDefaultLAF look;
    QBTagSelectorPanel selector;
    SnapshotSheet sheet ({ "closed rows", "one row open: tags and groups", "a group's play square held" }, 700, 720);

    for (auto size : SnapshotSheet::editorSizes)
    {
        const auto page = makePage (presets, selector, size);
        auto& list = *page->presetList;
        const auto listBounds = list.getBounds();

        sheet.addRow ("editor " + SnapshotSheet::describe (size) + ": list " + SnapshotSheet::describe (listBounds.getBottomRight() - listBounds.getPosition())
                      + "; loaded, favourites, 43 and 44 characters, selected");

        library.setBrowserFolder (QBLibraryManager::FolderId::soundsFolder);
        list.rebuildTree (false);
        // The row can be looked up once the tree has been rebuilt. The second argument deselects
        // whatever was selected before.
        list.findRow ("UNight Drive")->setSelected (true, true);
        runPostedCalls();

        // Lets pending layout finish, draws the whole page so that the list has its real
        // surroundings, then cuts out the list's area.
        const auto render = [&]
        {
            runPostedCalls();
            return SnapshotSheet::renderInPage (*page, page->getWidth(), page->getHeight(), look, QBUI::themeDeepColour, 0)
                       .getClippedImage (listBounds);
        };

        sheet.addCell (render());
        presets.openWarmPad (list);
        sheet.addCell (render());

        auto* item = list.findRow ("UWarm Pad");
        auto* holder = list.getItemComponent (item);

        // The row's own component is the first child of the one the tree holds for it. If the tree
        // has no component for the row, the cast gives null and the third cell is left out.
        if (auto* row = holder != nullptr ? dynamic_cast<QBPresetList::PresetItem::PresetComponent*> (holder->getChildComponent (0)) : nullptr)
        {
            // The flag is set directly for one picture and taken back afterwards, so no click is
            // triggered.
            row->groupButtons[1]->pressed = true;
            sheet.addCell (render());
            row->groupButtons[1]->pressed = false;
        }
    }

    return sheet.render();
}

/** The editor on the library page, drawn at this size over the small library. */
juce::Image libraryPage (int width, int height)
{
    PresetLibrary presets;
    presets.addMore();
    presets.library().setPresetFilterTags ({ 2, 21, 0 });

    // Stays in force until the function returns, so the editor is both created and drawn under it.
    const QBEditor::ScopedDisplayHeight display (1080);
    auto& manager = presets.manager();
    manager.setEditorSize (width, height);
    std::unique_ptr<QBEditor> editor (dynamic_cast<QBEditor*> (manager.getProcessor().createEditorIfNeeded()));
    manager.setCurrentEditorPanel (QBEditorPanel::library);
    presets.openWarmPad (*editor->libraryPanel->presetList);

    auto image = SnapshotRegistry::renderComponent (*editor, width, height);
    // The processor has to forget its editor before the editor is deleted, as JUCE requires. The
    // image was taken before that and does not depend on the editor.
    manager.getProcessor().editorBeingDeleted (editor.get());
    editor.reset();
    return image;
}

/** The save-preset panel at the size the page gives it: a name and three tags, then empty. */
juce::Image savePresetPanelSheet()
{
    PresetLibrary presets;
    QBDefaultLAF look;
    QBTagSelectorPanel selector;
    SnapshotSheet sheet ({ "tags set", "empty name, no tags", "a long name" }, 700, 360);

    struct Filling { const char* name; std::array<juce::uint8, 3> tags; };
    // The last filling leaves its middle slot empty, which shows how a gap between two tags is
    // drawn.
    const Filling fillings[] { { "Evening Strings", { 137, 2, 21 } }, { "", { 0, 0, 0 } },
                               { "Slowly Evolving Cinematic Pad With Air No 44", { 130, 0, 67 } } };

    for (auto size : SnapshotSheet::editorSizes)
    {
        const auto page = makePage (presets, selector, size);
        // The panel is opened before its bounds are read and before the page is drawn.
        page->setShowSavePresetPanel (true);
        auto& panel = *page->savePresetPanel;
        const auto bounds = panel.getBounds();
        sheet.addRow ("editor " + SnapshotSheet::describe (size) + ": panel " + SnapshotSheet::describe (bounds.getBottomRight() - bounds.getPosition()));

        for (const auto& filling : fillings)
        {
            // One panel serves the three fillings, and each replaces both name and tags, so
            // nothing carries over. False keeps the field from announcing the new text. The tags
            // are written straight into the panel, so its buttons must be updated by the call
            // below.
            panel.nameField.setText (filling.name, false);
            panel.tags = filling.tags;
            panel.updateTagButtons();
            sheet.addCell (SnapshotSheet::renderInPage (*page, page->getWidth(), page->getHeight(), look, QBUI::themeDeepColour, 0)
                               .getClippedImage (bounds));
        }
    }

    return sheet.render();
}

/** How the page can stand: a pack selected, that pack being edited, a category filter, or the
    save panel open. */
enum class PageState { packSelected, editing, categoryFilter, savePanel };

// Builds a new library and editor for each picture, so no state leaks from one picture into the
// next.
juce::Image libraryPageIn (PageState state, int width, int height)
{
    PresetLibrary presets;
    presets.addMore();

    const QBEditor::ScopedDisplayHeight display (1080);
    auto& manager = presets.manager();
    auto& library = presets.library();
    manager.setEditorSize (width, height);
    std::unique_ptr<QBEditor> editor (dynamic_cast<QBEditor*> (manager.getProcessor().createEditorIfNeeded()));
    auto& page = *editor->libraryPanel;
    manager.setShowLibraryPanel (true);

    switch (state)
    {
        case PageState::packSelected:
        case PageState::editing:
            // Editing needs a selected pack too, so both cases share this step; index 0 is the
            // first pack in the library's list.
            library.setSelectedPackIndex (0);

            if (state == PageState::editing)
                page.packEditor->editButton.onClick();

            break;

        case PageState::categoryFilter:
            // 128 + 5 is 133, a number that "Warm Pad" carries among its tags.
            library.setPresetFilterCategory (128 + 5);
            break;

        case PageState::savePanel:
            page.setShowSavePresetPanel (true);
            break;
    }

    page.packBox->packListChanged();     // the thumbnails show the selection as the page builds them
    page.resized();
    runPostedCalls();

    auto image = SnapshotRegistry::renderComponent (*editor, width, height);
    manager.getProcessor().editorBeingDeleted (editor.get());
    editor.reset();
    return image;
}

// The variable exists for its initialiser, which registers the sheets while the program starts;
// nothing is drawn until a registered function is called. For a pack selected in a 1024 x 768
// editor the name is "library/page_pack_selected_1024x768". The state is captured by a copy with
// its own name because C++17 does not let a lambda capture a structured binding directly.
const bool libraryPageStatesRegistered = []
{
    const std::pair<PageState, const char*> states[] { { PageState::packSelected, "pack_selected" },
                                                       { PageState::editing, "pack_editing" },
                                                       { PageState::categoryFilter, "category_filter" },
                                                       { PageState::savePanel, "save_panel_open" } };

    for (auto [state, name] : states)
        for (auto size : SnapshotSheet::editorSizes)
            SnapshotRegistry::getInstance().add ("library/page_" + juce::String (name) + "_" + juce::String (size.x) + "x" + juce::String (size.y),
                                                 [state = state, size] { return libraryPageIn (state, size.x, size.y); });

    return true;
}();
} // namespace

BRINDLEX_SNAPSHOT ("library/save_panel", savePresetPanelSheet);
BRINDLEX_SNAPSHOT ("library/scroll_bars", scrollBars);
BRINDLEX_SNAPSHOT ("library/filter_and_search", filterAndSearch);
BRINDLEX_SNAPSHOT ("library/preset_rows", presetRows);
// The lambdas fix the size, since a registered function takes no arguments.
BRINDLEX_SNAPSHOT ("library/page_1024x768", [] { return libraryPage (1024, 768); });
BRINDLEX_SNAPSHOT ("library/page_1266x950", [] { return libraryPage (1266, 950); });
