#pragma once

#include "editor/framework/QBComboBoxLAF.h"
#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBStepperSliderLAF.h"
#include "editor/layers/QBHorizontalSliderLAF.h"
#include "editor/layers/QBSlider.h"
#include "editor/layers/QBSwitchButton.h"
#include "editor/performance/QBLabelLAF.h"
#include "editor/performance/QBXYPadComponent.h"
#include "engine/performance/QBXYPadEngine.h"

#include <array>
#include <functional>
#include <memory>

class QBManager;

/**
    Page 8, the XY pad (the "VECTOR" tab): the pad surface and the controls around it: the
    "VECTOR" switch (pad on or off), the "MOVEMENT" and "SYNC" switches, the free rate in Hz or
    the synced loop length, "SHAPE AMP", eight movement shapes and the four layer toggles that
    choose which layers the pad mixes.

    Every control writes to the manager's XY pad engine through its setters and records one
    undo step per click or drag (the layer toggles record none); the page shows whatever the
    engine notifies, whoever changed it (automation, preset loads, undo), without running the
    controls' handlers. The standalone program has no host tempo: its "SYNC" switch stays
    disabled. Message thread only.
*/
class QBXYPadPanel : public juce::Component,
                     public QBXYPadEngine::Listener
{
public:
    static constexpr int numShapes = 8;
    static constexpr int shapeRadioGroup = 19;

    explicit QBXYPadPanel (QBManager& manager);
    ~QBXYPadPanel() override;

    /** Shows the engine's whole state; the editor calls it each time the page opens. */
    void updateFromEngine();

    /** Enables and dims the movement controls by the pad's and the movement's switches. */
    void updateMovementControls();

    // QBXYPadEngine::Listener
    void activeChanged (bool active) override;
    void movementActiveChanged (bool moving) override;
    void movementSyncActiveChanged (bool synced) override;
    void movementShapeChanged (QBMovementShapes shape) override;
    void movementFrequencyChanged (float hertz) override;
    void movementLoopLengthRateChanged (QBLoopLength rate) override;
    void movementShapeAmplitudeChanged (float amount) override;
    void layersEnabledChanged() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    QBXYPadEngine& engine;

    std::unique_ptr<QBSwitchButton> vectorSwitch;
    std::unique_ptr<QBXYPadComponent> pad;
    std::unique_ptr<QBSwitchButton> movementSwitch;
    std::unique_ptr<QBSwitchButton> syncSwitch;
    std::unique_ptr<QBComboBoxLAF> divisionLook;
    std::unique_ptr<QBStepperSliderLAF> rateLook;
    std::unique_ptr<juce::ComboBox> divisionSelector;
    std::unique_ptr<juce::Slider> rateBox;
    std::unique_ptr<QBHorizontalSliderLAF> shapeAmountLook;
    std::unique_ptr<QBSlider> shapeAmountSlider;
    std::unique_ptr<juce::LookAndFeel> toggleLook;
    std::array<juce::ToggleButton, QBXYPadEngine::numLayers> layerToggles;
    std::array<std::unique_ptr<QBDrawableButton>, numShapes> shapeButtons;
    std::unique_ptr<QBLabelLAF> labelLook;
    std::unique_ptr<juce::Label> movementLabel;
    std::unique_ptr<juce::Label> syncLabel;

private:
    void buildSwitches();
    void buildRateControls();
    void buildShapeAmountSlider();
    void buildLayerToggles();
    void buildLabels();
    void buildShapeButtons();

    /** One undo step around `change`, unless a drag's step is already open. */
    void recordStep (const std::function<void()>& change);

    void switchClicked (QBSwitchButton& button, bool engineValue, const std::function<void (bool)>& setter);
    void shapeClicked (int shape);
    void layerToggleClicked (int layer);

    static void showSwitch (QBSwitchButton& button, bool on);
    juce::Rectangle<int> relativeBounds (float x, float y, float width, float height) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBXYPadPanel)
};
