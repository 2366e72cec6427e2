#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

/**
    Where the MIDI manager lists and opens MIDI devices: the system's, through the framework
    (the ALSA sequencer on Linux, `QBSystemMidiDevices`), or a fake in tests, where no sequencer
    exists. It only lists, opens and sends: the queue and the sender thread that time an open
    output's messages are `QBMidiOutputDevice`'s, and closing an output is destroying it.

    Threads: listing and opening on the message thread (or a state load's thread); an open
    output's `send` only on the sender thread of the `QBMidiOutputDevice` that owns it.
*/
class QBMidiDevices
{
public:
    /** An open output device. */
    class Output
    {
    public:
        virtual ~Output() = default;

        /** Sends one message at once. */
        virtual void send (const juce::MidiMessage& message) = 0;
    };

    virtual ~QBMidiDevices() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getInputDevices() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getOutputDevices() = 0;

    /** Opens an output by its identifier; null when that fails. */
    virtual std::unique_ptr<Output> openOutput (const juce::String& identifier) = 0;

    /** What every new MIDI manager lists and opens through: the system's devices, unless a
        factory has been set. A test program sets one for all its tests, so that none depends on
        the machine's devices. */
    static std::unique_ptr<QBMidiDevices> create();

    using Factory = std::function<std::unique_ptr<QBMidiDevices>()>;
    static void setFactory (Factory factory);
};
