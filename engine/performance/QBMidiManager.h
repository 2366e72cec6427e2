#pragma once

#include "core/qbr/ListenerList.h"
#include "engine/performance/QBMidiDevices.h"
#include "engine/performance/QBMidiOutputDevice.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <memory>

class QBManager;
class QBMidiMappingsManager;

/**
    The instance's hub of MIDI. Owns the four layers' MPE instruments (each layer's sampler engine
    plays on one) and an input instrument that follows the incoming MIDI; the MPE zone (a lower
    zone of 15 member channels, per-note range = the MPE pitch-bend depth, master range = the
    global depth); the global pitch bend and modulation wheel; the input-channel filter; the
    layers' MIDI outputs (device and channel) and which layer's MIDI goes to the plug-in's output;
    the keyboard state of the sound editor's strip; the channel remapper and assigner of the zone;
    the controller mappings; and the lists of MIDI devices, read again every 2 s through a
    `QBMidiDevices` (the system's, or a fake in tests).

    Threads: `processMidi`, and what incoming MIDI drives (`setPitchBend`, `setModulationWheel`,
    `noteTimbreChanged`), on the audio thread; the setters also on the message thread; the
    keyboard strip, the timer, the output routing and the stored form on the message thread (a
    state load may run the stored form on its own thread, and with it the output routing).

    Locks, in the order they may be taken:
    - the processor's callback lock: the output-routing setters hold it while they change the
      layer outputs, the arp output and the pending host output, which the block reads under it;
    - `inputLock`: the input instrument (fed by `processMidi`, released by `allNotesOffForLayer`,
      given a new zone by the depth setters);
    - each layer engine's note lock: its instrument, as for the engine's own note handling;
    - `lock`: pitch bend, wheel, depths, timbre and sample rate. Nothing else is taken and
      nothing is called out while it is held (the processor's block also holds it while it
      queues a layer's MIDI for the device), so the mappings, the instruments and the listeners
      that a change reaches never run under it.
    - `deviceListLock`: the device lists, which the timer replaces while a state load may look
      an output up by name; held only to copy or replace a list.
    Listener calls go through `listeners`: at once on the message thread, queued from others.
*/
class QBMidiManager : public juce::MidiKeyboardState::Listener,
                      public juce::MPEInstrument::Listener,
                      public juce::Timer
{
public:
    static constexpr int numLayers = 4;
    static constexpr juce::uint8 allLayersArpOutput = 4;
    static constexpr int numChannels = 16;
    static constexpr int memberChannels = 15;
    static constexpr int masterChannel = 1;                 // of the lower zone
    static constexpr int largestZonePitchBendDepth = 96;    // the framework's limit for a zone
    static constexpr int centrePitchBend = 8192;
    static constexpr int defaultMpePitchBendDepth = 48;
    static constexpr int defaultGlobalPitchBendDepth = 2;
    static constexpr int defaultKeyMappingOctave = 5;
    static constexpr int devicePollIntervalMs = 2000;

    /** A layer's MIDI output: the device it sends to, found by name, and its channel. */
    struct LayerMidiOutput
    {
        juce::String name;                          // as listed; empty = no device
        juce::String identifier;                    // what the device is opened by
        std::atomic<juce::uint8> channel { 1 };     // 1..16; read by the arpeggiator on the audio thread
        std::unique_ptr<QBMidiOutputDevice> device; // null when none is open
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void pitchBendChanged (int /*value*/) {}
        virtual void modulationWheelChanged (int /*value*/) {}
        virtual void mpePitchBendDepthChanged (int /*depth*/) {}
        virtual void globalPitchBendDepthChanged (int /*depth*/) {}
        virtual void midiInputsChanged() {}
        virtual void midiOutputsChanged() {}
        virtual void midiSettingsLoaded() {}
        virtual void allNotesOffForLayer (juce::uint8 /*channel*/, juce::uint8 /*layer*/) {}
    };

    explicit QBMidiManager (QBManager& manager);
    ~QBMidiManager() override;

    /** Lists and opens devices through `devices` from now on and reads both lists again; open
        devices stay open. Tests pass a fake. Message thread. */
    void setDevices (std::unique_ptr<QBMidiDevices> devices);

    //==============================================================================
    /** Follows a block's incoming MIDI, in buffer order: every controller and channel pressure
        goes to the mappings (any channel); what passes the input channel goes to the input
        instrument, which reports MPE timbre (the mappings' slide); a pitch wheel on the master
        channel becomes the global pitch bend. Reads the events in place. Audio thread. */
    void processMidi (const juce::MidiBuffer& buffer);

    /** The global pitch wheel (14 bits, centre 8192): bends every note of every layer by the
        global depth, through its instrument's master channel. An unchanged value does nothing. */
    void setPitchBend (int value);
    int getPitchBend() const;

    /** The modulation wheel (0..127), applied to the mappings as source 1. */
    void setModulationWheel (int value);
    int getModulationWheel() const;

    /** The zone's per-note and master pitch-bend ranges in semitones. Stored as given; the zone
        is built with them held within 0..96. Message thread. */
    void setMpePitchBendDepth (int semitones);
    void setGlobalPitchBendDepth (int semitones);
    int getMpePitchBendDepth() const;
    int getGlobalPitchBendDepth() const;

    //==============================================================================
    // Output routing. Message thread (or a state load); each holds the processor's callback
    // lock while it changes what the block reads, so it never overlaps a block.

    /** 0 = no device, n = the n-th entry (1-based) of the output list. The notes the layer's
        arpeggiator has sent to the old device are ended first. An open failure leaves none. */
    void setOutputDeviceForLayer (juce::uint8 layer, juce::uint8 deviceNumber);

    /** 1..16. The notes the layer's arpeggiator has sent are ended on the old channel first,
        on the device and, when the layer feeds the plug-in's output, there too. */
    void setOutputChannelForLayer (juce::uint8 layer, juce::uint8 channel);

    /** Which layer's MIDI the plug-in sends to its host: 0..3 one layer, 4 all. Layers that
        stop being sent end their arpeggiator's notes there. */
    void setArpOutput (juce::uint8 choice);
    juce::uint8 getArpOutput() const noexcept                   { return arpOutput.load(); }

    const LayerMidiOutput& getLayerOutput (int layer) const     { return layerOutputs[(size_t) layer]; }

    /** The MIDI channel of messages built for a channel setting: 0 gives 1, above 16 gives 16. */
    static int messageChannelFor (int channelSetting) noexcept  { return juce::jlimit (1, numChannels, channelSetting); }

    /** Note-offs owed to the plug-in's MIDI output by routing changes; the processor's block
        appends them to its next output and empties it, under the callback lock. Never filled in
        the standalone program, which has no such output. */
    juce::MidiBuffer& getPendingHostOutput() noexcept           { return pendingHostOutput; }

    //==============================================================================
    /** Ends every note of a layer: the input instrument's notes, all-notes-off on channels 1 to
        16 to the layer's instrument (telling the listeners each time), then the notes its
        arpeggiator holds. Any thread that may release the layer's notes. */
    void allNotesOffForLayer (juce::uint8 layer);

    /** The settings as attributes of `element` and its child "Outputs"; devices by name. */
    void saveToXml (juce::XmlElement* element) const;
    void loadFromXml (const juce::XmlElement* element);

    /** A note number from a name such as "C3" (60), "Eb3", "C-2" or "60"; the caller limits
        it to its range. */
    static int parseNoteName (const juce::String& text);

    //==============================================================================
    /** 0: every channel reaches the input instrument; 1..16: only that one. */
    int getInputChannel() const noexcept                        { return inputChannel.load(); }
    void setInputChannel (int channel)                          { inputChannel.store (juce::jlimit (0, numChannels, channel)); }

    /** The octave of the editor's computer-keyboard playing: its lowest key plays 12 x octave. */
    int getKeyMappingOctave() const noexcept                    { return keyMappingOctave.load(); }
    void setKeyMappingOctave (int octave)                       { keyMappingOctave.store (octave); }

    /** The rate that times the blocks sent to devices; the processor sets it when prepared. */
    double getSampleRate() const;
    void setSampleRate (double newRate);

    juce::MPEInstrument& getLayerInstrument (int layer)         { return *layerInstruments[(size_t) layer]; }
    juce::MPEInstrument& getInputInstrument() noexcept          { return *inputInstrument; }

    /** Remaps incoming messages into the zone; the processor's block (audio thread) and the
        editor's keyboards use it. */
    juce::MPEChannelRemapper& getChannelRemapper() noexcept     { return *channelRemapper; }

    /** Hands out the zone's member channels for new notes (the chord generator's chord notes);
        the audio thread's alone. */
    juce::MPEChannelAssigner& getChannelAssigner() noexcept     { return *channelAssigner; }

    /** The sound editor's keyboard strip plays into it: while the sound editor is open, its keys
        play the layer shown there directly, and a released key also reaches the arpeggiators. */
    juce::MidiKeyboardState& getKeyboardState() noexcept        { return *keyboardState; }

    QBMidiMappingsManager& getMappingsManager() noexcept        { return *mappings; }

    /** The devices as last seen. Device numbers index the output list. */
    juce::Array<juce::MidiDeviceInfo> getMidiInputs() const;
    juce::Array<juce::MidiDeviceInfo> getMidiOutputs() const;

    juce::CriticalSection& getLock() noexcept                   { return lock; }

    void addListener (Listener* l)                              { listeners.add (l); }
    void removeListener (Listener* l)                           { listeners.remove (l); }

    //==============================================================================
    void handleNoteOn (juce::MidiKeyboardState* source, int channel, int noteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState* source, int channel, int noteNumber, float velocity) override;

    /** The 7-bit timbre of an instrument's note; a new value goes to the mappings' slide. */
    void noteTimbreChanged (juce::MPENote note) override;

    /** Reads the device lists again and tells the listeners what changed. */
    void timerCallback() override;

private:
    /** Under the lock: stores the value unless the setting holds it already; true when stored. */
    bool storeIfChanged (std::atomic<int>& setting, int value);

    juce::MPEZoneLayout makeZoneLayout() const;
    void applyZoneLayout();
    void processMidiEvent (const juce::uint8* data, int size);
    void sendPitchBendToLayers();
    void endArpeggiatorNotes (juce::uint8 layer, int channel, QBMidiOutputDevice* device, bool toHost);
    void playKeyboardStripNote (int channel, int noteNumber, float velocity, bool isNoteOn);
    void readDeviceLists();

    QBManager& manager;
    std::unique_ptr<QBMidiDevices> devices;

    std::atomic<int> inputChannel { 0 };
    std::unique_ptr<juce::MPEInstrument> inputInstrument;
    juce::CriticalSection inputLock;
    juce::MidiBuffer pendingHostOutput;
    std::unique_ptr<QBMidiMappingsManager> mappings;
    std::unique_ptr<juce::MidiKeyboardState> keyboardState;
    std::array<std::unique_ptr<juce::MPEInstrument>, numLayers> layerInstruments;
    std::array<LayerMidiOutput, numLayers> layerOutputs;
    std::atomic<juce::uint8> arpOutput { allLayersArpOutput };

    // Guarded by `lock`; atomics so that readers outside it see whole values.
    std::atomic<int> mpePitchBendDepth { defaultMpePitchBendDepth };
    std::atomic<int> globalPitchBendDepth { defaultGlobalPitchBendDepth };
    std::atomic<int> pitchBend { centrePitchBend };
    std::atomic<int> modulationWheel { 0 };
    std::atomic<int> keyMappingOctave { defaultKeyMappingOctave };
    double sampleRate = 44100.0;
    std::unique_ptr<juce::MPEChannelRemapper> channelRemapper;
    std::unique_ptr<juce::MPEChannelAssigner> channelAssigner;
    int timbre = 0;
    int appliedTimbre = -1;

    juce::CriticalSection deviceListLock;
    juce::Array<juce::MidiDeviceInfo> midiInputs;       // guarded by deviceListLock
    juce::Array<juce::MidiDeviceInfo> midiOutputs;      // guarded by deviceListLock

    juce::CriticalSection lock;
    juce::CriticalSection zoneLock;     // one zone change at a time; never taken by the audio thread
    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBMidiManager)
};
