#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/framework/QBPlaceholderPlate.h"

class QBManager;
class QBTagSelectorPanel;

/**
    The library page's list of presets, filled from the library's filtered preset list; the
    preset bar steps through it. Message thread only.
*/
class QBPresetList : public juce::TreeView
{
public:
    QBPresetList (QBManager& manager, QBTagSelectorPanel* tagSelector);

    /** Rebuilds the tree from the library's filtered presets. */
    void rebuildTree (int);

    /** Loads the preset `offset` places from the loaded one, wrapping at both ends. */
    void selectAdjacentPreset (juce::int8 offset);

    void paint (juce::Graphics& g) override;

    QBManager& manager;
    QBTagSelectorPanel* tagSelector;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBPresetList)
};
