#pragma once

#include "editor/framework/QBPlaceholderPlate.h"
#include "editor/framework/QBTextButton.h"

class QBManager;
class QBLayer;
class QBAudioProcessorGraph;
class QBEffectParameters;

/**
    One layer's column on the effects page (page 2): the chain's "FX ON"/"FX OFF" switch, the
    stack of its four slots and the parameter view of the selected slot. The editor sets what
    shows when the page opens and colours the switch with the layer's pack colour. Message
    thread only.
*/
class QBLayerEffectsComponent : public juce::Component
{
public:
    QBLayerEffectsComponent (QBManager& manager, juce::uint8 layerIndex);
    ~QBLayerEffectsComponent() override;

    /** Rebuilds the slot strip from the chain's stored slots. */
    void updateSlots();

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    QBLayer& layer;
    QBAudioProcessorGraph& graph;
    std::unique_ptr<QBTextButton> fxSwitch;
    std::unique_ptr<juce::Component> slotStack;
    std::unique_ptr<QBEffectParameters> effectParameters;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLayerEffectsComponent)
};
