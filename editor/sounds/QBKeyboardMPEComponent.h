#pragma once

#include "editor/framework/QBPlaceholderPlate.h"
#include "editor/sounds/QBMidiWheelLAF.h"

class QBManager;

/**
    The on-screen MPE keyboard strip at the bottom of the layers strip: the pitch-bend and
    modulation wheels, each with its own look, beside the keys. The layers strip colours both
    wheel looks. The modulation wheel is named "MODULATION WHEEL", its target name for the
    context menu. Message thread only.
*/
class QBKeyboardMPEComponent : public juce::Component
{
public:
    explicit QBKeyboardMPEComponent (QBManager& manager);
    ~QBKeyboardMPEComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    QBMidiWheelLAF pitchWheelLAF;
    QBMidiWheelLAF modulationWheelLAF;
    juce::Slider pitchWheel;
    juce::Slider modulationWheel;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBKeyboardMPEComponent)
};
