#include "editor/sounds/QBKeyboardMPEComponent.h"

#include "core/QBManager.h"

namespace
{
    void setUpWheel (juce::Slider& wheel, QBMidiWheelLAF& look, double maximum, double start)
    {
        wheel.setSliderStyle (juce::Slider::LinearBarVertical);
        wheel.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        wheel.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
        wheel.setRange (0.0, maximum, 1.0);
        wheel.setValue (start, juce::dontSendNotification);
        wheel.setLookAndFeel (&look);
    }
}

QBKeyboardMPEComponent::QBKeyboardMPEComponent (QBManager& owner)
    : manager (owner), plate (&owner, "KEYBOARD")
{
    pitchWheelLAF.bipolar = true;
    pitchWheelLAF.trackXPercent = 58.3f;
    setUpWheel (pitchWheel, pitchWheelLAF, 16383.0, 8192.0);
    setUpWheel (modulationWheel, modulationWheelLAF, 127.0, 0.0);
    modulationWheel.setName ("MODULATION WHEEL");
    modulationWheel.setComponentID ("MODULATION_WHEEL");

    addAndMakeVisible (pitchWheel);
    addAndMakeVisible (modulationWheel);
}

QBKeyboardMPEComponent::~QBKeyboardMPEComponent()
{
    pitchWheel.setLookAndFeel (nullptr);
    modulationWheel.setLookAndFeel (nullptr);
}

void QBKeyboardMPEComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    area.removeFromLeft (getHeight());
    plate.paint (g, area);
}

void QBKeyboardMPEComponent::resized()
{
    auto wheels = getLocalBounds().removeFromLeft (getHeight()).reduced (getHeight() / 10);
    pitchWheel.setBounds (wheels.removeFromLeft (wheels.getWidth() / 2).reduced (2, 0));
    modulationWheel.setBounds (wheels.reduced (2, 0));
}
