#pragma once

#include "editor/framework/QBMeter.h"
#include "editor/framework/QBSliderComponent.h"
#include "editor/layers/QBHorizontalSliderLAF.h"
#include "editor/layers/QBHorizontalWithCentredThumbSliderLAF.h"
#include "editor/layers/QBSlider.h"
#include "engine/sampler/QBLayer.h"

#include <memory>

class QBManager;

/**
    The lower half of a layer strip: the layer's "VOLUME" control on top, its "PAN" slider below
    and the layer's level meter between them. A drag, a double-click or an Alt-click on either
    control is one undo step; the layer's setters move the linked layers and, in the plug-ins,
    the host parameters. The layer's notifications (host automation, linked layers, presets,
    undo) set the controls without notification, so following the layer never records a step or
    writes the host.

    The controls carry the target names "VOLUME LAYER n" and "PAN LAYER n" as their component
    IDs, under which the editor's context menu and the strip's modulation display find them.
    Message thread only.
*/
class QBVolumePanController : public juce::Component,
                              public QBLayer::Listener
{
public:
    static constexpr double volumeMidPoint = 0.3;           // the volume at half the travel
    static constexpr double volumeDoubleClickValue = 0.75;
    static constexpr double valueInterval = 0.001;
    static constexpr float modulationDotTopPercent = 66.6f; // the dot runs below the track
    static constexpr float panDotLeftPercent = 2.0f;        // the pan track starts further in
    static constexpr juce::uint8 buttonColourIndex = 6;     // the pack's button background

    QBVolumePanController (QBManager& manager, QBLayer* layer);
    ~QBVolumePanController() override;

    /** The layer colour on the fill and the thumb, the pack's button colour on the tracks and
        the meter. */
    void updateColours();

    void layerVolumeChanged (QBLayer* changed, float volume) override;
    void layerPanChanged (QBLayer* changed, float pan) override;

    void resized() override;

    QBManager& manager;
    QBLayer* layer;
    QBHorizontalSliderLAF volumeLaf;
    QBHorizontalWithCentredThumbSliderLAF panLaf;
    std::unique_ptr<QBSliderComponent> volumeControl;
    std::unique_ptr<QBSlider> panSlider;
    std::unique_ptr<QBMeter> meter;

private:
    void buildVolumeControl();
    void buildPanSlider();

    /** One undo step from the press to the release of a control. */
    void recordStepPerGesture (juce::Slider& slider);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBVolumePanController)
};
