#include "editor/performance/QBChordsPanel.h"

#include "editor/framework/QBUIConstants.h"

QBChordsPanel::QBChordsPanel (QBManager& owner) : manager (owner), plate (&owner, "CHORDS")
{
    setOpaque (true);
}

void QBChordsPanel::updatePackColours()
{
    plate.record ("updatePackColours");
    repaint();
}

void QBChordsPanel::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeBackgroundColour);
    plate.paint (g, getLocalBounds().reduced (getWidth() / 50));
}
