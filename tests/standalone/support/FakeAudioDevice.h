#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

/**
    What the fake audio devices did, in order: "open <name>", "callback", "stop", "close",
    "destroy", plus any event a test adds. Written by the device threads and the message thread.
*/
class FakeAudioLog
{
public:
    void add (std::string event);
    std::vector<std::string> events() const;
    int count (const std::string& event) const;

private:
    mutable std::mutex mutex;
    std::vector<std::string> log;
};

/**
    An output-only audio device type whose devices call back from their own thread every few
    milliseconds, like a sound card; its first device is the default. Named "Fake" unless a
    test needs a second type beside it.
*/
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Fake";
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    FakeAudioDeviceType (juce::StringArray deviceNames, std::shared_ptr<FakeAudioLog> log, const juce::String& nameOfType = typeName);

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override                 { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    juce::StringArray names;
    std::shared_ptr<FakeAudioLog> log;
};

/** Builds the device-type list a holder under test gets instead of the system's. */
std::vector<std::unique_ptr<juce::AudioIODeviceType>> makeFakeDeviceTypes (std::shared_ptr<FakeAudioLog> log);
