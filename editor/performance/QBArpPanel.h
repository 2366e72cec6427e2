#pragma once

#include "core/QBManager.h"
#include "editor/framework/QBStepperSliderLAF.h"
#include "editor/framework/QBTextButton.h"
#include "editor/layers/QBLayerSwitchButton.h"
#include "editor/performance/QBArpPatternController.h"
#include "editor/performance/QBArpSequencer.h"
#include "editor/performance/QBArpStepsSequencer.h"
#include "editor/performance/QBArpTypeAndRateComponent.h"
#include "editor/performance/QBSaveArpPatternPanel.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBArpsManager.h"
#include "engine/sampler/QBLayer.h"

#include <array>
#include <memory>

namespace qbr { class Animator; }

/**
    Page 6, the four layers' arpeggiators. One is shown at a time, the one the pattern manager
    calls current: its mode, rate and swing on the left; the tabs that choose it, each with its
    layer's arpeggiator switch, across the top; on the right its pattern bar, the sequencer
    switch, COPY and PASTE, the sequence length and the four step lanes, one of them open; and
    the hidden save-pattern panel over everything.

    The page keeps no engine state: it reads what it shows from the engines whenever they or the
    pattern manager notify, and changes them only through their setters, one undo step per
    gesture. Engine listeners may run inside the engine's lock, so the handlers only set values
    and repaint. A shared 20 ms animation shows the running step and slides the lanes open and
    shut. Message thread only.
*/
class QBArpPanel : public juce::Component,
                   public QBManager::Listener,
                   public QBLayer::Listener,
                   public QBArpEngine::Listener,
                   public QBArpsManager::Listener,
                   public juce::Button::Listener
{
public:
    static constexpr int numLayers = 4;
    static constexpr int numLanes = 4;

    explicit QBArpPanel (QBManager& manager);
    ~QBArpPanel() override;

    /** Re-reads the four layer colours from the library and recolours the page. */
    void updatePackColours();

    /** One tick of the animation: the running step, then the lanes' heights. */
    void animationStep();

    /** `value` rounded to the nearest whole number, ties to the even one. */
    static int roundHalfToEven (double value);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    // QBArpEngine::Listener: each handler reads the shown engine, whatever its argument.
    void activeChanged (bool) override;
    void modeChanged (QBArpeggiatorMode) override;
    void swingChanged (int) override;
    void noteLengthChanged (QBNoteLength) override;
    void stepVolumeChanged (int step) override;
    void stepPanChanged (int step) override;
    void stepOctaveChanged (int step) override;
    void stepDensityChanged (int step) override;
    void volumeSequenceChanged() override;
    void panSequenceChanged() override;
    void octaveSequenceChanged() override;
    void densitySequenceChanged() override;
    void sequencerActiveChanged (bool) override;
    void sequencerLengthChanged (int) override;

    // QBArpsManager::Listener.
    void patternCopied (bool copied) override;
    void showSaveArpPanelChanged (bool show) override;
    void currentArpEnginePanelChanged (QBArpEnginesPanels) override;
    void currentSequencerTypeChanged (QBArpSequencerType type) override;

    // QBLayer::Listener.
    void layerActiveChanged (QBLayer*, bool) override;

    QBManager& manager;
    QBArpsManager& arps;

    std::unique_ptr<QBArpTypeAndRateComponent> typeAndRate;
    std::array<std::unique_ptr<QBTextButton>, numLayers> arpTabs;
    std::array<std::unique_ptr<QBLayerSwitchButton>, numLayers> arpSwitches;
    std::unique_ptr<QBLayerSwitchButton> sequencerSwitch;
    std::array<std::unique_ptr<QBTextButton>, numLanes> laneTabs;
    std::array<std::unique_ptr<QBArpSequencer>, numLanes> lanes;
    std::unique_ptr<QBTextButton> copyButton, pasteButton;
    QBStepperSliderLAF lengthLAF;
    std::unique_ptr<juce::Slider> lengthSlider;
    std::unique_ptr<QBArpStepsSequencer> stepStrip;
    std::unique_ptr<QBArpPatternController> patternController;
    std::unique_ptr<QBSaveArpPatternPanel> savePanel;

private:
    QBArpEngine& shownEngine() const;
    int shownLayer() const noexcept         { return arps.getCurrentArpEngine(); }
    QBArpSequencer& lane (QBArpSequencerType type) { return *lanes[(size_t) type]; }

    void buildTabs();
    void buildLanes();
    void buildCopyAndPaste();
    void buildLengthSlider();
    void installTypeAndRateHandlers();
    void refreshAll();
    void setUpSwitch (QBLayerSwitchButton& button);
    void styleTab (QBTextButton& tab, float textHeightPercent);

    void setMode (int mode);
    void paste();
    void layOutTabRow();
    void layOutRightColumn();
    void layOutLanes (int x, int width, int top);

    std::shared_ptr<qbr::Animator> animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBArpPanel)
};
