#include "editor/library/QBSettingsPanel.h"

#include "editor/framework/QBUIConstants.h"

QBSettingsPanel::QBSettingsPanel (QBManager& owner) : manager (owner), plate (&owner, "SETTINGS")
{
    setOpaque (true);
}

void QBSettingsPanel::refreshDeviceLists()
{
    plate.record ("refreshDeviceLists");
    repaint();
}

void QBSettingsPanel::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeBackgroundColour);
    plate.paint (g, getLocalBounds().reduced (getWidth() / 50));
}
