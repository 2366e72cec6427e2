#include "editor/library/QBPresetList.h"

QBPresetList::QBPresetList (QBManager& owner, QBTagSelectorPanel* tags)
    : manager (owner), tagSelector (tags), plate (&owner, "PRESETS")
{
    setRootItemVisible (false);
}

void QBPresetList::rebuildTree (int start)
{
    plate.record ("rebuildTree " + juce::String (start));
}

void QBPresetList::selectAdjacentPreset (juce::int8 offset)
{
    plate.record ("selectAdjacentPreset " + juce::String ((int) offset));
}

void QBPresetList::paint (juce::Graphics& g)
{
    plate.paint (g, getLocalBounds());
}
