#include "editor/sounds/QBSoundsMappingsEditor.h"

#include "core/QBManager.h"
#include "editor/framework/QBUIConstants.h"

QBSoundsMappingsEditor::QBSoundsMappingsEditor (QBManager& owner)
    : manager (owner), plate (&owner, "MAPPINGS", owner.getSoundEditorLayer())
{
    setName ("MAPPINGS");
    setComponentID ("MAPPINGS");
    setOpaque (true);
    setWantsKeyboardFocus (true);
}

void QBSoundsMappingsEditor::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeWaveBackgroundColour);
    plate.paint (g, getLocalBounds());
}
