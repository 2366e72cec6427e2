#include "editor/sounds/QBSoundsEditorPanel.h"

#include "core/QBManager.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/library/QBGroupsPanel.h"
#include "editor/sounds/QBSoundsMappingsEditor.h"
#include "library/QBLibraryManager.h"

QBSoundsEditorPanel::QBSoundsEditorPanel (QBManager& owner)
    : manager (owner), mappingsEditor (std::make_unique<QBSoundsMappingsEditor> (owner)),
      groupsPanel (std::make_unique<QBGroupsPanel> (owner)),
      plate (&owner, "SOUND EDITOR"),
      groups (owner.getLibraryManager().getGroupManager())
{
    setOpaque (true);
    addAndMakeVisible (*mappingsEditor);

    // Over every editor of the page, also those added later.
    addChildComponent (*groupsPanel);
    groupsPanel->setAlwaysOnTop (true);
    groupsPanel->setVisible (groups.isShowingGroupPopupForSoundEditor());

    mappingsEditor->addMouseListener (this, true);
    groups.addListener (this);
}

QBSoundsEditorPanel::~QBSoundsEditorPanel()
{
    groups.removeListener (this);
    mappingsEditor->removeMouseListener (this);
}

void QBSoundsEditorPanel::refreshOnShow()
{
    plate.record ("refreshOnShow");
    plate.label = "SOUND EDITOR: LAYER " + juce::String (manager.getSoundEditorLayer() + 1);
    repaint();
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
    plate.paint (g, getLocalBounds().withHeight (getHeight() / 2).reduced (getWidth() / 100));
}

void QBSoundsEditorPanel::resized()
{
    mappingsEditor->setBounds (getLocalBounds().withTrimmedTop (getHeight() / 2).reduced (getWidth() / 100));
    groupsPanel->setBounds (getLocalBounds());
}
