#pragma once

#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBPlaceholderPlate.h"

class QBManager;
class QBPresetList;
class QBTagSelectorPanel;

/**
    The "SAVE NEW PRESET" overlay of the library page: a name, up to three tags and the save.
    Its close button's action is set by the preset bar. Message thread only.
*/
class QBSavePresetPanel : public juce::Component
{
public:
    QBSavePresetPanel (QBManager& manager, QBPresetList& presetList, QBTagSelectorPanel* tagSelector);
    ~QBSavePresetPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    QBPresetList& presetList;
    QBTagSelectorPanel* tagSelector;
    std::unique_ptr<QBDrawableButton> closeButton;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSavePresetPanel)
};
