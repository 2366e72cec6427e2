#pragma once

#include "editor/framework/QBMPENoteRelay.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

class QBManager;

/**
    The keyboard strip under the mappings grid: one equal-width key per semitone (black keys as
    long and as wide as white ones), so that each key lines up with the grid column of its note.
    It labels every C with its octave, lights the notes that sound, and plays a pressed key on
    the MIDI manager's keyboard state, which sounds the sound editor's layer while it is open.

    The sounding notes come from the MIDI manager's input instrument, which incoming MIDI plays
    on the audio thread. Its reports reach this keyboard through a relay (a preallocated queue
    drained on the message thread), so the audio thread neither allocates, waits, nor asks the
    window system whether the keyboard shows. Notes that start while the keyboard is hidden are
    not listed, releases always are, and the list starts afresh each time the keyboard shows.

    Threads: message thread, apart from the relay's queueing end.
*/
class QBKeyboard : public juce::MidiKeyboardComponent,
                   public juce::MPEInstrument::Listener
{
public:
    QBKeyboard (juce::MidiKeyboardState& keyboardState, QBManager& manager);
    ~QBKeyboard() override;

    static constexpr juce::uint32 whiteKeyColour = 0xff9396aa;
    static constexpr juce::uint32 blackKeyColour = 0xff515360;
    static constexpr juce::uint32 heldKeyColour = 0xffffffff;
    static constexpr juce::uint32 soundingColour = 0x80ffffff;
    static constexpr float cornerPercent = 5.0f;        // of the key's height

    /** Key n starts at n key widths; every key is one key width wide. */
    juce::Range<float> getKeyPosition (int midiNoteNumber, float width) const override;

    void drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour noteFillColour) override;
    void paintOverChildren (juce::Graphics& g) override;

    /** Message thread (the relay delivers there). */
    void noteAdded (juce::MPENote note) override;
    void noteReleased (juce::MPENote note) override;

    /** Reads again whether the keyboard shows; becoming visible empties the list. The keyboard
        calls it when it or its parents change, its owner when the page is shown. */
    void updateShowing();

    /** The label of a C key: "C" and the octave, note / 12 - 2 ("C3" for 60). */
    static juce::String getOctaveLabel (int midiNoteNumber);

    const juce::Array<int>& getPlayingNotes() const noexcept    { return playingNotes; }

    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    QBManager& manager;
    QBMPENoteRelay relay;

private:
    juce::Path keyShape (juce::Rectangle<float> area) const;

    juce::Array<int> playingNotes;
    std::atomic<bool> showing { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBKeyboard)
};
