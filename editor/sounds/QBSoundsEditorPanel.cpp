#include "editor/sounds/QBSoundsEditorPanel.h"

#include "core/QBManager.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBGroupsPanel.h"
#include "editor/sounds/QBSoundEditor.h"
#include "editor/sounds/QBSoundEditorTopComponent.h"
#include "editor/sounds/QBSoundsMappingsEditor.h"
#include "library/QBLibraryManager.h"

QBSoundsEditorPanel::QBSoundsEditorPanel (QBManager& owner)
    : manager (owner), topBar (std::make_unique<QBSoundEditorTopComponent> (owner)),
      mappingsEditor (std::make_unique<QBSoundsMappingsEditor> (owner)),
      groupsPanel (std::make_unique<QBGroupsPanel> (owner)),
      soundEditor (std::make_unique<QBSoundEditor> (&owner)),
      groups (owner.getLibraryManager().getGroupManager())
{
    setOpaque (true);
    addAndMakeVisible (*topBar);
    addAndMakeVisible (*mappingsEditor);

    // Over every editor of the page, also those added later.
    addChildComponent (*groupsPanel);
    groupsPanel->setAlwaysOnTop (true);
    groupsPanel->setVisible (groups.isShowingGroupPopupForSoundEditor());
    addAndMakeVisible (*soundEditor);

    addKeyListener (this);
    topBar->addMouseListener (this, true);
    mappingsEditor->addMouseListener (this, true);
    soundEditor->addMouseListener (this, true);
    groups.addListener (this);
}

QBSoundsEditorPanel::~QBSoundsEditorPanel()
{
    groups.removeListener (this);
    removeKeyListener (this);
    topBar->removeMouseListener (this);
    mappingsEditor->removeMouseListener (this);
    soundEditor->removeMouseListener (this);
}

void QBSoundsEditorPanel::refreshOnShow()
{
    resetTopBar();
    soundEditor->updateView();
    repaint();

    if (mappingsEditor->isShowing())
        mappingsEditor->updateKeyboardRange (false);
}

void QBSoundsEditorPanel::resetTopBar()
{
    if (groups.isEditGroupNameActive())
        groups.setEditGroupNameActive (false);

    groups.setShowGroupPopupForSoundEditor (false);
    topBar->createGroupActiveChanged (false);

    // In create mode the new group has no name yet: the old one is not put back.
    if (! groups.isCreateGroupActive())
        topBar->currentGroupChanged (groups.getGroupName (manager.getSoundEditorLayer()));
}

bool QBSoundsEditorPanel::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Ctrl+S saves exactly as a click on the bar's SAVE.
    if (key == juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0))
    {
        topBar->saveButton.triggerClick();
        return true;
    }

    return false;
}

void QBSoundsEditorPanel::showGroupPopupForSoundEditorChanged (bool show)
{
    groupsPanel->setVisible (show);

    if (show)
    {
        groupsPanel->getList().prepareToShow();
        groupsPanel->resized();
    }
}

void QBSoundsEditorPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto pressedId = e.originalComponent != nullptr ? e.originalComponent->getComponentID() : juce::String();

    if (pressedId != QBGroupsPanel::areaID && groups.isShowingGroupPopupForSoundEditor() && groupsPanel->isVisible())
        groups.setShowGroupPopupForSoundEditor (false);
}

void QBSoundsEditorPanel::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeBackgroundColour);
}

void QBSoundsEditorPanel::resized()
{
    // The working area inside a margin: the group bar, a 1-pixel gap, the sound editor, and
    // the mappings editor in what is left.
    const auto margin = (int) ((float) getWidth() * 0.5f / 100.0f);
    auto working = getLocalBounds().reduced (margin);
    topBar->setBounds (working.removeFromTop (juce::jmin (working.getHeight(), (int) ((float) getHeight() * 12.3f / 100.0f))));
    working.removeFromTop (juce::jmin (working.getHeight(), 1));
    soundEditor->setBounds (working.removeFromTop (juce::jmin (working.getHeight(), (int) ((float) getHeight() * 49.97f / 100.0f))));

    mappingsEditor->setBounds (working);
    groupsPanel->setBounds (getLocalBounds());
}
