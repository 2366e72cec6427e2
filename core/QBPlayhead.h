#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/qbr/ListenerList.h"

#include <array>

/**
    The instrument's view of musical time: sample rate, tempo, transport state, host position and
    the note and bar lengths in samples that the tempo-synced engines read.

    The processor owns one and feeds it from the host's transport at the start of every block
    (audio thread); the editor's tempo control and the arpeggiator switch set it from the message
    thread. The setters take the owner's callback lock (recursive, and already held by the host's
    wrapper around each block). Audio-thread readers read the fields directly, inside the block.
    Listeners always run on the message thread.
*/
class QBPlayhead
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void playingChanged (bool /*isPlaying*/) {}
        virtual void tempoChanged (double /*bpm*/) {}
    };

    explicit QBPlayhead (juce::AudioProcessor& owner);

    /** Stores the transport state and tells the listeners, when it changed. */
    void setPlaying (bool isPlaying);

    /** Changes the tempo, keeping `samplePosition` at the same musical place. With `notify` the
        listeners hear of it; a queued notification reports the tempo current at delivery. */
    void setTempo (double bpm, bool notify);

    /** Derives the note and bar lengths from `tempo` and `sampleRate`. */
    void recomputeLengths();

    void addListener (Listener* listener)       { listeners.add (listener); }
    void removeListener (Listener* listener)    { listeners.remove (listener); }

    double sampleRate = 44100.0;
    juce::uint8 mainBusChannels = 0;
    std::array<juce::uint8, 4> layerBusChannels {};   // the main bus's count when a layer's bus is off
    juce::int64 samplePosition = 0;                   // negative during a host's pre-roll

    double samplesPerBar = 0.0;                       // four quarter notes
    std::array<double, 21> noteLengths {};            // whole to 64th: dotted, straight, triplet
    double samplesPerBeat = 0.0;                      // one quarter note
    std::array<double, 9> barLengths {};              // 1/16 bar to 16 bars

    double tempo = 120.0;
    bool playing = false;

    qbr::ListenerList<Listener> listeners;

private:
    juce::AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (QBPlayhead)
};
