#pragma once

#include "editor/framework/QBPlaceholderPlate.h"

class QBManager;

/**
    One layer's view in the layers strip: its header, level and quick controls, themed with the
    layer's pack colour. The strip reads its bounds for its divider lines. Message thread only.
*/
class QBLayerComponent : public juce::Component
{
public:
    QBLayerComponent (QBManager& manager, int layerIndex);

    /** Recolours the view with the layer colour of the current pack and lays it out again. */
    void updateColours();

    void paint (juce::Graphics& g) override;

    QBManager& manager;
    const int layerIndex;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLayerComponent)
};
