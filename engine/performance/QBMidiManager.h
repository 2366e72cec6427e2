#pragma once

#include "core/qbr/ListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <memory>

class QBManager;
class QBMidiMappingsManager;

/**
    Takes the instrument's incoming MIDI and hands it to the controller mappings; keeps the
    layers' MPE instruments, on which the layers' engines are built. Also holds the layers' MIDI
    output devices and the queue of messages meant for the host's MIDI output.

    Threads: `processMidi` runs on the audio thread. `lock` guards the output devices, the sample
    rate and the two pitch-bend depths; the audio thread holds it only while it hands a layer's
    MIDI to its device.
*/
class QBMidiManager
{
public:
    static constexpr int numLayers = 4;
    static constexpr int allLayersArpOutput = 4;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void allNotesOffForLayer (juce::int8 /*layerIndex*/) {}
        virtual void pitchWheelMoved (int /*value*/) {}
    };

    explicit QBMidiManager (QBManager& manager);
    ~QBMidiManager();

    /** Hands every message to the controller mappings. The notes reach the layers' engines
        through the layers (the processor passes them the played MIDI). */
    void processMidi (const juce::MidiBuffer& midi);

    void allNotesOffForLayer (juce::uint8 layerIndex);

    juce::MPEChannelRemapper& getChannelRemapper() noexcept         { return *channelRemapper; }
    juce::MPEInstrument& getLayerInstrument (int layerIndex)         { return *layerInstruments[(size_t) layerIndex]; }
    QBMidiMappingsManager& getMappingsManager() noexcept            { return *mappingsManager; }

    int getInputChannel() const noexcept                             { return inputChannel; }
    void setInputChannel (int channel);
    int getArpOutput() const noexcept                                { return arpOutput; }
    void setArpOutput (int layerOrAll);

    juce::MidiOutput* getOutputDevice (int layerIndex) const         { return outputDevices[(size_t) layerIndex].get(); }
    double getSampleRate() const noexcept                            { return sampleRate; }
    void setSampleRate (double newRate);

    juce::MidiBuffer& getHostOutputQueue() noexcept                  { return hostOutputQueue; }

    int getMpePitchBendDepth() const;
    int getGlobalPitchBendDepth() const;
    void setMpePitchBendDepth (int semitones);
    void setGlobalPitchBendDepth (int semitones);

    void saveToXml (juce::XmlElement& parent) const;
    void loadFromXml (const juce::XmlElement* element);

    void addListener (Listener* l)                                   { listeners.add (l); }
    void removeListener (Listener* l)                                { listeners.remove (l); }

    juce::CriticalSection& getLock() noexcept                        { return lock; }

private:
    void applyPitchBendDepths();

    QBManager& manager;

    int inputChannel = 0;
    int arpOutput = allLayersArpOutput;
    int keyMappingOctave = 3;
    std::unique_ptr<juce::MPEChannelRemapper> channelRemapper;
    std::array<std::unique_ptr<juce::MPEInstrument>, numLayers> layerInstruments;
    std::array<std::unique_ptr<juce::MidiOutput>, numLayers> outputDevices;
    std::array<int, numLayers> outputChannels {};
    double sampleRate = 44100.0;
    juce::CriticalSection lock;
    juce::MidiBuffer hostOutputQueue;
    int mpePitchBendDepth = 48;
    int globalPitchBendDepth = 2;
    std::unique_ptr<QBMidiMappingsManager> mappingsManager;

    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBMidiManager)
};
