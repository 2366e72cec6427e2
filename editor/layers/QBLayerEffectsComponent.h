#pragma once

#include "editor/framework/QBPlaceholderPlate.h"
#include "editor/framework/QBTextButton.h"
#include "engine/effects/QBAudioProcessorGraph.h"

class QBManager;
class QBLayer;
class QBEffectParameters;

/**
    One layer's column on the effects page (page 2): the chain's "FX ON"/"FX OFF" switch, the
    stack of its four slots and the parameter view of the selected slot. The editor sets what
    shows when the page opens and colours the switch with the layer's pack colour; the chain's
    notifications re-type, re-dim and reload the parameter view. Message thread only.
*/
class QBLayerEffectsComponent : public juce::Component,
                                public QBAudioProcessorGraph::Listener
{
public:
    QBLayerEffectsComponent (QBManager& manager, juce::uint8 layerIndex);
    ~QBLayerEffectsComponent() override;

    /** Rebuilds the slot strip from the chain's stored slots and, while the chain is on, loads
        the selected slot into the parameter view. */
    void updateSlots();

    void selectedSlotChanged (QBAudioProcessorGraph* chain, juce::uint8 slot) override;
    void effectsGraphChanged (QBAudioProcessorGraph* chain) override;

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
    /** The parameter view shows the selected slot's type, dimmed while the slot is off. */
    void showSelectedSlot();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLayerEffectsComponent)
};
