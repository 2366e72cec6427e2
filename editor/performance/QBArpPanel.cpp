#include "editor/performance/QBArpPanel.h"

#include "editor/framework/QBUIConstants.h"

QBArpPanel::QBArpPanel (QBManager& owner) : manager (owner), plate (&owner, "ARPEGGIATOR")
{
    setOpaque (true);
}

void QBArpPanel::updatePackColours()
{
    plate.record ("updatePackColours");
    repaint();
}

void QBArpPanel::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeBackgroundColour);
    plate.paint (g, getLocalBounds().reduced (getWidth() / 50));
}
