#pragma once

#include "editor/framework/QBPlaceholderPlate.h"
#include "editor/layers/QBDotSliderWithTransparntBackgroundLAF.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/sampler/QBMaster.h"

class QBManager;
class QBEffectParameters;

/**
    Page 4, the master: the master volume and the master effect chain with its parameter view.
    It shows the master chain's parameter view under a plate until its own controls are built;
    the chain's notifications re-type, re-dim and reload the view, and the editor refreshes it
    when the page is shown. Message thread only.
*/
class QBMasterPanel : public juce::Component,
                      public QBMaster::Listener,
                      public QBAudioProcessorGraph::Listener,
                      public juce::Timer
{
public:
    explicit QBMasterPanel (QBManager& manager);
    ~QBMasterPanel() override;

    /** Loads the selected slot into the parameter view while the master chain is on. */
    void updateSlots();

    void selectedSlotChanged (QBAudioProcessorGraph* chain, juce::uint8 slot) override;
    void effectsGraphChanged (QBAudioProcessorGraph* chain) override;
    void timerCallback() override {}

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    QBMaster& master;
    QBAudioProcessorGraph& graph;
    QBDotSliderWithTransparntBackgroundLAF dotLook;
    std::unique_ptr<QBEffectParameters> effectParameters;
    QBPlaceholderPlate plate;

private:
    /** The parameter view shows the selected slot's type, dimmed while the slot is off. */
    void showSelectedSlot();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBMasterPanel)
};
