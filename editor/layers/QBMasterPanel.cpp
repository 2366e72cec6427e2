#include "editor/layers/QBMasterPanel.h"

#include "core/QBManager.h"
#include "editor/layers/QBEffectParameters.h"

QBMasterPanel::QBMasterPanel (QBManager& owner)
    : manager (owner), master (owner.getMaster()), graph (owner.getMaster().getEffectChain()),
      effectParameters (std::make_unique<QBEffectParameters> (owner, (juce::int8) -1)),
      plate (&owner, "MASTER")
{
    setOpaque (true);
    addAndMakeVisible (*effectParameters);
}

QBMasterPanel::~QBMasterPanel()
{
    stopTimer();
}

void QBMasterPanel::selectedSlotChanged (QBAudioProcessorGraph*, juce::uint8 slot)
{
    plate.record ("selectedSlotChanged " + juce::String (slot));
    effectParameters->setEffectType (graph.getSlotType (slot));
}

void QBMasterPanel::effectsGraphChanged (QBAudioProcessorGraph* chain)
{
    plate.record (juce::String ("effectsGraphChanged ") + (chain == &graph ? "master" : "other"));
}

void QBMasterPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff373645));
    plate.paint (g, getLocalBounds().removeFromTop (getHeight() / 4));
}

void QBMasterPanel::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop (getHeight() / 4);
    effectParameters->setBounds (area);
}
