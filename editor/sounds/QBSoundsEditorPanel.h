#pragma once

#include "library/QBGroupManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QBManager;
class QBSoundsMappingsEditor;
class QBSoundEditor;
class QBSoundEditorTopComponent;
class QBGroupsPanel;

/**
    Page 5, the sound editor, shown over the whole editor: the group bar, the mappings editor,
    the settings and waveform of the selected sound and the groups panel, for the manager's
    current sound-editor layer. It shows the groups panel over everything while the group
    manager asks for it, and closes it when a press elsewhere on the page starts on anything
    but a group control ("GroupPopMenuArea"). Message thread only.
*/
class QBSoundsEditorPanel : public juce::Component,
                            private QBGroupManager::Listener,
                            private juce::KeyListener
{
public:
    explicit QBSoundsEditorPanel (QBManager& manager);
    ~QBSoundsEditorPanel() override;

    /** Brings the group state up to date when the page is shown. */
    void refreshOnShow();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Presses on the page and inside its editors: one elsewhere closes the groups panel. */
    void mouseDown (const juce::MouseEvent& e) override;

    QBManager& manager;
    std::unique_ptr<QBSoundEditorTopComponent> topBar;
    std::unique_ptr<QBSoundsMappingsEditor> mappingsEditor;
    std::unique_ptr<QBGroupsPanel> groupsPanel;
    std::unique_ptr<QBSoundEditor> soundEditor;

private:
    void showGroupPopupForSoundEditorChanged (bool show) override;

    /** The page's shortcuts, for keys its focused children leave alone. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    /** The group bar as a page shows it afresh: read-only, with the layer's group. */
    void resetTopBar();

    QBGroupManager& groups;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSoundsEditorPanel)
};
