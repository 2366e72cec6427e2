#include "editor/framework/QBMainPanel.h"

QBMainPanel::QBMainPanel (QBManager& owner) : manager (owner), plate (&owner, "MAIN")
{
    // The frame around the page shows through everywhere but the top bar.
    setInterceptsMouseClicks (false, true);
}

QBMainPanel::~QBMainPanel() = default;

void QBMainPanel::paint (juce::Graphics& g)
{
    plate.paint (g, getLocalBounds().removeFromTop (juce::jmax (0, getHeight() * 15 / 100)));
}
