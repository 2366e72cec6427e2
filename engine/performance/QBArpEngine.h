#pragma once

#include "core/qbr/ListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

class QBManager;

/**
    A layer's arpeggiator. The layer calls `processMidi` and `renderNextBlock` on the audio
    thread; settings change on the message thread.
*/
class QBArpEngine
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void arpSettingsChanged (QBArpEngine*) {}
    };

    static constexpr juce::uint8 defaultNoteLength = 13;

    QBArpEngine (QBManager* manager, juce::uint8 layerIndex);

    /** Follows the held notes: note-ons add, note-offs remove, the sustain pedal holds. */
    void processMidi (const juce::MidiBuffer& midi);

    /** Appends the arpeggiator's notes for the next `numSamples` samples. */
    void renderNextBlock (juce::MidiBuffer& output, int numSamples);

    /** Appends a note-off for every note still sounding. */
    void flushNoteOffs (int sampleOffset, juce::MidiBuffer& output);

    /** Releases a held note; a note that is not held is ignored. Called by the MIDI manager
        (its keyboard strip, and when it releases a layer's notes). */
    void noteOff (int noteNumber);

    void resetToDefaults();

    void toXml (juce::XmlElement& element, bool withoutActive) const;
    void loadFromXml (const juce::XmlElement* element, bool withoutActive);

    void addListener (Listener* l)      { listeners.add (l); }
    void removeListener (Listener* l)   { listeners.remove (l); }

    // Read and written directly by the layer on the audio thread.
    bool active = false;
    bool sequencerActive = false;
    float sequencerStepPan = 0.0f;
    int heldNoteCount = 0;
    juce::uint8 layerIndex;
    juce::uint8 noteLength = defaultNoteLength;
    double stepDuration = 0.0;
    int stepCounter = 0;
    juce::int64 samplePosition = 0;

    // What the MIDI manager reads to end the notes the engine has sent when a layer's MIDI
    // output changes: the notes of the most recent trigger, and per output note the note-ons no
    // note-off has matched yet.
    int emittedCount = 0;
    std::array<int, 128> noteOnCount {};

    /** The held note numbers, in the order they were pressed; room for every note is reserved,
        so holding notes never allocates. */
    std::vector<int> heldNotes;

private:
    QBManager* manager;
    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBArpEngine)
};
