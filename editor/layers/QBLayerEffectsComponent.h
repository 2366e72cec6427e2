#pragma once

#include "editor/framework/QBTextButton.h"
#include "editor/layers/QBAnimatedStack.h"
#include "editor/layers/QBSwitchButton.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/sampler/QBLayer.h"

class QBManager;
class QBEffectParameters;

/**
    One layer's column on the effects page (page 2): the title switch that turns the layer's
    whole effect chain on and off ("FX ON"/"FX OFF"), the stack of its four slot rows, re-ordered
    by dragging, and the parameter view of the selected slot.

    It shows one of three states: the layer off (only the "fx_off" picture), the layer on with
    its effects off (the switch and the picture; a click anywhere else on the column turns the
    effects on) and both on (switch, stack and parameters). The layer's and the chain's
    notifications bring every control up to date, whatever made the change (an edit here, an
    undo, the host, a state load). The editor colours the switch with the pack's layer colour.
    Message thread only.
*/
class QBLayerEffectsComponent : public juce::Component,
                                public QBLayer::Listener,
                                public QBAudioProcessorGraph::Listener
{
public:
    QBLayerEffectsComponent (QBManager& manager, juce::uint8 layerIndex);
    ~QBLayerEffectsComponent() override;

    /** While the chain is on, loads the selected slot into the parameter view. */
    void updateSlots();

    void layerActiveChanged (QBLayer* layer, bool active) override;
    void selectedSlotChanged (QBAudioProcessorGraph* chain, juce::uint8 slot) override;
    void effectsGraphChanged (QBAudioProcessorGraph* chain) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr juce::uint32 switchOffColour = 0xff434153;

    QBManager& manager;
    const juce::uint8 layerIndex;
    QBLayer& layer;
    QBAudioProcessorGraph& graph;
    std::unique_ptr<QBSwitchButton> fxSwitch;
    std::unique_ptr<QBTextButton> enableButton;
    std::unique_ptr<QBAnimatedStack> slotStack;
    std::unique_ptr<QBEffectParameters> effectParameters;

private:
    /** Which of the three states shows: the children's visibility for the layer's and the
        chain's flags now. */
    void showState();

    bool chainShows() const     { return layer.isActive() && graph.isActive(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLayerEffectsComponent)
};
