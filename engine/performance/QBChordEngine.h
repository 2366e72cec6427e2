#pragma once

#include "core/qbr/ListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

class QBManager;

/**
    A layer's chord generator: turns each note into the notes of a chord. `processBlock` runs on
    the audio thread when the generator is enabled; settings change on the message thread.
*/
class QBChordEngine
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void chordSettingsChanged() {}
    };

    explicit QBChordEngine (QBManager* manager);

    void prepare (float sampleRate);

    /** Writes the input into the output with every note turned into its chord. */
    void processBlock (const juce::MidiBuffer& input, juce::MidiBuffer& output, int numSamples);

    /** Puts every setting back to its construction value. */
    void resetSettings();

    void toXml (juce::XmlElement& element) const;
    void loadFromXml (const juce::XmlElement* element);
    void notifyChordSettingsChanged();

    void addListener (Listener* l)      { listeners.add (l); }
    void removeListener (Listener* l)   { listeners.remove (l); }

    // Read and written directly by the layer.
    float sampleRate = 44100.0f;
    bool enabled = false;
    int key = 0;
    int scale = 2;
    int chordType = 4;
    int octaveOffset = 2;
    int inversion = 2;
    int velocityOffset = 0;
    int strumOffset = 0;
    int strumOffsetMode = 0;
    bool bendEnabled = false;
    int bendAmount = 0;

private:
    QBManager* manager;
    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBChordEngine)
};
