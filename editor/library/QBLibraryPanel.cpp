#include "editor/library/QBLibraryPanel.h"

#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBImages.h"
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
constexpr float middleColumnPercentOfWidth = 29.0f;
constexpr float searchBoxPercent = 7.8f;
constexpr float filterBoxPercent = 25.0f;
constexpr float savePanelPercent = 35.0f;
constexpr float packEditorPercent = 25.0f;
constexpr float listMarginPercent = 1.0f;
constexpr float listScrollBarPercentOfWidth = 1.0f;
constexpr float sectionHeaderPercent = 3.5f;
constexpr float gridScrollBarPercentOfColumn = 4.0f;
constexpr float rowHeightPercent = 31.0f;
constexpr int categoryRows = 7;         // 13 categories in rows of two

// The scroll bars' bar: the right 35 % of their width.
constexpr float scrollBarWidthPercent = 35.0f, scrollBarOffsetPercent = 65.0f;

// The section headers.
constexpr int maxHeaderPackNameLength = 19, shortenedHeaderPackNameLength = 18;
constexpr float headerMarginPercent = 2.0f, headerShadowPercent = 5.0f, headerTextPercent = 50.0f;
constexpr float headerPointerInsetPercent = 30.0f;
const juce::Colour chosenBandColour { 0xff434153 };
const juce::Colour headerShadowColour { 0x33000000 };

int percentOf (int value, float p)     { return (int) ((float) value * p / 100.0f); }
} // namespace

//==============================================================================
QBLibraryPanel::NavigatorHeader::NavigatorHeader (QBLibraryManager& libraryManager, Kind headerKind)
    : juce::Button ({}), library (libraryManager), kind (headerKind)
{
    setOpaque (true);

    if (kind == packs)
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

juce::String QBLibraryPanel::NavigatorHeader::getTitle() const
{
    if (kind == packs)
    {
        const auto selected = (int) library.getSelectedPackIndex();

        if (! juce::isPositiveAndBelow (selected, (int) library.getPacks().size()))
            return "PACKS";

        auto name = library.getPacks()[(size_t) selected]->name;

        if (name.length() > maxHeaderPackNameLength)
            name = name.substring (0, shortenedHeaderPackNameLength) + "..";

        return "PACKS: " + name;
    }

    const auto category = (int) library.getPresetFilterCategory();

    if (category == 0)
        return "CATEGORIES";

    return "CATEGORIES: " + QBPresetCategoryThumbnail::getCategoryName (category - QBChoiceLists::categoryTagOffset);
}

void QBLibraryPanel::NavigatorHeader::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (QBUI::themeDeepColour);

    const auto chosen = getTitle().containsChar (':');
    auto bandColour = chosen ? chosenBandColour : QBUI::themeDarkColour;

    if (highlighted)
        bandColour = bandColour.brighter (0.1f);

    const auto margin = juce::jmax (1.0f, h * headerMarginPercent / 100.0f);
    const auto innerHeight = h - 2.0f * h * headerMarginPercent / 100.0f;
    const auto shadow = juce::jmin (innerHeight, h * headerShadowPercent / 100.0f);
    const juce::Rectangle<float> band (margin, h * headerMarginPercent / 100.0f, w - 2.0f * margin, innerHeight - shadow);

    g.setColour (bandColour);
    g.fillRect (band);

    g.setGradientFill (juce::ColourGradient::vertical (headerShadowColour, band.getBottom(), QBUI::themeDeepColour, band.getBottom() + shadow));
    g.fillRect (juce::Rectangle<float> (margin, band.getBottom(), w - 2.0f * margin, shadow));

    g.setColour (QBUI::themeTextColour);
    g.setFont (QBFonts::getSemiBoldFont (band.getHeight() * headerTextPercent / 100.0f, 0.1f));
    g.drawText (getTitle(), getLocalBounds().toFloat(), juce::Justification::centred, true);

    if (kind == packs)
    {
        const auto side = juce::jmin (band.getWidth(), band.getHeight());
        const auto square = juce::Rectangle<float> (band.getRight() - side, band.getY(), side, side)
                                .reduced (band.getHeight() * headerPointerInsetPercent / 100.0f);

        if (auto* pointer = QBImages::getDrawable ("pointer_updown"))
            pointer->drawWithin (g, square, juce::RectanglePlacement::centred, 1.0f);
    }
}

//==============================================================================
QBLibraryPanel::LibraryThumbnailViewport::LibraryThumbnailViewport() = default;
QBLibraryPanel::LibraryThumbnailViewport::~LibraryThumbnailViewport() = default;

//==============================================================================
QBLibraryPanel::QBLibraryPanel (QBManager& owner, QBTagSelectorPanel* tags)
    : manager (owner), tagSelector (tags),
      categoriesHeader (owner.getLibraryManager(), NavigatorHeader::categories),
      packsHeader (owner.getLibraryManager(), NavigatorHeader::packs),
      searchBox (std::make_unique<QBSearchBox> (owner)),
      filterBox (std::make_unique<QBFilterBox> (owner, tags)),
      categoryViewport (std::make_unique<LibraryThumbnailViewport>()),
      categoryBox (std::make_unique<QBPresetCategoryBox> (owner.getLibraryManager(), &categoryViewport->scroller)),
      packViewport (std::make_unique<LibraryThumbnailViewport>()),
      packBox (std::make_unique<QBPackThumbnailBox> (owner, &packViewport->scroller)),
      sections (std::make_unique<juce::ConcertinaPanel>()),
      presetList (std::make_unique<QBPresetList> (owner, tags)),
      packEditor (std::make_unique<QBPackBox> (owner)),
      savePresetPanel (std::make_unique<QBSavePresetPanel> (owner, *presetList, tags)),
      plate (&owner, "LIBRARY")
{
    setOpaque (true);
    scrollBarLAF.thumbWidthPercent = scrollBarWidthPercent;
    scrollBarLAF.thumbOffsetPercent = scrollBarOffsetPercent;

    addAndMakeVisible (*searchBox);
    filterBox->setExplicitFocusOrder (1);
    addAndMakeVisible (*filterBox);

    setUpSections();

    presetList->getViewport()->getVerticalScrollBar().setLookAndFeel (&scrollBarLAF);
    addAndMakeVisible (*presetList);
    addChildComponent (*packEditor);
    packEditor->setVisible (manager.getLibraryManager().getSelectedPackIndex() >= 0);
    addChildComponent (*savePresetPanel);

    manager.getLibraryManager().addListener (this);
}

QBLibraryPanel::~QBLibraryPanel()
{
    manager.getLibraryManager().removeListener (this);
    packViewport->removeComponentListener (this);

    for (auto* viewport : { categoryViewport.get(), packViewport.get() })
        viewport->getVerticalScrollBar().setLookAndFeel (nullptr);

    presetList->getViewport()->getVerticalScrollBar().setLookAndFeel (nullptr);
}

void QBLibraryPanel::setUpSections()
{
    const std::pair<LibraryThumbnailViewport*, juce::Component*> grids[] { { categoryViewport.get(), categoryBox.get() },
                                                                          { packViewport.get(), packBox.get() } };

    for (auto [viewport, grid] : grids)
    {
        viewport->setViewedComponent (grid, false);
        viewport->getVerticalScrollBar().setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        viewport->getVerticalScrollBar().setLookAndFeel (&scrollBarLAF);
        viewport->setScrollBarsShown (true, false);
    }

    packViewport->addComponentListener (this);

    sections->addPanel (0, categoryViewport.get(), false);
    sections->setCustomPanelHeader (categoryViewport.get(), &categoriesHeader, false);
    sections->addPanel (1, packViewport.get(), false);
    sections->setCustomPanelHeader (packViewport.get(), &packsHeader, false);
    addAndMakeVisible (*sections);
}

void QBLibraryPanel::selectCurrentFolderItem()
{
    plate.record ("selectCurrentFolderItem");

    if (firstShow && rowHeight > 0)
    {
        sections->setPanelSize (packViewport.get(), rowHeight, false);
        firstShow = false;
    }

    presetList->rebuildTree (false);

    if (auto* loaded = presetList->findRow (manager.getLibraryManager().getLoadedPresetName()))
    {
        loaded->setSelected (true, true);
        presetList->scrollToKeepItemVisible (loaded);
    }

    packBox->packListChanged();

    if (manager.getLibraryManager().getPresetFilterCategory() == 0)
        categoryBox->switchAllOffQuietly();
}

void QBLibraryPanel::setShowSavePresetPanel (bool show)
{
    plate.record ("setShowSavePresetPanel " + juce::String (show ? 1 : 0));

    if (show)
        packEditor->setEditing (false, false);

    savePresetPanel->setVisible (show);
    resized();
}

//==============================================================================
void QBLibraryPanel::selectedPackChanged()
{
    const auto selected = manager.getLibraryManager().getSelectedPackIndex() >= 0;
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
    g.fillRect (columns.left);
}

void QBLibraryPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto columns = getColumns();

    const auto searchHeight = juce::jmin (h, percentOf (h, searchBoxPercent));
    searchBox->setBounds (0, 0, columns.left.getWidth(), searchHeight);
    filterBox->setBounds (0, searchHeight, columns.left.getWidth(), juce::jmin (h - searchHeight, percentOf (h, filterBoxPercent)));

    sections->setBounds (columns.middle);

    for (auto* viewport : { categoryViewport.get(), packViewport.get() })
        sections->setPanelHeaderSize (viewport, percentOf (h, sectionHeaderPercent));

    layOutGrids (columns.middle.getWidth());
    layOutRightColumn (columns.right);

    presetList->getViewport()->setScrollBarThickness (percentOf (w, listScrollBarPercentOfWidth));
}

void QBLibraryPanel::layOutGrids (int middleWidth)
{
    rowHeight = percentOf (getHeight(), rowHeightPercent);

    for (auto* viewport : { categoryViewport.get(), packViewport.get() })
    {
        const auto thickness = percentOf (middleWidth, gridScrollBarPercentOfColumn);

        if (thickness > 0)
            viewport->setScrollBarThickness (thickness);
    }

    categoryBox->setSize (middleWidth, categoryRows * rowHeight);

    const auto numPacks = (int) manager.getLibraryManager().getPacks().size();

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

    packEditor->referenceHeight = h;

    if (savePresetPanel->isVisible())
    {
        top = juce::jmin (h, percentOf (h, savePanelPercent));
        savePresetPanel->setBounds (column.withHeight (top));
    }
    else if (packEditor->isVisible())
    {
        editorStrip = percentOf (h, packEditorPercent);
        packEditor->setBounds (column.withHeight (packEditor->isEditing() ? h : juce::jmax (0, editorStrip)));
    }

    const auto margin = percentOf (h, listMarginPercent);
    presetList->setReferenceHeight (h);
    presetList->setBounds (column.getX(), top + editorStrip + margin, juce::jmax (0, column.getWidth()),
                           juce::jmax (0, h - top - 2 * margin - editorStrip));
}
