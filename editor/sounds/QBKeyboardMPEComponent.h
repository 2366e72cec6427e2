#pragma once

#include "core/QBManager.h"
#include "editor/sounds/QBKeyboardMPE.h"
#include "editor/sounds/QBMidiWheelLAF.h"
#include "engine/performance/QBMidiManager.h"

/**
    The playing strip at the bottom of the layers strip: the pitch-bend and modulation wheels at
    its left end and the MPE keyboard that plays the four layers over the rest. Behind the keys
    it can show, per layer, a bar over each run of keys that have sounds (the "e-mapLines"
    setting).

    The wheels drive the MIDI manager's pitch bend and modulation wheel and follow them when
    they change anywhere else, without sending the value back. A released pitch wheel glides
    back to the centre in steps of 500 every 8 ms; grabbing it again stops the glide. Wheels and
    keys play, they do not edit: they record no undo step. The modulation wheel is named
    "MODULATION WHEEL", its target name for the editor's context menu and the controller
    mappings. The layers strip colours both wheel looks.

    Message thread only; the manager's and the MIDI manager's notifications arrive there.
*/
class QBKeyboardMPEComponent : public juce::Component,
                               public QBMidiManager::Listener,
                               public QBManager::Listener,
                               public juce::Timer
{
public:
    static constexpr int returnIntervalMs = 8;
    static constexpr int lowestKey = 0, highestKey = 120;

    explicit QBKeyboardMPEComponent (QBManager& manager);
    ~QBKeyboardMPEComponent() override;

    void pitchBendChanged (int value) override;
    void modulationWheelChanged (int value) override;
    void updateKeysWithSoundAttached() override;
    void setShowMappedRange (bool show) override;

    /** One step of the pitch wheel's return to the centre. */
    void timerCallback() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The mapped-range bar of layer `layer` over the keys `first` to `last`, in the strip. */
    juce::Rectangle<float> getMappedRangeBar (int layer, int first, int last) const;

    QBManager& manager;
    QBMidiManager& midiManager;
    QBMidiWheelLAF pitchWheelLAF;
    QBMidiWheelLAF modulationWheelLAF;
    QBKeyboardMPE keyboard;
    juce::Slider pitchWheel;
    juce::Slider modulationWheel;
    int returnValue = QBMidiManager::centrePitchBend;
    int returnStep = 500;

private:
    void setUpWheels();
    void pitchWheelReleased();
    void modulationWheelMoved();
    void paintMappedRange (juce::Graphics& g, int layer, const std::vector<std::pair<int, int>>& keysWithSound);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBKeyboardMPEComponent)
};
