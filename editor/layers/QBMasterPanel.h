#pragma once

#include "editor/framework/QBMeterMaster.h"
#include "editor/framework/QBTextButton.h"
#include "editor/layers/QBAnimatedStack.h"
#include "editor/layers/QBDotSliderWithTransparntBackgroundLAF.h"
#include "editor/layers/QBSlider.h"
#include "editor/layers/QBSwitchButton.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBMaster.h"

#include <memory>

class QBManager;
class QBEffectParameters;

/**
    Page 4, the master: the title switch that turns the master effect chain on and off ("FX ON"
    / "FX OFF"), the master volume as a white dot riding under the master meter, the stack of
    the chain's four slot rows and the parameter view of the selected slot. It is the master's
    counterpart of a layer's effects column and uses the same widgets.

    With the chain off the stack and the parameters hide, the "fx_off" picture shows and a click
    anywhere in the middle column turns the chain on. The volume drag is one undo step; the
    master's and the chain's notifications (host automation, undo, state loads, the main page's
    own volume) bring every control up to date without a step. Every 41 ms it shows where the
    modulation engines drive the volume. Message thread only.
*/
class QBMasterPanel : public juce::Component,
                      public QBMaster::Listener,
                      public QBAudioProcessorGraph::Listener,
                      public juce::Timer
{
public:
    static constexpr int modulationIntervalMs = 41;

    explicit QBMasterPanel (QBManager& manager);
    ~QBMasterPanel() override;

    /** While the master chain is on, loads the selected slot into the parameter view. */
    void updateSlots();

    void masterVolumeChanged (float volume) override;
    void selectedSlotChanged (QBAudioProcessorGraph* chain, juce::uint8 slot) override;
    void effectsGraphChanged (QBAudioProcessorGraph* chain) override;

    /** The modulation display of the volume. */
    void timerCallback() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    QBMaster& master;
    QBAudioProcessorGraph& graph;
    QBDotSliderWithTransparntBackgroundLAF dotLook;
    std::unique_ptr<QBMeterMaster> meter;
    std::unique_ptr<QBSlider> volumeSlider;
    std::unique_ptr<QBSwitchButton> fxSwitch;
    std::unique_ptr<QBEffectParameters> effectParameters;
    std::unique_ptr<QBTextButton> enableButton;
    std::unique_ptr<QBAnimatedStack> slotStack;

private:
    /** The children that follow the chain's on/off flag. */
    void showState();

    const QBModulationEngine::TargetKey volumeTarget;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBMasterPanel)
};
