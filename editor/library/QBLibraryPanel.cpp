/*
 * Builds the sound library page from three columns: search, filter and folder tree on the left, a
 * concertina with the category and pack grids in the middle, and the preset list on the right,
 * below the save panel or the pack editor. User actions go to the library manager, which holds the
 * browser folder, the selected pack and the category filter. Its listener callbacks then repaint
 * the section headers, show or hide the pack editor and lay the page out again. Visibility decides
 * the layout of the right column, so code here that shows or hides a panel there calls resized()
 * afterwards. File choosers answer later, when the page may be gone, so their callbacks hold a
 * safe pointer.
 */
#include "editor/library/QBLibraryPanel.h"

#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
#include "editor/framework/QBInfoPanel.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBFilterBox.h"
#include "editor/library/QBPackBox.h"
#include "editor/library/QBPackThumbnailBox.h"
#include "editor/library/QBPresetCategoryBox.h"
#include "editor/library/QBPresetCategoryThumbnail.h"
#include "editor/library/QBPresetList.h"
#include "editor/library/QBPresetListItem.h"
#include "editor/library/QBSavePresetPanel.h"
#include "editor/library/QBSearchBox.h"

namespace
{
// Proportions of the panel (w wide, h high).
constexpr float leftColumnPercentOfWidth = 20.0f;
// The right column has no constant of its own: it takes what the other two leave, here 51 % of the
// width.
constexpr float middleColumnPercentOfWidth = 29.0f;
constexpr float searchBoxPercent = 7.8f;
constexpr float filterBoxPercent = 25.0f;
constexpr float treeGapPercent = 4.0f;
constexpr float browseButtonPercent = 7.6f;
constexpr float browseButtonBottomPercent = 0.5f;
constexpr float folderRowPercent = 7.6f;
constexpr float savePanelPercent = 35.0f;
constexpr float packEditorPercent = 25.0f;
constexpr float listMarginPercent = 1.0f;
constexpr float listScrollBarPercentOfWidth = 1.0f;
constexpr float sectionHeaderPercent = 3.5f;
// Measured against the middle column, whereas the preset list's scroll bar above is measured
// against the whole panel.
constexpr float gridScrollBarPercentOfColumn = 4.0f;
constexpr float rowHeightPercent = 31.0f;
constexpr int categoryRows = 7;         // 13 categories in rows of two

// The scroll bars' bar: the right 35 % of their width.
constexpr float scrollBarWidthPercent = 35.0f, scrollBarOffsetPercent = 65.0f;

// The section headers.
constexpr int maxHeaderPackNameLength = 19, shortenedHeaderPackNameLength = 18;
// Margin and shadow are shares of the header's height; the text height is a share of the band that
// remains after both.
constexpr float headerMarginPercent = 2.0f, headerShadowPercent = 5.0f, headerTextPercent = 50.0f;
constexpr float headerPointerInsetPercent = 30.0f;
const juce::Colour chosenBandColour { 0xff434153 };
const juce::Colour headerShadowColour { 0x33000000 };

// The folder tree and "Browse More Packs".
const juce::Colour pressedRowColour { 0xff1d1d26 };
// Padding is a share of the tree's width. The icon is 1.5 row heights wide, and its margin is
// taken off both top and bottom, which leaves it 30 % of the row's height.
constexpr float rowPaddingPercentOfTree = 4.0f, rowIconWidthFactor = 1.5f, rowIconMarginPercent = 35.0f;
constexpr float rowTextPercent = 32.0f;
constexpr float browseTextPercent = 31.0f, browseIconInsetPercent = -39.1f, browseIconXPercent = 69.4f;
constexpr float browseIconYOffsetPercent = -18.9f;

// The empty scroll track drawn where a grid needs no scroll bar.
constexpr float emptyTrackWidthFactor = 0.35f;

const juce::String packArchivePattern { "*.qvpack" };
const juce::String iconPatterns { "*.jpg;*.jpeg;*.gif;*.png" };

/** A folder the user keeps, or none (the chooser's own start) when the system names none. */
juce::File specialFolderOrNone (juce::File::SpecialLocationType type)
{
    return QBFileChooser::existingFolderOrNone (juce::File::getSpecialLocation (type));
}

/** The chosen file, or none for a cancelled chooser, a folder or a path that does not exist. */
juce::File chosenExistingFile (const juce::URL& chosen)
{
    if (chosen.isEmpty() || ! chosen.isLocalFile())
        return {};

    // getLocalFile() expects a file URL, so the test above has to come first.
    const auto file = chosen.getLocalFile();
    return file.existsAsFile() ? file : juce::File();
}

// Cuts the fraction off: 7.8 % of 333 is 25.97 and gives 25. Parts worked out this way can add up
// to less than the whole, so layouts give the remainder to one of them.
int percentOf (int value, float p)     { return (int) ((float) value * p / 100.0f); }
} // namespace

//==============================================================================
QBLibraryPanel::NavigatorHeader::NavigatorHeader (QBLibraryManager& libraryManager, Kind headerKind)
    : juce::Button ({}), library (libraryManager), kind (headerKind)
{
    // An opaque component must fill all of its bounds; the fillAll() that starts paintButton()
    // does this.
    setOpaque (true);

    // The packs header lies between the two sections, so it is the one that can be dragged to
    // share out their height.
    if (kind == packs)
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

// Worked out from the library each time it is asked for, so a changed choice needs no more than a
// repaint of the header. A title with a colon means that something is chosen, and paintButton()
// relies on that.
juce::String QBLibraryPanel::NavigatorHeader::getTitle() const
{
    if (kind == packs)
    {
        // The signed cast keeps -1, no pack, negative, so the range check below turns it away
        // together with an index past the end of the list.
        const auto selected = (int) library.getSelectedPackIndex();

        if (! juce::isPositiveAndBelow (selected, (int) library.getPacks().size()))
            return "PACKS";

        auto name = library.getPacks()[(size_t) selected]->name;

        // A name of 19 characters stays whole; one of 20 is cut to 18 plus two dots, so no name
        // takes more than 20 characters.
        if (name.length() > maxHeaderPackNameLength)
            name = name.substring (0, shortenedHeaderPackNameLength) + "..";

        return "PACKS: " + name;
    }

    const auto category = (int) library.getPresetFilterCategory();

    if (category == 0)
        return "CATEGORIES";

    // Filter values are category numbers raised by the tag offset, which leaves 0 free for "no
    // filter"; the offset comes off again to look up the name.
    return "CATEGORIES: " + QBPresetCategoryThumbnail::getCategoryName (category - QBChoiceLists::categoryTagOffset);
}

void QBLibraryPanel::NavigatorHeader::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (QBUI::themeDeepColour);

    // The colon in the title is the test for a choice, so rewording getTitle() can change the
    // band's colour too.
    const auto chosen = getTitle().containsChar (':');
    auto bandColour = chosen ? chosenBandColour : QBUI::themeDarkColour;

    if (highlighted)
        bandColour = bandColour.brighter (0.1f);

    // The side margin is at least one pixel even on a low header; the top margin is used as it
    // comes.
    const auto margin = juce::jmax (1.0f, h * headerMarginPercent / 100.0f);
    // With h = 40 the margins are 0.8 each, the inner height is 38.4, the shadow takes 2 and the
    // band gets 36.4.
    const auto innerHeight = h - 2.0f * h * headerMarginPercent / 100.0f;
    const auto shadow = juce::jmin (innerHeight, h * headerShadowPercent / 100.0f);
    const juce::Rectangle<float> band (margin, h * headerMarginPercent / 100.0f, w - 2.0f * margin, innerHeight - shadow);

    g.setColour (bandColour);
    g.fillRect (band);

    // The shadow fades into the background colour over its own height, so the strip has no visible
    // lower edge.
    g.setGradientFill (juce::ColourGradient::vertical (headerShadowColour, band.getBottom(), QBUI::themeDeepColour, band.getBottom() + shadow));
    g.fillRect (juce::Rectangle<float> (margin, band.getBottom(), w - 2.0f * margin, shadow));

    g.setColour (QBUI::themeTextColour);
    g.setFont (QBFonts::getSemiBoldFont (band.getHeight() * headerTextPercent / 100.0f, 0.1f));
    g.drawText (getTitle(), getLocalBounds().toFloat(), juce::Justification::centred, true);

    if (kind == packs)
    {
        // A square at the band's right end, reduced by 30 % of the band's height on each side: a
        // band 36.4 high leaves a pointer 14.56 wide.
        const auto side = juce::jmin (band.getWidth(), band.getHeight());
        const auto square = juce::Rectangle<float> (band.getRight() - side, band.getY(), side, side)
                                .reduced (band.getHeight() * headerPointerInsetPercent / 100.0f);

        if (auto* pointer = QBImages::getDrawable ("pointer_updown"))
            pointer->drawWithin (g, square, juce::RectanglePlacement::centred, 1.0f);
    }
}

//==============================================================================
QBLibraryPanel::LibraryThumbnailViewport::LibraryThumbnailViewport()
{
    // The framework's viewport lets presses beside its content through; this one takes them.
    setInterceptsMouseClicks (true, true);
}

QBLibraryPanel::LibraryThumbnailViewport::~LibraryThumbnailViewport() = default;

// Draws an empty track where the scroll bar would be, so that a grid short enough to need none
// keeps the same right edge. A thickness of 20 gives a track 7 wide, the same 35 % that the bar
// itself takes.
void QBLibraryPanel::LibraryThumbnailViewport::paintOverChildren (juce::Graphics& g)
{
    if (getVerticalScrollBar().isVisible())
        return;

    const auto width = juce::jmin ((float) getWidth(), emptyTrackWidthFactor * (float) getScrollBarThickness());
    g.setColour (QBUI::themeDarkColour);
    g.fillRoundedRectangle ((float) getWidth() - width, 0.0f, width, (float) getHeight(), width / 2.0f);
}

// Both grids use this class; the cast below gives null for the category grid, so a press there
// leaves the selected pack alone. The pack grid's bottom edge moves up as it scrolls, which lets
// it be compared with the press position at any scroll offset.
void QBLibraryPanel::LibraryThumbnailViewport::mouseDown (const juce::MouseEvent& e)
{
    juce::Viewport::mouseDown (e);

    // Below the last pack thumbnail: no pack.
    if (auto* packs = dynamic_cast<QBPackThumbnailBox*> (getViewedComponent()))
        if (e.y >= packs->getBottom())
            packs->switchAllOff();

    // A touch drags the content, except in the strip at the right that belongs to the scroll bar.
    // Mouse presses do not start the drag scroller.
    if (e.source.isTouch() && e.x < getWidth() - getScrollBarThickness())
        scroller.beginTracking();
}

//==============================================================================
QBLibraryPanel::BrowserItem::BrowserButton::BrowserButton (BrowserItem& owner)
    : juce::Button (owner.getName()), item (owner)
{
}

void QBLibraryPanel::BrowserItem::BrowserButton::paintButton (juce::Graphics& g, bool, bool down)
{
    // Must be stored before paintItem() runs, which reads it to choose the lit icon and text
    // colour.
    item.pressed = down;

    // The tree fills the background of selected rows; a row that is merely pressed gets the same
    // colour here.
    if (down)
        g.fillAll (pressedRowColour);

    item.paintItem (g, getWidth(), getHeight());
}

QBLibraryPanel::BrowserItem::BrowserItem (QBLibraryPanel& owner, Id itemId, juce::String itemName,
                                          juce::Drawable* on, juce::Drawable* off)
    : panel (owner), id (itemId), name (std::move (itemName)), iconOn (on), iconOff (off)
{
}

int QBLibraryPanel::BrowserItem::getItemHeight() const
{
    // The hidden root takes no room (the tree places the rows by the root's previous height).
    return id == root ? 0 : percentOf (panel.getHeight(), folderRowPercent);
}

// With no component the tree draws a row through paintItem() and handles its selection, which is
// what the folder rows need. Action rows get a button instead, owned by the tree, so a click runs
// a command and leaves the current folder selected.
std::unique_ptr<juce::Component> QBLibraryPanel::BrowserItem::createItemComponent()
{
    if (! isAction())
        return nullptr;

    auto button = std::make_unique<BrowserButton> (*this);
    auto& owner = panel;

    // An action row other than importPack is taken to be createPack; a further action would need
    // its own branch here.
    if (id == importPack)
        button->onClick = [&owner] { owner.importPack(); };
    else
        button->onClick = [&owner] { owner.createPack(); };

    return button;
}

// Shared by two callers: the tree for folder rows and BrowserButton for action rows. The width
// passed in is ignored in favour of the tree's, so both kinds line up.
void QBLibraryPanel::BrowserItem::paintItem (juce::Graphics& g, int, int height)
{
    const auto treeWidth = getOwnerView() != nullptr ? getOwnerView()->getWidth() : panel.folderTree->getWidth();
    const auto lit = isSelected() || pressed;
    // In a tree 200 wide with rows 40 high, the padding is 8 and the content 184; the icon box is
    // 60 wide and 12 high, and the text starts at 68 with 124 left for it.
    const auto pad = percentOf (treeWidth, rowPaddingPercentOfTree);
    const auto contentWidth = juce::jmax (0, treeWidth - 2 * pad);
    const auto rowHeight = juce::jmax (0, height);
    auto textX = pad, textWidth = contentWidth;

    // Without an icon for the current state the text starts at the padding and has the whole
    // content width.
    if (auto* icon = lit ? iconOn : iconOff)
    {
        const auto iconWidth = juce::jmin (contentWidth, juce::roundToInt (rowIconWidthFactor * (float) height));
        const auto margin = percentOf (rowHeight, rowIconMarginPercent);
        const juce::Rectangle<int> box (pad, margin, juce::jmax (0, iconWidth), juce::jmax (0, rowHeight - 2 * margin));
        icon->drawWithin (g, box.toFloat(), juce::RectanglePlacement::centred, 1.0f);
        textX = box.getRight();
        textWidth = contentWidth - iconWidth;
    }

    g.setColour (lit ? juce::Colours::white : QBUI::themeTextColour);
    g.setFont (QBFonts::getSemiBoldFont ((float) rowHeight * rowTextPercent / 100.0f, 0.1f));
    g.drawText (name, textX, 0, juce::jmax (0, textWidth), rowHeight, juce::Justification::centredLeft, true);
}

void QBLibraryPanel::BrowserItem::itemSelectionChanged (bool isNowSelected)
{
    // The row that loses the selection is told as well; the newly selected one does the work.
    if (! isNowSelected || isAction())
        return;

    auto& library = panel.manager.getLibraryManager();
    const auto selected = library.getSelectedPackIndex();

    // The user folder with a pack that holds none of the user's presets: no pack.
    if (id == user && juce::isPositiveAndBelow ((int) selected, (int) library.getPacks().size()))
    {
        const auto& presets = library.getPacks()[(size_t) selected]->presets;
        const auto holdsUserPreset = std::any_of (presets.begin(), presets.end(),
                                                  [] (const juce::String& reference) { return reference.startsWithChar ('U'); });

        if (! holdsUserPreset)
        {
            // The pack has to be dropped before the list is rebuilt below, or the rebuild would
            // still find it selected.
            library.setSelectedPackIndex (-1);
            panel.packBox->packListChanged();
        }
    }

    // The cast needs the folder rows' ids to have the same numbers as the manager's folders.
    library.setBrowserFolder ((QBLibraryManager::FolderId) id);
    panel.presetList->rebuildTree (true);
}

//==============================================================================
QBLibraryPanel::QBLibraryPanel (QBManager& owner, QBTagSelectorPanel* tags)
    : manager (owner), tagSelector (tags),
      rootItem (*this, BrowserItem::root, {}, nullptr, nullptr),
      categoriesHeader (owner.getLibraryManager(), NavigatorHeader::categories),
      packsHeader (owner.getLibraryManager(), NavigatorHeader::packs),
      searchBox (std::make_unique<QBSearchBox> (owner)),
      filterBox (std::make_unique<QBFilterBox> (owner, tags)),
      folderTree (std::make_unique<juce::TreeView>()),
      browseButton (std::make_unique<QBTextButton> (QBUI::themeDarkColour)),
      categoryViewport (std::make_unique<LibraryThumbnailViewport>()),
      categoryBox (std::make_unique<QBPresetCategoryBox> (owner.getLibraryManager(), &categoryViewport->scroller)),
      packViewport (std::make_unique<LibraryThumbnailViewport>()),
      packBox (std::make_unique<QBPackThumbnailBox> (owner, &packViewport->scroller)),
      sections (std::make_unique<juce::ConcertinaPanel>()),
      presetList (std::make_unique<QBPresetList> (owner, tags)),
      packEditor (std::make_unique<QBPackBox> (owner)),
      savePresetPanel (std::make_unique<QBSavePresetPanel> (owner, *presetList, tags)),
      iconFolder (specialFolderOrNone (juce::File::userPicturesDirectory)),
      importFolder (specialFolderOrNone (juce::File::userDocumentsDirectory))
{
    // Kept by paint(), which fills the whole panel first.
    setOpaque (true);
    scrollBarLAF.thumbWidthPercent = scrollBarWidthPercent;
    scrollBarLAF.thumbOffsetPercent = scrollBarOffsetPercent;

    addAndMakeVisible (*searchBox);
    // Puts the filter box ahead of siblings without an explicit order when the keyboard focus
    // moves on.
    filterBox->setExplicitFocusOrder (1);
    addAndMakeVisible (*filterBox);

    setUpFolderTree();
    setUpBrowseButton();
    setUpSections();

    presetList->getViewport()->getVerticalScrollBar().setLookAndFeel (&scrollBarLAF);
    addAndMakeVisible (*presetList);
    addChildComponent (*packEditor);
    // A pack may already be selected when the page is built, and no callback will report it, so
    // the first state is read here.
    packEditor->setVisible (manager.getLibraryManager().getSelectedPackIndex() >= 0);
    setUpSavePresetPanel();

    // Registered last, so that a callback finds every child in place.
    manager.getLibraryManager().addListener (this);
}

// Undoes the links to objects that live on or die in another order. The manager is still used
// here, so it must outlive the page.
QBLibraryPanel::~QBLibraryPanel()
{
    manager.getLibraryManager().removeListener (this);
    packViewport->removeComponentListener (this);
    // The root item is a member that the tree merely points to, so the tree lets go of it before
    // either is destroyed.
    folderTree->setRootItem (nullptr);

    // A look-and-feel must not be destroyed while a component still uses it, so each scroll bar
    // given scrollBarLAF has to be released here.
    for (auto* viewport : { categoryViewport.get(), packViewport.get() })
        viewport->getVerticalScrollBar().setLookAndFeel (nullptr);

    presetList->getViewport()->getVerticalScrollBar().setLookAndFeel (nullptr);
}

void QBLibraryPanel::setUpFolderTree()
{
    // The order of the folder rows matters: getFolderItem() uses the manager's folder number as
    // the position in this list. New actions belong after the folders.
    struct Row { BrowserItem::Id id; const char* name; const char* iconOn; const char* iconOff; };
    const Row rows[] { { BrowserItem::sounds, "Sounds", "sounds_on", "sounds_off" },
                       { BrowserItem::user, "User", "user_on", "user_off" },
                       { BrowserItem::favorites, "Favorites", "fav_on", "fav_off" },
                       { BrowserItem::importPack, "Import Pack", "import_expansion_on", "import_expansion_off" },
                       { BrowserItem::createPack, "Create Pack", "create_expansion_on", "create_expansion_off" } };

    // The root takes ownership of the items, hence the plain new.
    for (const auto& row : rows)
        rootItem.addSubItem (new BrowserItem (*this, row.id, row.name, QBImages::getDrawable (row.iconOn),
                                              QBImages::getDrawable (row.iconOff)));

    folderTree->setRootItemVisible (false);
    folderTree->setIndentSize (0);
    folderTree->setOpenCloseButtonsVisible (false);
    folderTree->setColour (juce::TreeView::backgroundColourId, QBUI::themeDarkColour);
    folderTree->setColour (juce::TreeView::selectedItemBackgroundColourId, pressedRowColour);
    folderTree->setRootItem (&rootItem);
    // The rows show only while the root is open, and the hidden root gives the user nothing to
    // open it with.
    rootItem.setOpen (true);
    addAndMakeVisible (*folderTree);
}

void QBLibraryPanel::setUpBrowseButton()
{
    auto& button = *browseButton;
    button.setOpaque (false);
    button.setButtonText ("Browse More Packs");
    button.imageOn = button.imageOff = QBImages::getDrawable ("keyboard");
    button.showImage = true;
    button.fillColour = QBUI::themeRaisedColour;
    button.fillOnColour = pressedRowColour;
    button.textColour = button.textOnColour = juce::Colours::white;
    button.textHeightPercent = browseTextPercent;
    button.imageInsetPercent = browseIconInsetPercent;
    button.imageXPercent = browseIconXPercent;
    button.imageYOffsetPercent = browseIconYOffsetPercent;

    // A fixed address of our own, never one taken from a pack.
    button.onClick = [this] { openWebPage (juce::URL (QBInfoPanel::projectPage)); };
    addAndMakeVisible (button);
}

void QBLibraryPanel::setUpSavePresetPanel()
{
    // Runs once a preset is saved and leaves the library page altogether. The save panel must be
    // hidden before resized(), which would otherwise still keep its strip free above the list.
    savePresetPanel->onSaved = [this]
    {
        if (manager.getCurrentExtraPanel() != QBExtraPanel::none)
            manager.setCurrentExtraPanel (QBExtraPanel::none);

        manager.setShowLibraryPanel (false);
        manager.getLibraryManager().previewPreset ({});
        savePresetPanel->setVisible (false);
        resized();
    };

    // Added hidden; setShowSavePresetPanel() brings it up.
    addChildComponent (*savePresetPanel);
}

void QBLibraryPanel::setUpSections()
{
    const std::pair<LibraryThumbnailViewport*, juce::Component*> grids[] { { categoryViewport.get(), categoryBox.get() },
                                                                          { packViewport.get(), packBox.get() } };

    for (auto [viewport, grid] : grids)
    {
        // False leaves the grid owned by this page, which also holds it in a unique_ptr; true
        // would delete it twice.
        viewport->setViewedComponent (grid, false);
        viewport->getVerticalScrollBar().setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        viewport->getVerticalScrollBar().setLookAndFeel (&scrollBarLAF);
        viewport->setScrollBarsShown (true, false);
    }

    // Dragging a section header resizes this viewport without a call to the page's resized(), so
    // the page listens for it; see componentMovedOrResized().
    packViewport->addComponentListener (this);
    packBox->onPackIconRequest = [this] (juce::int16 packIndex) { choosePackIcon (packIndex); };

    // Neither the viewports nor the headers are handed over: the false arguments keep them owned
    // by the page.
    sections->addPanel (0, categoryViewport.get(), false);
    sections->setCustomPanelHeader (categoryViewport.get(), &categoriesHeader, false);
    sections->addPanel (1, packViewport.get(), false);
    sections->setCustomPanelHeader (packViewport.get(), &packsHeader, false);
    addAndMakeVisible (*sections);
}

// A number with no row gives null, so callers test the result.
QBLibraryPanel::BrowserItem* QBLibraryPanel::getFolderItem (int folder) const
{
    return dynamic_cast<BrowserItem*> (rootItem.getSubItem (folder));
}

// Brings the page in line with the manager: the folder row first, then the preset list, then the
// grids. Selecting a folder row here does notify, so itemSelectionChanged() runs and may drop the
// selected pack.
void QBLibraryPanel::selectCurrentFolderItem()
{
    auto& library = manager.getLibraryManager();

    if (auto* item = getFolderItem ((int) library.getBrowserFolder()))
        if (item->canBeSelected() && ! item->isSelected())
            item->setSelected (true, true);

    // The row height is 0 until the first layout, so the opening size of the packs section, one
    // row, waits for it. It is set once; later calls keep whatever height the user has dragged.
    if (firstShow && rowHeight > 0)
    {
        sections->setPanelSize (packViewport.get(), rowHeight, false);
        firstShow = false;
    }

    presetList->rebuildTree (false);

    // Looked up after the rebuild, so that the row belongs to the current tree. The loaded preset
    // may not be in the list shown, and then nothing is selected.
    if (auto* loaded = presetList->findRow (library.getLoadedPresetName()))
    {
        loaded->setSelected (true, true);
        presetList->scrollToKeepItemVisible (loaded);
    }

    packBox->packListChanged();

    // With no category filter set, no category button may stay lit.
    if (library.getPresetFilterCategory() == 0)
        categoryBox->switchAllOffQuietly();
}

void QBLibraryPanel::setShowSavePresetPanel (bool show)
{
    auto& library = manager.getLibraryManager();
    library.previewPreset ({});

    if (show)
    {
        // Ends any pack editing first, since the save panel takes the editor's place at the top of
        // the column.
        packEditor->setEditing (false, false);
        savePresetPanel->nameField.setText (QBLibraryManager::getPresetDisplayName (library.getLoadedPresetName()), true);
        savePresetPanel->tags = library.getLoadedPresetTags();
        savePresetPanel->updateTagButtons();
    }

    // The fields are filled before the panel appears, but the focus is taken after it, as a hidden
    // component cannot get the keyboard focus.
    savePresetPanel->setVisible (show);

    if (show)
    {
        savePresetPanel->nameField.grabKeyboardFocus();
        savePresetPanel->nameField.selectAll();
    }

    resized();
}

// Returns at once; the import itself starts in the callback when a file has been chosen.
void QBLibraryPanel::importPack()
{
    QBFileChooser::Request request;
    request.title = "Import pack..";
    request.initialFileOrDirectory = QBFileChooser::existingFolderOrNone (importFolder);
    request.filePatterns = packArchivePattern;
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    request.parent = this;

    fileChooser.launch (request, [safeThis = juce::Component::SafePointer<QBLibraryPanel> (this)] (const juce::URL& chosen)
    {
        const auto archive = chosenExistingFile (chosen);

        if (safeThis == nullptr || archive == juce::File())
            return;

        // Remembered before the import starts, so the next chooser opens here whatever comes of
        // this archive.
        safeThis->importFolder = archive.getParentDirectory();
        safeThis->manager.getLibraryManager().importPack (juce::URL (archive));
    });
}

void QBLibraryPanel::choosePackIcon (juce::int16 packIndex)
{
    auto& packs = manager.getLibraryManager().getPacks();

    // The index comes from the grid, so it is checked against the current list before use.
    if (! juce::isPositiveAndBelow ((int) packIndex, (int) packs.size()))
        return;

    const auto& pack = *packs[(size_t) packIndex];

    QBFileChooser::Request request;
    request.title = "Load icon for pack [" + pack.name + "]..";
    request.initialFileOrDirectory = QBFileChooser::existingFolderOrNone (iconFolder);
    request.filePatterns = iconPatterns;
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    request.parent = this;

    // The pack is followed by its identity: a removal while the chooser is open moves the others.
    fileChooser.launch (request, [safeThis = juce::Component::SafePointer<QBLibraryPanel> (this),
                                  identity = pack.identity.get()] (const juce::URL& chosen)
    {
        const auto picture = chosenExistingFile (chosen);

        if (safeThis == nullptr || picture == juce::File())
            return;

        safeThis->iconFolder = picture.getParentDirectory();
        // Looks the pack up again at its present position. If it is gone the index is negative and
        // the picture is dropped, though its folder is still remembered.
        const auto index = safeThis->packBox->findPack (identity);

        if (index >= 0)
            safeThis->manager.getLibraryManager().setPackIconImage (index, picture, {});
    });
}

void QBLibraryPanel::createPack()
{
    // Has to come first: dropping the selection can lead to selectedPackChanged(), which ends
    // editing and hides the editor, undoing the two calls below if it came after them.
    packBox->switchAllOff();
    packEditor->setEditing (true, true);
    packEditor->setVisible (true);
    resized();
}

//==============================================================================
void QBLibraryPanel::browserFolderChanged()
{
    // Without a notification, because the manager already has this folder; itemSelectionChanged()
    // would set it again and rebuild the preset list.
    if (auto* item = getFolderItem ((int) manager.getLibraryManager().getBrowserFolder()))
        item->setSelected (true, true, juce::dontSendNotification);
}

void QBLibraryPanel::selectedPackChanged()
{
    const auto selected = manager.getLibraryManager().getSelectedPackIndex() >= 0;
    // A change of pack ends editing, so the editor shrinks from the full column back to its strip.
    packEditor->setEditing (false, false);
    packEditor->setVisible (selected);
    packsHeader.repaint();
    resized();

    if (selected)
        packEditor->repaint();
}

void QBLibraryPanel::presetFilterChanged()
{
    categoriesHeader.repaint();
}

void QBLibraryPanel::packListChanged()
{
    // The number of packs sets the height of the pack grid, so the layout is worked out again.
    resized();
}

void QBLibraryPanel::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // With no packs the grid fills its viewport, so that its empty-state text stays centred.
    if (&component == packViewport.get() && wasResized && manager.getLibraryManager().getPacks().empty())
        packBox->setSize (packViewport->getWidth(), packViewport->getHeight());
}

//==============================================================================
QBLibraryPanel::Columns QBLibraryPanel::getColumns() const
{
    // The widths are cut to whole pixels and the right column takes the rest, so no gap is left: a
    // width of 999 gives 199, 289 and 511.
    const auto w = getWidth(), h = getHeight();
    const auto leftWidth = juce::jmin (w, percentOf (w, leftColumnPercentOfWidth));
    const auto middleWidth = juce::jmin (w - leftWidth, percentOf (w, middleColumnPercentOfWidth));
    const auto x = leftWidth + middleWidth;

    return { { 0, 0, leftWidth, h }, { leftWidth, 0, middleWidth, h }, { x, 0, w - x, h } };
}

void QBLibraryPanel::paint (juce::Graphics& g)
{
    const auto columns = getColumns();
    g.fillAll (QBUI::themeDeepColour);
    g.setColour (QBUI::themeDarkColour);
    // Shows in the gap between the filter box and the folder tree, which no child covers.
    g.fillRect (columns.left);
}

void QBLibraryPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto columns = getColumns();

    layOutLeftColumn (columns.left);
    // Must precede layOutGrids(), which reads the pack viewport's size when there are no packs.
    sections->setBounds (columns.middle);

    for (auto* viewport : { categoryViewport.get(), packViewport.get() })
        sections->setPanelHeaderSize (viewport, percentOf (h, sectionHeaderPercent));

    layOutGrids (columns.middle.getWidth());
    layOutRightColumn (columns.right);

    presetList->getViewport()->setScrollBarThickness (percentOf (w, listScrollBarPercentOfWidth));
}

// Each part takes at most what those above it left. At a height of 1000 the search box gets 78,
// the filter box 250 and the gap 40, so the tree starts at 368.
void QBLibraryPanel::layOutLeftColumn (juce::Rectangle<int> column)
{
    const auto h = getHeight(), width = column.getWidth();
    const auto searchHeight = juce::jmin (h, percentOf (h, searchBoxPercent));
    const auto filterHeight = juce::jmin (h - searchHeight, percentOf (h, filterBoxPercent));
    searchBox->setBounds (0, 0, width, searchHeight);
    filterBox->setBounds (0, searchHeight, width, filterHeight);

    const auto rest = h - searchHeight - filterHeight;
    const auto gap = juce::jmin (rest, percentOf (h, treeGapPercent));
    const auto buttonHeight = juce::jmin (rest - gap, percentOf (h, browseButtonPercent));
    browseButton->setBounds (0, h - buttonHeight - percentOf (h, browseButtonBottomPercent), width, buttonHeight);
    folderTree->setBounds (0, searchHeight + filterHeight + gap, width, rest - gap - buttonHeight);

    // The rows' height follows the page's. Setting the root again rebuilds the rows at once (a
    // change the tree is told of waits for a posted update, and the page may be drawn first).
    const auto rowHeight = percentOf (h, folderRowPercent);

    // Stores the new height and compares the old one in a single step, so the rows are rebuilt
    // when the height changes and not on every layout.
    if (std::exchange (folderRowHeight, rowHeight) != rowHeight)
    {
        // The tree ignores a root it already has, so it is cleared first.
        folderTree->setRootItem (nullptr);
        folderTree->setRootItem (&rootItem);
    }
}

void QBLibraryPanel::layOutGrids (int middleWidth)
{
    // Kept in a member because selectCurrentFolderItem() sizes the packs section with it.
    rowHeight = percentOf (getHeight(), rowHeightPercent);

    for (auto* viewport : { categoryViewport.get(), packViewport.get() })
    {
        const auto thickness = percentOf (middleWidth, gridScrollBarPercentOfColumn);

        // A column narrower than 25 pixels gives 0, which JUCE takes as a request for the default
        // thickness.
        if (thickness > 0)
            viewport->setScrollBarThickness (thickness);
    }

    categoryBox->setSize (middleWidth, categoryRows * rowHeight);

    const auto numPacks = (int) manager.getLibraryManager().getPacks().size();

    // Two packs to a row, rounded up: 5 packs give (5 + 1) / 2 = 3 rows, and 4 give 2.
    if (numPacks > 0)
        packBox->setSize (middleWidth, (numPacks + 1) / 2 * rowHeight);
    else
        packBox->setSize (packViewport->getWidth(), packViewport->getHeight());
}

void QBLibraryPanel::layOutRightColumn (juce::Rectangle<int> column)
{
    const auto h = getHeight();
    auto top = 0;
    auto editorStrip = 0;

    // Set ahead of the bounds, so that a layout set off by setBounds() already sees the new
    // height.
    packEditor->referenceHeight = h;

    // The save panel takes precedence: while it shows, the pack editor gets no strip, even if it
    // is visible.
    if (savePresetPanel->isVisible())
    {
        top = juce::jmin (h, percentOf (h, savePanelPercent));
        savePresetPanel->setBounds (column.withHeight (top));
    }
    else if (packEditor->isVisible())
    {
        editorStrip = percentOf (h, packEditorPercent);
        // While editing, the editor covers the whole column, in front of the list because it was
        // added later. The list is still placed below the 25 % strip, so it needs no move when
        // editing ends.
        packEditor->setBounds (column.withHeight (packEditor->isEditing() ? h : juce::jmax (0, editorStrip)));
    }

    // The margin is kept above and below the list. At a height of 1000 the save panel puts the
    // list at 360 with a height of 630; the pack editor's strip puts it at 260 with 730.
    const auto margin = percentOf (h, listMarginPercent);
    presetList->setReferenceHeight (h);
    presetList->setBounds (column.getX(), top + editorStrip + margin, juce::jmax (0, column.getWidth()),
                           juce::jmax (0, h - top - 2 * margin - editorStrip));
}
