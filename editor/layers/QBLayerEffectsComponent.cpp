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
}

QBLayerEffectsComponent::~QBLayerEffectsComponent() = default;

void QBLayerEffectsComponent::updateSlots()
{
    plate.record ("updateSlots");
    fxSwitch->setToggleState (graph.isActive(), juce::dontSendNotification);
    repaint();
}

void QBLayerEffectsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff373645));

    if (slotStack->isVisible())
        plate.paint (g, slotStack->getBounds());
}

void QBLayerEffectsComponent::resized()
{
    auto area = getLocalBounds().reduced (juce::jmax (1, getWidth() / 40));
    fxSwitch->setBounds (area.removeFromTop (juce::jmax (0, (int) (getHeight() * 0.1f))).withSizeKeepingCentre (juce::jmin (area.getWidth(), 90), juce::jmax (0, (int) (getHeight() * 0.1f))));
    slotStack->setBounds (area.removeFromTop (area.getHeight() * 2 / 5));
    effectParameters->setBounds (area);
}
