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

    const auto slot = juce::jlimit (0, QBAudioProcessorGraph::numSlots - 1, graph.getSelectedSlot());
    effectParameters->setEffectType (graph.getSlotType (slot));
    effectParameters->setBypassedLook (graph.isSlotBypassed (slot) || ! graph.isActive());
    updateSlots();
    graph.addListener (this);
}

QBMasterPanel::~QBMasterPanel()
{
    stopTimer();
    graph.removeListener (this);
}

void QBMasterPanel::updateSlots()
{
    if (! graph.isActive())
        return;

    if (const auto slot = graph.getSlotElement (graph.getSelectedSlot()))
        effectParameters->loadFromXml (slot.get());
}

void QBMasterPanel::showSelectedSlot()
{
    const auto slot = juce::jlimit (0, QBAudioProcessorGraph::numSlots - 1, graph.getSelectedSlot());
    effectParameters->setEffectType (graph.getSlotType (slot));
    effectParameters->setBypassedLook (graph.isSlotBypassed (slot));
}

void QBMasterPanel::selectedSlotChanged (QBAudioProcessorGraph* chain, juce::uint8 slot)
{
    plate.record ("selectedSlotChanged " + juce::String (slot));

    // A selection may come without a graph change after it (an undo restores it last).
    if (chain == &graph)
    {
        showSelectedSlot();
        updateSlots();
    }
}

void QBMasterPanel::effectsGraphChanged (QBAudioProcessorGraph* chain)
{
    plate.record (juce::String ("effectsGraphChanged ") + (chain == &graph ? "master" : "other"));

    if (chain != &graph)
        return;

    effectParameters->setVisible (graph.isActive());
    showSelectedSlot();
    updateSlots();
}

void QBMasterPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff373645));
    plate.paint (g, getLocalBounds().removeFromTop (getHeight() / 4));
}

void QBMasterPanel::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto parametersWidth = (int) (width * 31.3 / 100.0);
    const auto parametersTop = (int) (height * 33.7 / 100.0);
    effectParameters->setBounds ((width - parametersWidth) / 2, juce::jmin (height, parametersTop),
                                 parametersWidth, juce::jmax (0, height - parametersTop));
}
