#pragma once

#include "editor/framework/QBPlaceholderPlate.h"
#include "editor/library/QBScrollBarLAF.h"

class QBManager;
class QBTagSelectorPanel;
class QBSearchBox;
class QBFilterBox;
class QBPresetList;
class QBPackBox;
class QBSavePresetPanel;

/**
    Page 7, the library: the folder navigator, pack and category thumbnails, the preset list,
    the pack editor and the save-preset overlay. The preset bar reaches its preset list and its
    save-preset panel.

    Built so far: the left column's search box and genre filter and the right column's preset
    list (placed as with no pack selected), with the save-preset overlay above the list while it
    shows. The middle column holds the pack editor's stand-in and a plate for what is to come.
    Message thread only.
*/
class QBLibraryPanel : public juce::Component
{
public:
    QBLibraryPanel (QBManager& manager, QBTagSelectorPanel* tagSelector);
    ~QBLibraryPanel() override;

    /** Shows the library's current folder: the list is rebuilt with the loaded preset's row
        selected and in view. */
    void selectCurrentFolderItem();

    /** Shows the save-preset overlay, filled with the loaded preset's name, or hides it. */
    void setShowSavePresetPanel (bool show);

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    QBTagSelectorPanel* tagSelector;
    QBScrollBarLAF scrollBarLAF;
    std::unique_ptr<QBSearchBox> searchBox;
    std::unique_ptr<QBFilterBox> filterBox;
    std::unique_ptr<QBPresetList> presetList;
    std::unique_ptr<QBPackBox> packEditor;
    std::unique_ptr<QBSavePresetPanel> savePresetPanel;
    QBPlaceholderPlate plate;

private:
    /** The columns of a panel of this size: the left one, the middle one and the right one. */
    struct Columns { juce::Rectangle<int> left, middle, right; };
    Columns getColumns() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLibraryPanel)
};
