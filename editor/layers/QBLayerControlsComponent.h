#pragma once

#include "editor/framework/QBPlaceholderPlate.h"

class QBManager;

/**
    One layer's column on the controls page (page 1): the layer's sound, envelope and voice
    controls, themed with the layer's pack colour. Message thread only.
*/
class QBLayerControlsComponent : public juce::Component
{
public:
    QBLayerControlsComponent (QBManager& manager, int layerIndex);

    /** Recolours the controls with the layer colour of the current pack. */
    void updateColours();

    void paint (juce::Graphics& g) override;

    QBManager& manager;
    const int layerIndex;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLayerControlsComponent)
};
