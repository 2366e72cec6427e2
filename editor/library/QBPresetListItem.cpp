/*
 * Animates a preset row between its closed and open heights. A change of openness sets the target
 * and starts a timer; each tick moves the height one step and has the list place its rows again,
 * until the target is reached. Heights are percentages of the list's reference height. Opening
 * also preloads the preset and closes the other rows.
 */
#include "editor/library/QBPresetListItem.h"

#include "editor/library/QBPresetListRow.h"

QBPresetList::PresetItem::PresetItem (QBPresetList& owner, const juce::String& presetReference, bool isLoaded,
                                      bool isFavourite, bool isAlternate)
    : list (owner), library (owner.library), reference (presetReference),
      displayName (QBLibraryManager::getPresetDisplayName (presetReference)),
      loaded (isLoaded), favourite (isFavourite), alternate (isAlternate)
{
}

QBPresetList::PresetItem::~PresetItem() = default;

void QBPresetList::PresetItem::openAtOnce()
{
    // Set before opening, so that the height already equals its target and no timer starts.
    currentHeight = openHeightPercent;
    setOpen (true);
}

int QBPresetList::PresetItem::getClosedHeight() const
{
    return juce::roundToInt ((float) closedHeightPercent * 0.01f * (float) list.getReferenceHeight());
}

int QBPresetList::PresetItem::getItemWidth() const
{
    // As wide as the list: the rows run under its scroll bar and leave room for it themselves.
    return list.getWidth();
}

int QBPresetList::PresetItem::getItemHeight() const
{
    return juce::roundToInt ((float) currentHeight * 0.01f * (float) list.getReferenceHeight());
}

std::unique_ptr<juce::Component> QBPresetList::PresetItem::createItemComponent()
{
    return std::make_unique<PresetComponent> (*this);
}

//==============================================================================
void QBPresetList::PresetItem::itemOpennessChanged (bool isNowOpen)
{
    if (isNowOpen)
    {
        library.preloadPreset (reference);
        // Each row closed here runs this same method with false and animates on its own.
        closeOtherRows();
        targetHeight = openHeightPercent;
    }
    else
    {
        if (onOpennessChanged)
            onOpennessChanged (false);

        targetHeight = closedHeightPercent;
    }

    if (targetHeight != currentHeight)
        startTimer (stepIntervalMs);
}

void QBPresetList::PresetItem::closeOtherRows()
{
    if (auto* parent = getParentItem())
        for (int i = 0; i < parent->getNumSubItems(); ++i)
            if (auto* other = parent->getSubItem (i); other != this && other->isOpen())
                other->setOpen (false);
}

bool QBPresetList::PresetItem::stepHeight()
{
    // Openness is read anew on each step, so a row toggled halfway turns round from its current
    // height.
    const auto opening = isOpen();

    if (opening ? currentHeight >= targetHeight : currentHeight <= targetHeight)
        return false;

    currentHeight += opening ? stepPercent : -stepPercent;
    list.updateRowLayout();

    // False once the target is reached or passed, which stops the timer.
    return opening ? currentHeight < targetHeight : currentHeight > targetHeight;
}

void QBPresetList::PresetItem::timerCallback()
{
    if (! stepHeight())
        stopTimer();
}
