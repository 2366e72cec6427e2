/*
 * Lists the system's MIDI ports and wraps an opened output port in a small object that owns it, so
 * destroying that object closes the port.
 */
#include "engine/performance/QBSystemMidiDevices.h"

namespace
{
    class SystemOutput : public QBMidiDevices::Output
    {
    public:
        explicit SystemOutput (std::unique_ptr<juce::MidiOutput> opened) : device (std::move (opened)) {}

        void send (const juce::MidiMessage& message) override     { device->sendMessageNow (message); }

    private:
        std::unique_ptr<juce::MidiOutput> device;
    };
}

juce::Array<juce::MidiDeviceInfo> QBSystemMidiDevices::getInputDevices()
{
    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> QBSystemMidiDevices::getOutputDevices()
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<QBMidiDevices::Output> QBSystemMidiDevices::openOutput (const juce::String& identifier)
{
    auto device = juce::MidiOutput::openDevice (identifier);

    // A port that fails to open is returned as null, so `SystemOutput` is built only around a real
    // device.
    if (device == nullptr)
        return {};

    return std::make_unique<SystemOutput> (std::move (device));
}
