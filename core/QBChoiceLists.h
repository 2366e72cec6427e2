#pragma once

#include <juce_core/juce_core.h>

/**
    The choice lists that files and engines store by position: the genres and sound categories
    a preset is tagged with, and the note names a typed note is read from. A position outside a
    list reads as an empty string (the framework list's behaviour), which callers rely on
    instead of range checks.

    A preset's tag byte is 0 (no tag), a genre position 1 to 67, or 128 + a category position.

    Built once when the library loads and only read afterwards, so any thread may read them.
    Don't read them from another file's static initialisers.
*/
namespace QBChoiceLists
{
    /** "-" (no genre, position 0) and the 67 genres; the order is part of the preset format. */
    extern const juce::StringArray genreNames;

    /** The displayed names of sound categories 0 to 12. */
    extern const juce::StringArray soundCategoryNames;

    /** "C" to "B", then the flat names at their pitch class plus 12 ("Db" at 13 ... "Bb" at 22),
        with empty strings where a white key has no flat: a name's position modulo 12 is its
        pitch class. 23 entries. */
    extern const juce::StringArray noteNames;

    /** The tempo-synchronised rates, "1/16" to "16" (choice box item ids 1 to 9 in this order). */
    extern const juce::StringArray rateDivisionNames;

    /** The five transpose steps, "-24" to "24". */
    extern const juce::StringArray transposeStepNames;

    /** The chord root notes, "C" to "B". */
    extern const juce::StringArray rootNoteNames;

    /** The names of effect types 0 ("EMPTY") to 11 ("NOISE"). */
    extern const juce::StringArray effectTypeNames;

    /** The picture of each sound category in the shared image set. */
    extern const juce::StringArray soundCategoryImageNames;

    /** The captions of the arpeggiator's step-sequencer lanes 0 to 3. */
    extern const juce::StringArray arpSequencerLaneNames;

    constexpr int numGenres = 68;               // "-" included
    constexpr int numSoundCategories = 13;
    constexpr int categoryTagOffset = 128;      // a category's tag byte is this + its position

    /** The name a tag byte shows: its category from 128 on, else its genre ("-" for 0); empty
        when it names neither. */
    juce::String tagName (juce::uint8 tag);
}
