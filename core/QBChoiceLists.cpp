/*
 * Defines the fixed name lists that the program indexes by position, and turns a preset's tag byte
 * into the name it stands for. The lists are constants with no link between them but their order,
 * so moving or inserting an entry changes what the later positions mean.
 */
#include "core/QBChoiceLists.h"

#include "core/QBLoopLength.h"

namespace QBChoiceLists
{

// Presets store positions: "Dubstep" stands between "Dance" and "Disco" for good.
const juce::StringArray genreNames {
    "-", "Afro", "Ambient", "Americana", "Balkan Music", "Bass Music", "Bit Music", "Bluegrass", "Blues",
    "Bossa Nova", "Breakbeat", "Breaks", "Broken Beat", "Caribbean", "Chill Out", "Classical", "Country",
    "Dance", "Dubstep", "Disco", "Downtempo", "Drone", "Drum & Bass", "Dub", "EDM", "Electro", "Electronica",
    "Experimental", "Flamenco", "Folk", "Funk", "Future", "Garage", "Glitch", "Gospel", "Grime", "Hardcore",
    "Hip Hop", "House", "IDM", "Indie", "Industrial", "Jazz", "Jungle", "Latin", "Lo-Fi", "Metal", "Minimal",
    "Neuro", "New Age", "Pop", "Progressive", "Psytrance", "Punk", "R&B", "Reggae", "Rock", "Ska", "Soul",
    "Soundtrack", "Techno", "Trance", "Trap", "Tribal", "Trip Hop", "Tropical", "Urban", "World"
};

// Runs parallel to soundCategoryImageNames: an entry added or moved here needs the same change
// there, or categories show another one's picture.
const juce::StringArray soundCategoryNames { "Bass", "Brass", "Drums & Perc", "Guitar & Plucked", "Mallets", "Pads",
                                             "Piano & Keys", "Fx", "Strings", "Synths", "Vocals", "Winds", "Other" };

// The blanks hold places: without the one at 12, "Db" would move from 13 to 12 and read as pitch
// class 0 instead of 1.
const juce::StringArray noteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B",
                                    "", "Db", "", "Eb", "", "", "Gb", "", "Ab", "", "Bb" };

// The modulation engines' and the XY pad's loop lengths, in their stored order.
const juce::StringArray rateDivisionNames (QBLoopLengths::names.data(), QBLoopLengths::count);

// Positions are not semitones: "0" stands at position 2.
const juce::StringArray transposeStepNames { "-24", "-12", "0", "12", "24" };

// Sharps only, so a position is the pitch class itself, with no modulo needed.
const juce::StringArray rootNoteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

const juce::StringArray effectTypeNames { "EMPTY", "REVERB", "DELAY", "EQ", "FILTER", "DISTORTION", "CHORUS",
                                          "PHASER", "LOFI", "COMPRESSOR", "LIMITER", "NOISE" };

const juce::StringArray soundCategoryImageNames {
    "Sounds_Menu_BASS", "Sounds_Menu_BRASS", "Sounds_Menu_DRUMS_PERC", "Sounds_Menu_GUITAR", "Sounds_Menu_MALLETS",
    "Sounds_Menu_PADS", "Sounds_Menu_PIANO_KEYS", "Sounds_Menu_FX", "Sounds_Menu_STRINGS", "Sounds_Menu_SYNTHS",
    "Sounds_Menu_VOCALS", "Sounds_Menu_WINDS", "Sounds_Menu_OTHER"
};

const juce::StringArray arpSequencerLaneNames { "VOLUME", "OCTAVE", "PAN", "DENSITY" };

juce::String tagName (juce::uint8 tag)
{
    // Tag 18 gives "Dubstep" and 131 gives category 3, "Guitar & Plucked". Tags 68 to 127 and
    // those from 141 up fall outside both lists and give an empty string.
    return tag >= categoryTagOffset ? soundCategoryNames[tag - categoryTagOffset] : genreNames[tag];
}

} // namespace QBChoiceLists
