#pragma once

#include "editor/framework/QBPlaceholderPlate.h"

class QBManager;
class QBSoundsMappingsEditor;

/**
    Page 5, the sound editor, shown over the whole editor: the group bar, the mappings editor,
    the settings and waveform of the selected sound and the groups panel, for the manager's
    current sound-editor layer. Message thread only.
*/
class QBSoundsEditorPanel : public juce::Component
{
public:
    explicit QBSoundsEditorPanel (QBManager& manager);
    ~QBSoundsEditorPanel() override;

    /** Brings the group state up to date when the page is shown. */
    void refreshOnShow();

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    std::unique_ptr<QBSoundsMappingsEditor> mappingsEditor;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSoundsEditorPanel)
};
