#include "editor/library/QBLibraryPanel.h"

#include "core/QBManager.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBFilterBox.h"
#include "editor/library/QBPackBox.h"
#include "editor/library/QBPresetList.h"
#include "editor/library/QBPresetListItem.h"
#include "editor/library/QBSavePresetPanel.h"
#include "editor/library/QBSearchBox.h"
#include "library/QBLibraryManager.h"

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

// The scroll bars' bar: the right 35 % of their width.
constexpr float scrollBarWidthPercent = 35.0f, scrollBarOffsetPercent = 65.0f;

int percentOf (int value, float p)     { return (int) ((float) value * p / 100.0f); }
} // namespace

QBLibraryPanel::QBLibraryPanel (QBManager& owner, QBTagSelectorPanel* tags)
    : manager (owner), tagSelector (tags),
      searchBox (std::make_unique<QBSearchBox> (owner)),
      filterBox (std::make_unique<QBFilterBox> (owner, tags)),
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

    presetList->getViewport()->getVerticalScrollBar().setLookAndFeel (&scrollBarLAF);
    addAndMakeVisible (*presetList);
    addAndMakeVisible (*packEditor);
    addChildComponent (*savePresetPanel);
}

QBLibraryPanel::~QBLibraryPanel()
{
    presetList->getViewport()->getVerticalScrollBar().setLookAndFeel (nullptr);
}

void QBLibraryPanel::selectCurrentFolderItem()
{
    plate.record ("selectCurrentFolderItem");
    presetList->rebuildTree (false);

    if (auto* loaded = presetList->findRow (manager.getLibraryManager().getLoadedPresetName()))
    {
        loaded->setSelected (true, true);
        presetList->scrollToKeepItemVisible (loaded);
    }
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

    plate.paint (g, columns.middle.withTrimmedTop (packEditor->getBottom()));
}

void QBLibraryPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto columns = getColumns();

    const auto searchHeight = juce::jmin (h, percentOf (h, searchBoxPercent));
    searchBox->setBounds (0, 0, columns.left.getWidth(), searchHeight);
    filterBox->setBounds (0, searchHeight, columns.left.getWidth(), juce::jmin (h - searchHeight, percentOf (h, filterBoxPercent)));

    packEditor->setBounds (columns.middle.withHeight (juce::jmin (h, percentOf (h, packEditorPercent))));

    // With no pack selected the list takes the right column below the save panel, if shown.
    auto top = 0;

    if (savePresetPanel->isVisible())
    {
        top = juce::jmin (h, percentOf (h, savePanelPercent));
        savePresetPanel->setBounds (columns.right.withHeight (top));
    }

    const auto margin = percentOf (h, listMarginPercent);
    presetList->setReferenceHeight (h);
    presetList->getViewport()->setScrollBarThickness (percentOf (w, listScrollBarPercentOfWidth));
    presetList->setBounds (columns.right.getX(), top + margin, juce::jmax (0, columns.right.getWidth()),
                           juce::jmax (0, h - top - 2 * margin));
}
