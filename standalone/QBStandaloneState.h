#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <optional>

/**
    What the standalone program keeps between runs in "state.kvx": the editor size, the audio
    output device, the MIDI manager's settings and the enabled MIDI inputs. Only reads and writes
    the file; applying it to devices and the instrument is the holder's work.

    A plain value used on the message thread.
*/
struct QBStandaloneState
{
    static constexpr const char* fileName = "state.kvx";
    static constexpr const char* defaultDeviceName = "DeviceDefault";

    int editorWidth = 0;
    int editorHeight = 0;

    /** False when the file has no "Settings" element: only the size is restored then. */
    bool hasSettings = false;
    juce::String audioDevice;
    std::unique_ptr<juce::XmlElement> midi;       // the MIDI manager's element, null when absent
    juce::StringArray midiInputs;                  // device identifiers, in the file's order

    /** The state held by a document; nothing when its root is not this program's state. Sizes
        that are missing or cannot be a window fall back to the default editor size. */
    static std::optional<QBStandaloneState> fromXml (const juce::XmlElement& root);

    /** Reads the file; nothing when it is missing, unreadable, damaged or another program's. */
    static std::optional<QBStandaloneState> readFrom (const juce::File& file);

    std::unique_ptr<juce::XmlElement> toXml() const;

    /** Writes into a temporary file beside the target and moves it over the target, so a
        failed write leaves the previous file whole. Creates missing folders. */
    bool writeTo (const juce::File& file) const;

    /** The identifiers of the inputs the system lists that are enabled, in the system's order:
        inputs that are enabled but no longer present are left out. */
    static juce::StringArray enabledInputsInSystemOrder (const juce::Array<juce::MidiDeviceInfo>& listed,
                                                         const std::function<bool (const juce::String&)>& isEnabled);
};
