#pragma once

#include "core/QBManager.h"
#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBMeterMaster.h"
#include "editor/framework/QBStepperSliderLAF.h"
#include "editor/layers/QBDotSliderWithTransparntBackgroundLAF.h"
#include "editor/layers/QBSlider.h"
#include "editor/performance/QBDrawableButtonWithAlpha.h"
#include "engine/sampler/QBMaster.h"

#include <memory>

/**
    Page 0, the main page: the top bar with the product icon (the info overlay), the settings
    button (the settings overlay), undo and redo, the master volume with the master meter and,
    in the standalone program only, the tempo. The panel takes no clicks itself; its children do.

    Message thread only. It follows the overlay through the manager's listener list and the
    master volume through the master's; its volume drags are undo steps of the manager's history.
*/
class QBMainPanel : public juce::Component,
                    public QBManager::Listener,
                    public QBMaster::Listener
{
public:
    static constexpr float settingsOffAlpha = 0.3f;

    explicit QBMainPanel (QBManager& manager);
    ~QBMainPanel() override;

    void resized() override;

    // QBManager::Listener
    void setCurrentExtraPanel (QBExtraPanel panel) override;

    // QBMaster::Listener
    void masterVolumeChanged (float volume) override;

    QBManager& manager;
    std::unique_ptr<QBDrawableButton> settingsButton;
    std::unique_ptr<QBDrawableButton> productIcon;
    std::unique_ptr<QBMeterMaster> masterMeter;
    QBDotSliderWithTransparntBackgroundLAF sliderLAF;
    std::unique_ptr<QBSlider> masterVolumeSlider;
    std::unique_ptr<QBDrawableButtonWithAlpha> redoButton;
    std::unique_ptr<QBDrawableButtonWithAlpha> undoButton;
    QBStepperSliderLAF stepperLAF;
    std::unique_ptr<juce::Slider> tempoSlider;      // the standalone program only

private:
    void buildOverlayButtons();
    void buildMasterVolume();
    void buildUndoButtons();
    void buildTempoSlider();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBMainPanel)
};
