#pragma once

#include "editor/library/QBMidiInputRouting.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>
#include <vector>

class QBEditor;
class QBManager;
class QBProcessor;

/**
    Runs one processor without a host: creates it as a standalone instance, plays it on an
    audio output device through a processor player, routes the enabled MIDI inputs into it,
    creates its editor, and keeps the standalone state file ("state.kvx"). The editor's settings
    panel gets the holder (its MIDI inputs) and the device manager (its audio device).

    Owns the processor, the editor, the device manager and the player; the members are declared
    so that their destruction stops audio first, then deletes the editor, then the processor.

    Threads: built, used and destroyed on the message thread. The three forwarding device
    callbacks run on the audio device's thread and only hand their arguments to the player,
    which takes its own lock; MIDI input arrives on the framework's MIDI thread in the player's
    message collector, which has its own lock.
*/
class QBStandaloneHolder : public juce::AudioIODeviceCallback,
                           public QBMidiInputRouting
{
public:
    static constexpr double initialSampleRate = 44100.0;
    static constexpr int initialBlockSize = 512;

    using DeviceTypes = std::vector<std::unique_ptr<juce::AudioIODeviceType>>;

    /** Sets everything up: when it returns the processor runs on the default output device (or
        on none, when there is none) and the editor exists. `deviceTypes`, when not empty,
        replaces the system's audio device types; tests pass their own devices. */
    explicit QBStandaloneHolder (DeviceTypes deviceTypes = {});
    ~QBStandaloneHolder() override;

    //==============================================================================================
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String&) override {}

    //==============================================================================================
    /** Reads "state.kvx" and applies it: editor size, audio device, MIDI settings, MIDI inputs.
        A missing, damaged or foreign file changes nothing. */
    void loadState();

    /** Writes "state.kvx" from the running instance and devices; a failed write is silent. */
    void saveState();

    /** Imports the pack archive a command line names and shows the library page; any other
        command line is ignored. */
    void openFileFromCommandLine (const juce::String& commandLine);

    /** Enables a MIDI input by its device identifier and connects it to the player; the
        settings page uses the same pair. Enabling a device that is not present opens nothing. */
    void connectMidiInput (const juce::String& identifier) override;
    void disconnectMidiInput (const juce::String& identifier) override;
    bool isMidiInputEnabled (const juce::String& identifier) const override;
    const juce::StringArray& getConnectedMidiInputs() const noexcept  { return connectedMidiInputs; }

    //==============================================================================================
    QBProcessor& getProcessor() noexcept                            { return *processor; }
    QBEditor* getEditor() noexcept                                  { return editor.get(); }
    juce::AudioDeviceManager& getDeviceManager() noexcept           { return deviceManager; }
    const juce::File& getStateFile() const noexcept                 { return stateFile; }

private:
    static std::unique_ptr<QBProcessor> createStandaloneProcessor();
    int getMainOutputChannels() const;
    void openAudioDevice (const juce::String& preferredDeviceName);

    // Destroyed bottom-up: player and devices before the editor, the processor last.
    std::unique_ptr<QBProcessor> processor;
    std::unique_ptr<QBEditor> editor;
    QBManager* manager = nullptr;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    juce::StringArray connectedMidiInputs;
    juce::File stateFile;

    JUCE_DECLARE_NON_COPYABLE (QBStandaloneHolder)
};
