#include "editor/performance/QBXYPadPanel.h"

#include "editor/framework/QBUIConstants.h"

QBXYPadPanel::QBXYPadPanel (QBManager& owner) : manager (owner), plate (&owner, "VECTOR")
{
    setOpaque (true);
}

void QBXYPadPanel::updateFromEngine()
{
    plate.record ("updateFromEngine");
    repaint();
}

void QBXYPadPanel::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeBackgroundColour);
    plate.paint (g, getLocalBounds().reduced (getWidth() / 50));
}
