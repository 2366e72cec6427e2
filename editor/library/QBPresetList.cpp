/*
 * Turns the library's preset sets into tree rows. Library callbacks, deletions and drags out of a
 * pack end in rebuildTree, which asks collectReferences for the references to show, makes a new
 * row for each and swaps the whole root. Rows are therefore short-lived: work that outlasts a call
 * keeps a reference string, and a safe pointer to the list, instead of a row. The constructor
 * makes no rows, so the list stays empty until the first rebuild.
 */
#include "editor/library/QBPresetList.h"

#include "core/QBManager.h"
#include "core/qbr/ViewportDragScroller.h"
#include "editor/framework/QBPopupController.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBPresetListItem.h"

QBPresetList::QBPresetList (QBManager& owner, QBTagSelectorPanel* selector)
    : manager (owner), library (owner.getLibraryManager()), tagSelector (selector)
{
    setColour (juce::TreeView::backgroundColourId, QBUI::themeDeepColour);
    setColour (juce::TreeView::selectedItemBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TreeView::oddItemsColourId, juce::Colours::transparentBlack);
    setColour (juce::TreeView::evenItemsColourId, juce::Colours::transparentBlack);
    setRootItemVisible (false);
    setOpenCloseButtonsVisible (false);
    setMultiSelectEnabled (true);
    setOpaque (true);

    auto& treeViewport = *getViewport();
    treeViewport.setScrollBarsShown (true, false);
    treeViewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colours::white);
    treeViewport.getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    dragScroller = std::make_unique<qbr::ViewportDragScroller> (treeViewport);

    // Presses beside the rows (below the last one) reach the list.
    treeViewport.getViewedComponent()->addMouseListener (this, false);

    library.addListener (this);
}

QBPresetList::~QBPresetList()
{
    // First, so that no library callback can rebuild the tree while it is taken apart.
    library.removeListener (this);

    if (auto* content = getViewport()->getViewedComponent())
        content->removeMouseListener (this);

    // The rows go while they are in the tree, taking their components with them.
    if (root != nullptr)
        root->clearSubItems();

    // The tree does not own its root and has to let go of it before it is destroyed.
    setRootItem (nullptr);
    root.reset();
    dragScroller.reset();
}

//==============================================================================
juce::StringArray QBPresetList::collectReferences() const
{
    juce::StringArray references;
    const auto folder = (int) library.getBrowserFolder();
    const auto& packs = library.getPacks();
    const auto packIndex = library.getSelectedPackIndex();
    const auto& favourites = library.getFavorites();

    const auto addWhenPassing = [&] (const juce::String& reference)
    {
        if (library.presetPassesFilter (reference))
            references.add (reference);
    };

    if (juce::isPositiveAndBelow ((int) packIndex, (int) packs.size()))
    {
        // The folder narrows the selected pack: 0 takes all its presets, 1 those starting with
        // 'U', 2 the favourites. A pack of "Ua" and "Ib" with "Ib" as a favourite offers only "Ib"
        // to the filter in folder 2.
        for (const auto& reference : packs[(size_t) packIndex]->presets)
            if (folder == 0 || (folder == 1 && reference.startsWithChar ('U')) || (folder == 2 && favourites.count (reference) > 0))
                addWhenPassing (reference);

        return references;
    }

    if (folder == 0 || folder == 1)
    {
        for (const auto& reference : library.getUserPresets())
            addWhenPassing (reference);

        // Packs add only their 'I' references here; the user presets they list came with the loop
        // above and would otherwise show twice.
        if (folder == 0)
            for (const auto& pack : packs)
                for (const auto& reference : pack->presets)
                    if (reference.startsWithChar ('I'))
                        addWhenPassing (reference);
    }
    else if (folder == 2)
    {
        for (const auto& reference : favourites)
            addWhenPassing (reference);
    }

    return references;
}

void QBPresetList::rebuildTree (bool keepSelection)
{
    juce::String keptReference;
    auto keptOpen = false;

    if (keepSelection)
    {
        if (auto* first = getSelectedItem (0))
        {
            // Copied as text, because the row itself is deleted below.
            keptReference = first->getUniqueName();
            keptOpen = first->isOpen();
        }
    }

    const auto scrollY = getViewport()->getViewPositionY();
    auto newRoot = std::make_unique<RootItem>();
    const auto inFavourites = library.getBrowserFolder() == QBLibraryManager::FolderId::favoritesFolder;
    auto alternate = false;

    for (const auto& reference : collectReferences())
    {
        alternate = ! alternate;
        auto row = std::make_unique<PresetItem> (*this, reference, reference == library.getLoadedPresetName(),
                                                 inFavourites || library.isFavorite (reference), alternate);

        if (reference == keptReference)
        {
            row->setSelected (true, false, juce::dontSendNotification);

            // Opened before it has a parent, so it finds no other rows to close, and at full
            // height without an animation.
            if (keptOpen)
                row->openAtOnce();
        }

        newRoot->addSubItem (row.release());
    }

    // The old rows go while they are still in the tree, so that their components go with them
    // even when a pointer is down on one.
    if (root != nullptr)
        root->clearSubItems();

    // The row that started a drag is gone by now, so the flag is cleared here.
    dragging = false;
    // The tree gets the new root before the assignment destroys the old one, so it never points at
    // a deleted item.
    setRootItem (newRoot.get());
    root = std::move (newRoot);
    getViewport()->setViewPosition (0, scrollY);
}

void QBPresetList::postRebuild (bool keepSelection)
{
    // The list may be deleted before the message arrives; the safe pointer is null then and
    // nothing happens.
    juce::MessageManager::callAsync ([list = juce::Component::SafePointer<QBPresetList> (this), keepSelection]
    {
        if (list != nullptr)
            list->rebuildTree (keepSelection);
    });
}

//==============================================================================
int QBPresetList::getNumRows() const
{
    return root != nullptr ? root->getNumSubItems() : 0;
}

QBPresetList::PresetItem* QBPresetList::getRow (int index) const
{
    return root != nullptr ? dynamic_cast<PresetItem*> (root->getSubItem (index)) : nullptr;
}

QBPresetList::PresetItem* QBPresetList::findRow (const juce::String& reference) const
{
    for (int i = 0; i < getNumRows(); ++i)
        if (auto* row = getRow (i); row->reference == reference)
            return row;

    return nullptr;
}

juce::StringArray QBPresetList::getSelectedReferences() const
{
    juce::StringArray references;

    for (int i = 0; i < getNumSelectedItems(); ++i)
        references.add (getSelectedItem (i)->getUniqueName());

    return references;
}

void QBPresetList::selectAdjacentPreset (juce::int8 offset)
{
    const auto count = getNumRows();

    if (count == 0)
        return;

    auto target = 0;

    for (int i = 0; i < count; ++i)
    {
        if (getRow (i)->reference == library.getLoadedPresetName())
        {
            // C++ keeps the sign of the remainder: from row 0 of 5 with offset -1, -1 % 5 is -1,
            // and adding 5 gives row 4. From row 4 with +1, 5 % 5 is 0.
            target = (i + offset) % count;
            target += target < 0 ? count : 0;
            break;
        }
    }

    auto* row = getRow (target);
    // Scrolled to first, as the row may no longer exist once the preset is loaded.
    scrollToKeepItemVisible (row);
    library.loadPreset (juce::String (row->reference));   // a copy: loading may rebuild the list
}

void QBPresetList::setReferenceHeight (int height)
{
    if (referenceHeight == height)
        return;

    referenceHeight = height;
    updateRowLayout();
}

void QBPresetList::updateRowLayout()
{
    // Restoring a state makes the tree lay out its rows again. The element names neither an open
    // nor a closed state, so no row changes, and false leaves the selection as it is.
    restoreOpennessState (layoutState, false);
}

//==============================================================================
void QBPresetList::askToDeletePreset (const juce::String& reference, const juce::String& shownName)
{
    // The question outlives any row: it keeps its own reference, and the list is checked.
    manager.getPopupController().addPopupMessage (QBPopupType::confirmDeletePreset, shownName,
        [list = juce::Component::SafePointer<QBPresetList> (this), &library = library,
         alive = library.getAliveToken(), reference] (int result)
        {
            // The captured library reference is usable only while the library exists, which the
            // token tells.
            if (result == QBPopupController::resultNo || alive.expired())
                return;

            library.deletePreset (reference, false, true);

            // The preset is deleted even when the list has gone while the question was open.
            if (list != nullptr)
                list->rebuildTree (false);
        });
}

void QBPresetList::takeOutOfSelectedPack (const juce::StringArray& references)
{
    const auto packIndex = (int) library.getSelectedPackIndex();
    auto& packs = library.getPacks();

    if (! juce::isPositiveAndBelow (packIndex, (int) packs.size()))
        return;

    for (const auto& reference : references)
    {
        if (reference.startsWithChar ('I'))
        {
            // Nothing is deleted yet: each imported preset gets its own question, and its answer
            // does the work later.
            askToDeletePreset (reference, QBLibraryManager::getPresetDisplayName (reference));
            continue;
        }

        // Held for one erase at a time, not while asking or saving.
        const juce::ScopedLock sl (library.getLock());
        packs[(size_t) packIndex]->presets.erase (reference);
    }

    library.saveContent();

    // A drag ends in the mouse-up of the row that started it, which the rebuild deletes.
    postRebuild (false);
}

juce::var QBPresetList::createPresetDragDescription() const
{
    juce::Array<juce::var> description;

    for (const auto& reference : getSelectedReferences())
        description.add ("p" + reference);

    return description;
}

bool QBPresetList::keyPressed (const juce::KeyPress& key)
{
    // One answer for the whole list: the question names the first selected preset.
    if (key == juce::KeyPress::deleteKey)
    {
        // The leading letter is left out of the question: "UPad" is shown as "Pad".
        if (auto* first = getSelectedItem (0))
            askToDeletePreset (first->getUniqueName(), first->getUniqueName().substring (1));

        // The key counts as handled even with nothing selected.
        return true;
    }

    return juce::TreeView::keyPressed (key);
}

void QBPresetList::mouseDown (const juce::MouseEvent&)
{
    clearSelectedItems();
}

//==============================================================================
void QBPresetList::selectedPackChanged()    { rebuildTree (true); }
// When the selected preset no longer passes the filter, no new row matches it and the list is left
// without a selection.
void QBPresetList::presetFilterChanged()    { rebuildTree (true); }
void QBPresetList::favoritesChanged()       { rebuildTree (true); }
