#pragma once

#include "library/QBGroupManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class QBManager;
class QBSamplerEngineMPE;
class QBSamplerSound;
class QBSoundsManager;
class QBSoundsMappingsEditor;
class QBSoundEditor;
class QBSoundEditorTopComponent;
class QBGroupsPanel;

/**
    Page 5, the sound editor, shown over the whole editor for the manager's sound-editor layer:
    the group bar on top, the settings and waveform of the selected sound in the middle, the
    key and velocity map at the bottom, and the groups panel over all of them while the group
    manager asks for it. A press elsewhere on the page than on a group control
    ("GroupPopMenuArea") closes the panel.

    The page owns the sound editor's shortcuts and keeps the keyboard focus while it shows (its
    children let the keys they do not use through to it): Delete / Backspace remove the
    selected sounds, Escape leaves the page, Left / Right step through the sounds by their
    lowest key, Ctrl+Z / Ctrl+Shift+Z undo and redo, Ctrl+S clicks the bar's "SAVE", Ctrl+D
    duplicates. While the groups panel is open, Delete and Escape click its "REMOVE" and "CLOSE"
    instead. Message thread only.
*/
class QBSoundsEditorPanel : public juce::Component,
                            public juce::KeyListener,
                            private QBGroupManager::Listener
{
public:
    explicit QBSoundsEditorPanel (QBManager& manager);
    ~QBSoundsEditorPanel() override;

    /** Called each time the page is switched to: the groups panel closed, the group bar
        read-only with the layer's group, the focus here, and the editors up to date. */
    void refreshOnShow();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Presses on the page and inside its editors: one elsewhere closes the groups panel. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** The page's shortcuts; true when the key was one of them. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;

    /** The sounds of the page's layer in the order Left and Right step through: by their
        lowest key, lowest first. A copy: the layer's own list keeps its order. */
    static std::vector<QBSamplerSound*> soundsByLowestKey (const QBSoundsManager& list);

    /** The sound `step` (-1 or +1) away from `selected` in `ordered`, wrapping at both ends;
        from no (or an unlisted) selection Right takes the first and Left the last. */
    static QBSamplerSound* adjacentSound (const std::vector<QBSamplerSound*>& ordered, const QBSamplerSound* selected, int step);

    QBManager& manager;
    std::unique_ptr<QBSoundEditorTopComponent> topBar;
    std::unique_ptr<QBSoundsMappingsEditor> mappingsEditor;
    std::unique_ptr<QBGroupsPanel> groupsPanel;
    std::unique_ptr<QBSoundEditor> soundEditor;

private:
    struct Shortcut
    {
        int keyCode;
        juce::ModifierKeys modifiers;
        std::function<void()> action;
    };

    void showGroupPopupForSoundEditorChanged (bool show) override;

    void addShortcuts();
    bool isGroupsPanelShowing() const;
    QBSamplerEngineMPE& currentEngine() const;
    QBSoundsManager& currentList() const;

    /** The group bar as a page shows it afresh: read-only, with the layer's group. */
    void resetTopBar();

    void removeSelectedSounds();
    void duplicateSelectedSounds();
    void selectAdjacentSound (int step);

    QBGroupManager& groups;
    std::vector<Shortcut> shortcuts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSoundsEditorPanel)
};
