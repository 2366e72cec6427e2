#include "editor/layers/QBLayerEffectsComponent.h"

#include "core/QBManager.h"
#include "editor/layers/QBEffectParameters.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/sampler/QBLayer.h"
#include "library/QBLibraryManager.h"

QBLayerEffectsComponent::QBLayerEffectsComponent (QBManager& owner, juce::uint8 layerIndex)
    : manager (owner), layer (owner.getLayer (layerIndex)), graph (layer.getEffectChain()),
      fxSwitch (std::make_unique<QBTextButton>()),
      slotStack (std::make_unique<juce::Component>()),
      effectParameters (std::make_unique<QBEffectParameters> (owner, (juce::int8) layerIndex)),
      plate (&owner, "LAYER " + juce::String (layerIndex + 1) + " SLOTS", layerIndex)
{
    setOpaque (true);
    fxSwitch->setButtonText ("FX OFF");
    fxSwitch->toggledText = "FX ON";
    fxSwitch->setClickingTogglesState (false);
    fxSwitch->setToggleState (graph.isActive(), juce::dontSendNotification);
    fxSwitch->fillOnColour = owner.getLibraryManager().getPackColour (layerIndex);
    slotStack->setInterceptsMouseClicks (false, false);

    addAndMakeVisible (*fxSwitch);
    addAndMakeVisible (*slotStack);
    addAndMakeVisible (*effectParameters);

    showSelectedSlot();
    updateSlots();
    graph.addListener (this);
}

QBLayerEffectsComponent::~QBLayerEffectsComponent()
{
    graph.removeListener (this);
}

void QBLayerEffectsComponent::updateSlots()
{
    plate.record ("updateSlots");
    fxSwitch->setToggleState (graph.isActive(), juce::dontSendNotification);

    if (graph.isActive())
        if (const auto slot = graph.getSlotElement (graph.getSelectedSlot()))
            effectParameters->loadFromXml (slot.get());

    repaint();
}

void QBLayerEffectsComponent::showSelectedSlot()
{
    const auto slot = juce::jlimit (0, QBAudioProcessorGraph::numSlots - 1, graph.getSelectedSlot());
    effectParameters->setEffectType (graph.getSlotType (slot));
    effectParameters->setBypassedLook (graph.isSlotBypassed (slot));
}

void QBLayerEffectsComponent::selectedSlotChanged (QBAudioProcessorGraph* chain, juce::uint8)
{
    // A selection may come without a graph change after it (an undo restores it last).
    if (chain == &graph)
    {
        showSelectedSlot();
        updateSlots();
    }
}

void QBLayerEffectsComponent::effectsGraphChanged (QBAudioProcessorGraph* chain)
{
    if (chain != &graph)
        return;

    const auto shows = layer.isActive() && graph.isActive();
    slotStack->setVisible (shows);
    effectParameters->setVisible (shows);
    showSelectedSlot();
    updateSlots();
}

void QBLayerEffectsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff373645));

    if (slotStack->isVisible())
        plate.paint (g, slotStack->getBounds());
}

void QBLayerEffectsComponent::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto parametersTop = (int) (height * 38.4 / 100.0);
    effectParameters->setBounds (1, parametersTop, juce::jmax (0, width - 2), juce::jmax (0, height - parametersTop));

    // The switch and the slots' plate share what lies above the parameters.
    auto area = juce::Rectangle<int> (0, 0, width, parametersTop).reduced (juce::jmax (1, width / 40));
    const auto switchHeight = juce::jmax (0, (int) (height * 0.1f));
    fxSwitch->setBounds (area.removeFromTop (switchHeight).withSizeKeepingCentre (juce::jmin (area.getWidth(), 90), switchHeight));
    slotStack->setBounds (area);
}
