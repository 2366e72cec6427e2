#pragma once

#include "engine/performance/QBMidiDevices.h"

/**
    The system's MIDI devices through the framework's MIDI classes. An output is opened without
    the framework's own background thread: `QBMidiOutputDevice` times the messages.

    Threads: as `QBMidiDevices`.
*/
class QBSystemMidiDevices : public QBMidiDevices
{
public:
    juce::Array<juce::MidiDeviceInfo> getInputDevices() override;
    juce::Array<juce::MidiDeviceInfo> getOutputDevices() override;
    std::unique_ptr<Output> openOutput (const juce::String& identifier) override;
};
