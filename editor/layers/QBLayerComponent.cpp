#include "editor/layers/QBLayerComponent.h"

QBLayerComponent::QBLayerComponent (QBManager& owner, int layer)
    : manager (owner), layerIndex (layer), plate (&owner, "LAYER " + juce::String (layer + 1), layer)
{
}

void QBLayerComponent::updateColours()
{
    plate.record ("updateColours");
    resized();
    repaint();
}

void QBLayerComponent::paint (juce::Graphics& g)
{
    plate.paint (g, getLocalBounds());
}
