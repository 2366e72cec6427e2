#pragma once

#include "editor/layers/QBHorizontalSliderLAF.h"
#include "editor/layers/QBSlider.h"
#include "engine/sampler/QBSamplerEngineMPE.h"

#include <memory>

class QBManager;

/**
    The amplitude envelope of one layer on its controls page: "ATTACK", "DECAY", "SUSTAIN" and
    "RELEASE" as four bar sliders stacked over the controller's height. The engine keeps the four
    values as numbers 0 to 1 (it turns them into times itself), so the sliders read percentages.
    Attack, decay and release are skewed so that short settings get most of the travel.

    A drag or a double-click reset is one undo step; the engine's setters move the linked layers
    and, in the plug-ins, the host parameters. The engine's notifications (host automation,
    linked layers, undo, state loads) set the sliders without notification, so following the
    engine never records a step or writes the host. The sliders carry the parameter names
    ("ATTACK LAYER 1" ...) as their component IDs for the editor's context menu and the
    controller mappings. Message thread only.
*/
class QBEnvelopeController : public juce::Component,
                             public QBSamplerEngineMPE::Listener
{
public:
    static constexpr double valueInterval = 0.0001;
    static constexpr double attackMidPoint = 0.2;       // the value at half the travel
    static constexpr double decayMidPoint = 0.2;
    static constexpr double releaseMidPoint = 0.15;

    QBEnvelopeController (QBManager& manager, QBSamplerEngineMPE& engine);
    ~QBEnvelopeController() override;

    /** The layer colour of the selected pack on the four sliders. */
    void updateColours();

    void attackChanged (QBSamplerEngineMPE* changed, float value) override;
    void decayChanged (QBSamplerEngineMPE* changed, float value) override;
    void sustainChanged (QBSamplerEngineMPE* changed, float value) override;
    void releaseChanged (QBSamplerEngineMPE* changed, float value) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    QBSamplerEngineMPE& engine;
    QBHorizontalSliderLAF laf;
    std::unique_ptr<QBSlider> attackSlider, decaySlider, sustainSlider, releaseSlider;

private:
    using Setter = void (QBSamplerEngineMPE::*) (float, bool, bool);

    /** One of the four sliders, set up and wired to its engine setter. */
    std::unique_ptr<QBSlider> makeSlider (const juce::String& title, const juce::String& target, double value,
                                          double midPoint, double resetValue, Setter setter);

    /** Sets `slider` to a value the engine reported, when the engine is this layer's. */
    void follow (QBSamplerEngineMPE* changed, QBSlider& slider, float value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBEnvelopeController)
};
