#include "editor/sounds/QBSoundsEditorPanel.h"

#include "core/QBManager.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/sounds/QBSoundsMappingsEditor.h"

QBSoundsEditorPanel::QBSoundsEditorPanel (QBManager& owner)
    : manager (owner), mappingsEditor (std::make_unique<QBSoundsMappingsEditor> (owner)),
      plate (&owner, "SOUND EDITOR")
{
    setOpaque (true);
    addAndMakeVisible (*mappingsEditor);
}

QBSoundsEditorPanel::~QBSoundsEditorPanel() = default;

void QBSoundsEditorPanel::refreshOnShow()
{
    plate.record ("refreshOnShow");
    plate.label = "SOUND EDITOR: LAYER " + juce::String (manager.getSoundEditorLayer() + 1);
    repaint();
}

void QBSoundsEditorPanel::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeBackgroundColour);
    plate.paint (g, getLocalBounds().withHeight (getHeight() / 2).reduced (getWidth() / 100));
}

void QBSoundsEditorPanel::resized()
{
    mappingsEditor->setBounds (getLocalBounds().withTrimmedTop (getHeight() / 2).reduced (getWidth() / 100));
}
