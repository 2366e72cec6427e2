#pragma once

#include "editor/framework/QBPlaceholderPlate.h"

class QBManager;
class QBTagSelectorPanel;
class QBPresetList;
class QBPackBox;
class QBSavePresetPanel;

/**
    Page 7, the library: the folder navigator, pack and category thumbnails, the preset list,
    the pack editor and the save-preset overlay. The preset bar reaches its preset list and its
    save-preset panel. Message thread only.
*/
class QBLibraryPanel : public juce::Component
{
public:
    QBLibraryPanel (QBManager& manager, QBTagSelectorPanel* tagSelector);
    ~QBLibraryPanel() override;

    /** Selects and opens the browser item of the library's current folder. */
    void selectCurrentFolderItem();

    /** Shows the save-preset overlay, filled with the loaded preset's name, or hides it. */
    void setShowSavePresetPanel (bool show);

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    QBTagSelectorPanel* tagSelector;
    std::unique_ptr<QBPresetList> presetList;
    std::unique_ptr<QBPackBox> packEditor;
    std::unique_ptr<QBSavePresetPanel> savePresetPanel;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLibraryPanel)
};
