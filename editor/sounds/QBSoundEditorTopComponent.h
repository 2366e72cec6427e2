#pragma once

#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBTextButton.h"
#include "library/QBGroupManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QBManager;

/**
    The group bar at the top of the sound editor page: the name box of the sound-editor layer's
    group with its dice, SAVE, SAVE AS..., CANCEL and CLOSE, the rename, undo and redo buttons,
    the menu button that opens the groups panel, and a drop target for group files.

    The group manager holds every group state (create mode, renaming, a pending save-as, the
    groups panel); the bar redraws itself from its listener slots and only ever acts on the
    manager's sound-editor layer. Its three looks:
    - read-only: the box shows the layer's group (or the placeholder) and an invisible area over
      it opens the groups panel; the rename button shows, CANCEL is dimmed;
    - create mode: an empty box with a caret and the dice, for a new group's name;
    - renaming: the same, with the present name selected.

    Every name that the bar saves under goes through `groupNameFromText` first, whatever typed,
    rolled or dropped it. A save that fails leaves the box as it was and says so.

    Message thread only.
*/
class QBSoundEditorTopComponent : public juce::Component,
                                  public QBGroupManager::Listener,
                                  public juce::FileDragAndDropTarget
{
public:
    /** The longest group name the bar saves under. */
    static constexpr int maxNameLength = 100;

    /** The name a typed, rolled or dropped text gives: only the characters a name field lets
        through, at most `maxNameLength` of them; empty when nothing usable is left (nothing,
        "." or ".."). */
    static juce::String groupNameFromText (const juce::String& text);

    /** Whether a dropped file is a group file the bar takes: a group (".qvgrp") or a group
        archive (".qvgroup"), its extension exactly as written. */
    static bool isGroupFile (const juce::String& path);

    explicit QBSoundEditorTopComponent (QBManager& manager);
    ~QBSoundEditorTopComponent() override;

    // The group manager's slots; the page also calls the first two itself.
    void currentGroupChanged (juce::String reference) override;
    void createGroupActiveChanged (bool on) override;
    void editGroupNameActiveChanged (bool on) override;
    void showGroupPopupForSoundEditorChanged (bool show) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isFileHovering() const noexcept            { return fileHover; }

    /** The box behind the name, a little wider than the name box itself. */
    juce::Rectangle<int> getNameBackgroundBounds() const;

    QBTextButton closeButton, saveButton, saveAsButton, cancelButton;
    juce::TextEditor nameBox;
    QBDrawableButton diceButton, editButton, undoButton, redoButton, menuButton;
    QBTextButton nameArea;

private:
    /** The name box open for typing (create mode, renaming) or read-only. */
    void setNameEditable (bool editable);
    void updateNameArea();

    void save();
    void saveAs();
    void confirmSaveAs (const juce::String& name);
    void cancel();
    void close();
    void rollName();

    /** Saves the layer under `name`, asking first when a group of that name exists. */
    void saveAskingBeforeOverwrite (const juce::String& name);
    void saveUnder (const juce::String& name);

    juce::uint8 getLayer() const;

    void setFileHover (bool hovering);

    QBManager& manager;
    QBGroupManager& groups;
    bool nameEditable = false;
    bool fileHover = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSoundEditorTopComponent)
};
