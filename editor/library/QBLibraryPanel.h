#pragma once

#include "core/qbr/ViewportDragScroller.h"
#include "editor/framework/QBFileChooser.h"
#include "editor/framework/QBHyperlinkButton.h"
#include "editor/framework/QBTextButton.h"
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
    Page 7, the library. The left column holds the search box, the genre filter, the folder tree
    ("Sounds", "User", "Favorites", and the "Import Pack" and "Create Pack" actions) and "Browse
    More Packs"; the middle column the categories and the packs as thumbnail grids in a
    concertina (the packs open to one row when the page first shows); the right column the pack
    editor while a pack is selected or made, the save-preset overlay while it shows, and the
    preset list below them.

    The page keeps no library data: every choice goes into the library manager, and every change
    there comes back through its listener slots. Nothing here edits an engine, so no undo step
    is recorded. Message thread only.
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

    /** The viewport of a thumbnail grid, scrolled by dragging its thumbnails. A press below the
        last pack thumbnail deselects the pack. */
    class LibraryThumbnailViewport : public juce::Viewport
    {
    public:
        LibraryThumbnailViewport();
        ~LibraryThumbnailViewport() override;

        void paintOverChildren (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;

        qbr::ViewportDragScroller scroller { *this };
    };

    /** A row of the folder tree: a folder (ids 0 to 2, the library's FolderId) that the tree
        selects, or an action (3 "Import Pack", 4 "Create Pack") drawn on a button of its own. */
    class BrowserItem : public juce::TreeViewItem
    {
    public:
        /** The button of an action row: pressed, it draws the row lit. */
        class BrowserButton : public juce::Button
        {
        public:
            explicit BrowserButton (BrowserItem& item);
            void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        private:
            BrowserItem& item;
        };

        enum Id : juce::int16 { sounds = 0, user = 1, favorites = 2, importPack = 3, createPack = 4, root = 16 };

        BrowserItem (QBLibraryPanel& owner, Id id, juce::String name, juce::Drawable* iconOn, juce::Drawable* iconOff);

        Id getId() const noexcept               { return id; }
        const juce::String& getName() const noexcept    { return name; }
        bool isAction() const noexcept          { return id == importPack || id == createPack; }

        bool mightContainSubItems() override    { return id == root; }
        int getItemHeight() const override;
        bool canBeSelected() const override     { return ! isAction(); }
        std::unique_ptr<juce::Component> createItemComponent() override;
        void paintItem (juce::Graphics& g, int width, int height) override;
        void itemSelectionChanged (bool isNowSelected) override;

        bool pressed = false;     // the action's button is held down

    private:
        QBLibraryPanel& panel;
        const Id id;
        const juce::String name;
        juce::Drawable* iconOn;
        juce::Drawable* iconOff;
    };

    QBLibraryPanel (QBManager& manager, QBTagSelectorPanel* tagSelector);
    ~QBLibraryPanel() override;

    /** Shows the library's current folder: the list is rebuilt with the loaded preset's row
        selected and in view. The first time, the packs section opens to one row. */
    void selectCurrentFolderItem();

    /** Shows the save-preset overlay, filled with the loaded preset's name and tags and its
        name selected for typing, or hides it. Ends any preview. */
    void setShowSavePresetPanel (bool show);

    /** "Import Pack": a chooser for a ".qvpack" archive, which the library imports. */
    void importPack();

    /** A pack thumbnail's pencil: a chooser for the pack's icon picture. */
    void choosePackIcon (juce::int16 packIndex);

    /** "Create Pack": no pack selected, the pack editor on a new pack. */
    void createPack();

    /** The folder tree's row of a library folder, or null. */
    BrowserItem* getFolderItem (int folder) const;

    /** Opens a web page ("Browse More Packs"): the system's browser unless replaced (tests). */
    QBHyperlinkButton::Launcher openWebPage = QBHyperlinkButton::openInBrowser;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    void browserFolderChanged() override;
    void selectedPackChanged() override;
    void presetFilterChanged() override;
    void packListChanged() override;

    /** The height of one row of thumbnails. */
    int getRowHeight() const noexcept       { return rowHeight; }

    QBManager& manager;
    QBTagSelectorPanel* tagSelector;
    BrowserItem rootItem;
    NavigatorHeader categoriesHeader, packsHeader;
    QBScrollBarLAF scrollBarLAF;
    std::unique_ptr<QBSearchBox> searchBox;
    std::unique_ptr<QBFilterBox> filterBox;
    std::unique_ptr<juce::TreeView> folderTree;
    std::unique_ptr<QBTextButton> browseButton;
    std::unique_ptr<LibraryThumbnailViewport> categoryViewport;
    std::unique_ptr<QBPresetCategoryBox> categoryBox;
    std::unique_ptr<LibraryThumbnailViewport> packViewport;
    std::unique_ptr<QBPackThumbnailBox> packBox;
    std::unique_ptr<juce::ConcertinaPanel> sections;
    std::unique_ptr<QBPresetList> presetList;
    std::unique_ptr<QBPackBox> packEditor;
    std::unique_ptr<QBSavePresetPanel> savePresetPanel;

    QBFileChooser fileChooser;
    juce::File iconFolder;      // where the next icon chooser starts: Pictures, then the last icon's folder
    juce::File importFolder;    // where the next import chooser starts: Documents, then the last archive's folder

private:
    /** The columns of a panel of this size: the left one, the middle one and the right one. */
    struct Columns { juce::Rectangle<int> left, middle, right; };
    Columns getColumns() const;

    void setUpFolderTree();
    void setUpBrowseButton();
    void setUpSections();
    void setUpSavePresetPanel();
    void layOutLeftColumn (juce::Rectangle<int> column);
    void layOutGrids (int middleWidth);
    void layOutRightColumn (juce::Rectangle<int> column);

    int rowHeight = 0;
    int folderRowHeight = 0;
    bool firstShow = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLibraryPanel)
};
