#pragma once

#include "editor/framework/QBPentaSelector.h"
#include "editor/framework/QBTextButton.h"
#include "editor/layers/QBEnvelopeController.h"
#include "editor/layers/QBHorizontalSliderLAF.h"
#include "editor/layers/QBHorizontalWithCentredThumbSliderLAF.h"
#include "editor/layers/QBSlider.h"
#include "editor/layers/QBVoiceModeSelector.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"

#include <memory>

class QBManager;

/**
    One layer's column on the controls page (page 1): voice mode, glide, transpose, octave, fine
    tune and the envelope of the layer's sampler engine, in the layer's pack colour.

    Each control edits the engine through its setters (which move the linked layers and, in the
    plug-ins, the host parameters) and records one undo step per gesture: a slider drag or
    double-click reset, an octave press, a voice mode press. The engine's and the layer's
    notifications (host automation, linked layers, undo, state loads) set the controls without
    notification, so following them never records a step or writes the host.

    While the layer is off the column hides its controls and shows the "fx_off" picture; a click
    anywhere on it switches the layer on. Every 41 ms it shows where the modulation engines drive
    fine tune, transpose (dots under their tracks) and octave (a dot under the selector),
    repainting only what changed. Message thread only.
*/
class QBLayerControlsComponent : public juce::Component,
                                 public QBLayer::Listener,
                                 public QBSamplerEngineMPE::Listener,
                                 public juce::Timer
{
public:
    static constexpr int modulationIntervalMs = 41;

    QBLayerControlsComponent (QBManager& manager, juce::uint8 layerIndex);
    ~QBLayerControlsComponent() override;

    /** Recolours the controls with the layer colour of the current pack. */
    void updateColours();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The modulation display: reads the four modulation engines. */
    void timerCallback() override;

    // QBLayer::Listener
    void layerActiveChanged (QBLayer* changed, bool active) override;

    // QBSamplerEngineMPE::Listener
    void voiceModeChanged (QBSamplerEngineMPE* changed, QBVoiceMode mode) override;
    void glideChanged (QBSamplerEngineMPE* changed, float glide) override;
    void transposeChanged (QBSamplerEngineMPE* changed, int semitones) override;
    void fineChanged (QBSamplerEngineMPE* changed, float cents) override;
    void octaveChanged (QBSamplerEngineMPE* changed, int octaveIndex) override;

    /** The row under the octave selector in which its modulation dot moves (set by `paint`). */
    juce::Rectangle<float> getOctaveDotArea() const noexcept    { return octaveDotArea; }

    QBManager& manager;
    const juce::uint8 layerIndex;
    QBLayer* layer;
    QBSamplerEngineMPE* samplerEngine;
    QBHorizontalWithCentredThumbSliderLAF centredSliderLAF;
    QBHorizontalSliderLAF sliderLAF;
    std::unique_ptr<QBPentaSelector> octaveSelector;
    std::unique_ptr<QBEnvelopeController> envelopeController;
    std::unique_ptr<QBSlider> glideSlider;
    std::unique_ptr<QBSlider> fineTuneSlider;
    std::unique_ptr<QBSlider> transposeSlider;
    std::unique_ptr<QBTextButton> activateButton;
    bool octaveModulated = false;
    float octaveModulationValue = 0.0f;
    std::unique_ptr<QBVoiceModeSelector> voiceModeSelector;

private:
    void buildFineTuneSlider();
    void buildOctaveSelector();
    void buildGlideSlider();
    void buildTransposeSlider();
    void buildActivateButton();
    void buildVoiceModeSelector();

    /** The look shared by glide, fine tune and transpose, and one undo step per gesture. */
    void setUpSlider (QBSlider& slider, double minimum, double maximum, double interval, double value,
                      juce::LookAndFeel& look);

    /** Shows the modulation of one slider: the dot only while an engine drives it. */
    void showModulation (QBSlider& slider, const QBModulationEngine::TargetKey& target);

    /** The area to repaint for the octave's dot: its row, grown, within the column. */
    juce::Rectangle<int> getOctaveDotRepaintArea() const;

    void paintOctaveModulation (juce::Graphics& g);

    QBModulationEngine::TargetKey fineTuneTarget, transposeTarget, octaveTarget;
    juce::Rectangle<float> octaveDotArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLayerControlsComponent)
};
