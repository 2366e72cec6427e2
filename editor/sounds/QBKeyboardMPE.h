#pragma once

#include "editor/framework/QBMPENoteRelay.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <map>
#include <set>

class QBManager;
class QBMidiManager;

/**
    The performance strip's on-screen MPE keyboard. The framework's MPE keyboard plays the MIDI
    manager's input instrument (the one incoming MIDI plays too), so its note circles show every
    note and its timbre reaches the timbre mappings; on top of that a press plays each of the
    four layers: through its chord generator when that is on, else through its arpeggiator when
    that is active, else on the layer's own MPE instrument, where a sideways drag bends it.

    Each mouse source plays on its own member channel (the MIDI manager's channel remapper with
    the source's index + 3). Per layer it remembers, for each source, the note number (chord and
    arpeggiator) or the instrument's note identifier (MPE) it played, so that the release finds
    it; which path a release takes is decided again by the layer's state at that moment.

    Keys draw no fill: white keys only label their Cs, black keys are a thin white line, so what
    the strip paints behind shows through.

    Threads: message thread. The input instrument's reports reach the framework keyboard through
    a relay, so that MIDI played on the audio thread never runs the keyboard there. The layer
    instruments are played under their engine's note lock and the channel remapper, which the
    processor's block also uses, under the processor's callback lock.
*/
class QBKeyboardMPE : public juce::MPEKeyboardComponent
{
public:
    static constexpr int bendSpan = 96;             // semitones either way
    static constexpr int firstSourceId = 3;         // the remapper's source of mouse source 0

    explicit QBKeyboardMPE (QBManager& manager);
    ~QBKeyboardMPE() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void drawWhiteKey (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area) override;
    void drawBlackKey (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area) override;

    /** The chord and arpeggiator velocity for a press at `position` (0 at a key's top edge, 1
        at its bottom): never 0, which MIDI reads as a release. */
    static int velocityForChordsAndArpeggiator (float position);

    /** The layer instruments' 14-bit velocity: the highest at a key's top edge. */
    static int velocityForInstruments (float position);

    /** The 14-bit bend for a note that started on `initialNote`, with the mouse at `x`. */
    int getBendForPosition (float x, int initialNote);

    /** What layer `layer` played for mouse source `sourceIndex`, or -1 when it holds nothing. */
    int getPlayedNote (int layer, int sourceIndex) const;

    /** What a press, a drag and a release of mouse source `sourceIndex` play on the layers:
        a press on `note` at `position` down the key (0 its top edge, 1 its bottom), a drag to
        `x` in the keyboard. */
    void pressLayers (int note, float position, int sourceIndex);
    void bendLayers (float x, int sourceIndex);
    void releaseLayers (int sourceIndex);

    QBManager& manager;
    QBMidiManager& midiManager;

private:

    /** The member channel that the remapper gives `message` from mouse source `sourceIndex`. */
    int remapChannel (juce::MidiMessage message, int sourceIndex);

    juce::MPEInstrument::Listener& frameworkKeyboard();

    std::array<std::map<int, int>, 4> playedNotes;     // per layer: mouse source -> note or identifier
    QBMPENoteRelay relay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBKeyboardMPE)
};
