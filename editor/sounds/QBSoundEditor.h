#pragma once

#include "core/QBManager.h"
#include "editor/framework/QBBoxSliderWithTitle.h"
#include "editor/framework/QBComboBoxLAF.h"
#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBScrollAndRangeBar.h"
#include "editor/framework/QBTextButton.h"
#include "editor/sounds/QBLoopPositionBoxSlider.h"
#include "editor/sounds/QBRangeSlidersBox.h"
#include "editor/sounds/QBSoundLayerRows.h"
#include "editor/sounds/QBThumbnailComponent.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundsManager.h"

#include <functional>

/**
    The middle band of the sound editor page: the settings and the waveform of the current sound
    of the sound editor's layer. A row of value boxes on top (volume, pan, tune, reverse, sample
    start and end, fades, velocity range), the waveform with its zoom bar and buttons, a row of
    loop and playback-mode controls below it, and along the bottom the round-robin and
    sample-layer rows (`QBSoundLayerRows`) with "APPLY SETTINGS TO GROUP" and the reset button
    at the right.

    Every edit goes through a setter of the layer's sound list, as one undo step per gesture (a
    drag, a typed value, a click); the list's notification then refreshes every control from the
    current sound (`updateView`), without notification, so a refresh never edits or records
    anything. The editor listens to all four layers and shows the sound editor's layer.
    Message thread only.
*/
class QBSoundEditor : public juce::Component,
                      private QBLayer::Listener,
                      private QBSamplerEngineMPE::Listener,
                      private QBSoundsManager::Listener,
                      private QBManager::Listener,
                      private QBScrollAndRangeBar::Listener
{
public:
    explicit QBSoundEditor (QBManager* manager);
    ~QBSoundEditor() override;

    /** Brings every control up to date with the current sound; nothing while not showing. */
    void updateView();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** The loop end box's beat count for a sample layer: whole beats of the layer at its tempo,
        0 when its rate, length or tempo is not above 0. */
    static int maxBeatsFor (juce::int64 lengthInFrames, double sampleRate, int tempo);

    /** The pan box's texts: "C", "R25", "L50", and back ("L10" is -10, "7" is 7). */
    static juce::String panToText (double value);
    static double panFromText (const juce::String& text);

    static constexpr double longestRepitchSeconds = 60.0;
    static const juce::String repitchUnavailableTooltip;

    QBManager* const manager;
    QBComboBoxLAF speedListLook;
    QBThumbnailComponent waveformView;
    QBScrollAndRangeBar zoomBar;
    QBTextButton loopButton, pingPongButton, reverseButton, applyToGroupButton;
    QBDrawableButton resetButton;
    QBTextButton zoomInButton, zoomOutButton;
    QBBoxSliderWithTitle startBox { "SAMPLE START" }, endBox { "SAMPLE END" };
    QBLoopPositionBoxSlider loopStartBox { "START LOOP" }, loopEndBox { "END LOOP" };
    QBBoxSliderWithTitle crossfadeBox { "X-FADE" }, fadeInBox { "FADE IN" }, fadeOutBox { "FADE OUT" };
    QBBoxSliderWithTitle volumeBox { "VOLUME" }, tuneBox { "TUNE" }, panBox { "PAN" };
    QBTextButton syncButton, legacyButton, repitchButton;
    juce::ComboBox speedList;
    QBBoxSliderWithTitle tempoBox { "BPM" };
    QBTextButton formantAButton, formantBButton;
    QBRangeSlidersBox velocityBox { "VELOCITY" };
    juce::Label sampleNameLabel;
    QBSoundLayerRows layerRows;

private:
    /** Attaches every control's callbacks. */
    void userChanges();
    void setUpLooks();
    void addControls();

    QBLayer& currentLayer() const;
    QBSamplerEngineMPE& currentEngine() const;
    QBSoundsManager& currentList() const;
    QBSamplerSound* currentSound() const;

    /** Runs `edit` on the current sound list as one undo step, or inside the step a drag holds open. */
    void recordEdit (const std::function<void (QBSoundsManager&)>& edit);

    /** Waits until no other thread holds the engine's lock. */
    void syncWithAudioThread();

    /** A box that edits the sound list: drag start opens a step, every value goes to `set`, drag
        end (after an engine sync when asked) closes it. */
    void attachBox (juce::Slider& slider, std::function<void (QBSoundsManager&, double)> set, bool syncAtEnd);

    void showSound (QBSamplerSound& sound);
    void showNoSound();
    void showPlaybackModes (QBSamplerSound& sound);

    void zoomIn();
    void zoomOut();

    // QBSoundsManager::Listener
    void soundsChanged() override;
    void allSoundsLoaded (QBSamplerSound*) override;
    void soundsRemoved (bool, juce::uint8) override;
    void selectedSoundChanged (QBSamplerSound*) override;
    void soundSettingsChanged (QBSamplerSound*) override;
    void soundRangeChanged (QBSamplerSound*) override;
    void applyToGroupChanged (QBSoundsManager*, bool) override;
    void blinkRoundRobinLayer (int index) override;
    void blinkSampleRoundRobinLayer (int index) override;
    void blinkBPMSelector() override;

    // QBManager::Listener
    void setCurrentEditorPanel (QBEditorPanel page) override;

    // QBLayer::Listener
    void layerSoloChanged (QBLayer* layer, bool) override;

    // QBScrollAndRangeBar::Listener
    void minChanged (QBScrollAndRangeBar* bar, float start) override;
    void maxChanged (QBScrollAndRangeBar* bar, float end) override;
    void rangeChanged (QBScrollAndRangeBar* bar, float start, float end) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBSoundEditor)
};
