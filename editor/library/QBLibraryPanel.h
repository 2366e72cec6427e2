#pragma once

#include "core/qbr/ViewportDragScroller.h"
#include "editor/framework/QBPlaceholderPlate.h"
#include "editor/library/QBScrollBarLAF.h"
#include "library/QBLibraryManager.h"

class QBManager;
class QBTagSelectorPanel;
class QBSearchBox;
class QBFilterBox;
class QBPresetList;
class QBPackBox;
class QBSavePresetPanel;
class QBPresetCategoryBox;
class QBPackThumbnailBox;

/**
    Page 7, the library: the folder navigator, pack and category thumbnails, the preset list,
    the pack editor and the save-preset overlay. The preset bar reaches its preset list and its
    save-preset panel.

    Built so far: the left column's search box and genre filter; the middle column's two
    sections, the categories and the packs, as thumbnail grids in a concertina (the packs open to
    one row when the page first shows); the right column's pack editor while a pack is selected
    or made, the save-preset overlay while it shows, and the preset list below them. Message thread only.
*/
class QBLibraryPanel : public juce::Component,
                       public juce::ComponentListener,
                       public QBLibraryManager::Listener
{
public:
    /** The header of a section of the middle column: its title over a band, the chosen
        category or pack after it. */
    class NavigatorHeader : public juce::Button
    {
    public:
        enum Kind { categories = 0, packs = 1 };

        NavigatorHeader (QBLibraryManager& library, Kind kind);
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        /** The title with the current choice: "PACKS: name", "CATEGORIES: Bass". */
        juce::String getTitle() const;

    private:
        QBLibraryManager& library;
        const Kind kind;
    };

    /** The viewport of a thumbnail grid, scrolled by dragging its thumbnails. */
    class LibraryThumbnailViewport : public juce::Viewport
    {
    public:
        LibraryThumbnailViewport();
        ~LibraryThumbnailViewport() override;

        qbr::ViewportDragScroller scroller { *this };
    };

    QBLibraryPanel (QBManager& manager, QBTagSelectorPanel* tagSelector);
    ~QBLibraryPanel() override;

    /** Shows the library's current folder: the list is rebuilt with the loaded preset's row
        selected and in view. The first time, the packs section opens to one row. */
    void selectCurrentFolderItem();

    /** Shows the save-preset overlay, filled with the loaded preset's name, or hides it. */
    void setShowSavePresetPanel (bool show);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    void selectedPackChanged() override;
    void presetFilterChanged() override;
    void packListChanged() override;

    /** The height of one row of thumbnails. */
    int getRowHeight() const noexcept       { return rowHeight; }

    QBManager& manager;
    QBTagSelectorPanel* tagSelector;
    NavigatorHeader categoriesHeader, packsHeader;
    QBScrollBarLAF scrollBarLAF;
    std::unique_ptr<QBSearchBox> searchBox;
    std::unique_ptr<QBFilterBox> filterBox;
    std::unique_ptr<LibraryThumbnailViewport> categoryViewport;
    std::unique_ptr<QBPresetCategoryBox> categoryBox;
    std::unique_ptr<LibraryThumbnailViewport> packViewport;
    std::unique_ptr<QBPackThumbnailBox> packBox;
    std::unique_ptr<juce::ConcertinaPanel> sections;
    std::unique_ptr<QBPresetList> presetList;
    std::unique_ptr<QBPackBox> packEditor;
    std::unique_ptr<QBSavePresetPanel> savePresetPanel;
    QBPlaceholderPlate plate;

private:
    /** The columns of a panel of this size: the left one, the middle one and the right one. */
    struct Columns { juce::Rectangle<int> left, middle, right; };
    Columns getColumns() const;

    void setUpSections();
    void layOutGrids (int middleWidth);
    void layOutRightColumn (juce::Rectangle<int> column);

    int rowHeight = 0;
    bool firstShow = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLibraryPanel)
};
