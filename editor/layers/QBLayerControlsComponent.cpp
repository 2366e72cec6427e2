#include "editor/layers/QBLayerControlsComponent.h"

QBLayerControlsComponent::QBLayerControlsComponent (QBManager& owner, int layer)
    : manager (owner), layerIndex (layer),
      plate (&owner, "LAYER " + juce::String (layer + 1) + " CONTROLS", layer)
{
}

void QBLayerControlsComponent::updateColours()
{
    plate.record ("updateColours");
    repaint();
}

void QBLayerControlsComponent::paint (juce::Graphics& g)
{
    plate.paint (g, getLocalBounds());
}
