#pragma once

#include "library/QBLibraryManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QBManager;
class QBTagSelectorPanel;

namespace qbr { class ViewportDragScroller; }

/**
    The library page's list of presets: one row per preset of the browser folder and pack the
    library has chosen, narrowed by its search text, genres and category, in the order of the
    library's preset sets. A row loads its preset on a double click, sounds it while its play
    button is held, marks it as a favourite, renames, retags or deletes it, and opens to show
    its tags and its layers' groups (the open row is the library's preloaded preset). Selected
    rows drag onto a pack thumbnail, or out of the list to leave the selected pack.

    The list rebuilds only when it is asked to and when the library's pack, filter or favourites
    change; a rebuild makes new rows and keeps the scroll position, and on request the first
    selected row with its openness. The preset bar steps through the rows.

    Its owner sets the reference height on every layout: every row height is a part of it.
    Built once by the library page. Message thread only.
*/
class QBPresetList : public juce::TreeView,
                     public QBLibraryManager::Listener
{
public:
    class PresetItem;

    /** The hidden root: it only holds the rows. */
    class RootItem : public juce::TreeViewItem
    {
    public:
        bool mightContainSubItems() override    { return true; }
    };

    QBPresetList (QBManager& manager, QBTagSelectorPanel* tagSelector);
    ~QBPresetList() override;

    /** Makes every row anew from the library. With `keepSelection`, the first selected row stays
        selected and, when it was, open. */
    void rebuildTree (bool keepSelection);

    /** Loads the preset `offset` rows from the loaded one (+1 next, -1 previous), wrapping at
        both ends; the first row when the loaded preset is not listed. */
    void selectAdjacentPreset (juce::int8 offset);

    /** The height every row height is a part of: the library page's own. */
    void setReferenceHeight (int height);
    int getReferenceHeight() const noexcept             { return referenceHeight; }

    /** Asks whether to delete the preset, naming it with `shownName`; on "Yes" deletes it and
        rebuilds the list. */
    void askToDeletePreset (const juce::String& reference, const juce::String& shownName);

    /** Takes dragged presets out of the selected pack: user presets leave its list (their files
        stay), imported ones are deleted when the user says so. */
    void takeOutOfSelectedPack (const juce::StringArray& references);

    /** What a preset drag carries: "p" + reference for each selected row, in the list's order. */
    juce::var createPresetDragDescription() const;

    /** Makes the tree place its rows again after a row's height changed. */
    void updateRowLayout();

    int getNumRows() const;
    PresetItem* getRow (int index) const;

    /** The first row of that preset, or null. */
    PresetItem* findRow (const juce::String& reference) const;

    /** The references of the selected rows, in the list's order. */
    juce::StringArray getSelectedReferences() const;

    /** Runs a rebuild after the current event: for work that starts in a row, which the rebuild
        deletes. */
    void postRebuild (bool keepSelection);

    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // QBLibraryManager::Listener
    void selectedPackChanged() override;
    void presetFilterChanged() override;
    void favoritesChanged() override;

    qbr::ViewportDragScroller& getDragScroller() noexcept   { return *dragScroller; }

    QBManager& manager;
    QBLibraryManager& library;
    QBTagSelectorPanel* tagSelector;

    /** Set while a preset drag that a row started is under way. */
    bool dragging = false;

private:
    juce::StringArray collectReferences() const;

    std::unique_ptr<qbr::ViewportDragScroller> dragScroller;
    int referenceHeight = 0;
    const juce::XmlElement layoutState { "X" };   // openness left alone: re-applied only to lay out
    std::unique_ptr<RootItem> root;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBPresetList)
};
