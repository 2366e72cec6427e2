#include "editor/performance/QBModulationPanel.h"

#include "editor/framework/QBUIConstants.h"

QBModulationPanel::QBModulationPanel (QBManager& owner)
    : manager (owner), modulationList (std::make_unique<juce::ListBox> ("MODULATIONS")), plate (&owner, "MODULATION")
{
    setOpaque (true);
    modulationList->setColour (juce::ListBox::backgroundColourId, QBUI::themeDeepColour);
    addAndMakeVisible (*modulationList);
}

QBModulationPanel::~QBModulationPanel() = default;

void QBModulationPanel::updateFromEngine()
{
    plate.record ("updateFromEngine");
    repaint();
}

void QBModulationPanel::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeBackgroundColour);
    plate.paint (g, getLocalBounds().withTrimmedRight (getWidth() / 3).reduced (getWidth() / 50));
}

void QBModulationPanel::resized()
{
    modulationList->setBounds (getLocalBounds().removeFromRight (getWidth() / 3).reduced (getWidth() / 50));
}
