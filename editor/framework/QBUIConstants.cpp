/*
 * Defines the fixed word lists and colours that the editor draws and labels with. The lists are
 * read by position, so inserting, removing or moving an entry changes what an existing position
 * means. Within this file the objects are built from top to bottom, so a value copied from another
 * has to stand below it.
 */
#include "editor/framework/QBUIConstants.h"

namespace QBUI
{

// Positions 0 to 11 are the sharp spellings, and 12 more gives the flat one: C# is 1 and Db is 13.
// Notes without a flat spelling hold an empty string, and B's place, 23, lies past the end, which
// a StringArray also reads as empty.
const juce::StringArray noteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B",
                                    "", "Db", "", "Eb", "", "", "Gb", "", "Ab", "", "Bb" };

const juce::StringArray rateDivisionNames { "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8", "16" };

// Position 2 is no transposition, and each place away from it is 12 more or less: position 4 reads
// "24".
const juce::StringArray transposeStepNames { "-24", "-12", "0", "12", "24" };

const juce::StringArray rootNoteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// The effect ids of the identifier vocabulary, which may not be read from here while the library loads.
const juce::StringArray effectTypeNames { "EMPTY", "REVERB", "DELAY", "EQ", "FILTER", "DISTORTION", "CHORUS", "PHASER",
                                          "LOFI", "COMPRESSOR", "LIMITER", "NOISE" };

// Runs parallel to soundCategoryNames, 13 entries each in the same order: position 7 is the Fx
// image here and "Fx" there. Change both together.
const juce::StringArray soundCategoryImageNames { "Sounds_Menu_BASS", "Sounds_Menu_BRASS", "Sounds_Menu_DRUMS_PERC",
                                                  "Sounds_Menu_GUITAR", "Sounds_Menu_MALLETS", "Sounds_Menu_PADS",
                                                  "Sounds_Menu_PIANO_KEYS", "Sounds_Menu_FX", "Sounds_Menu_STRINGS",
                                                  "Sounds_Menu_SYNTHS", "Sounds_Menu_VOCALS", "Sounds_Menu_WINDS",
                                                  "Sounds_Menu_OTHER" };

const juce::StringArray soundCategoryNames { "Bass", "Brass", "Drums & Perc", "Guitar & Plucked", "Mallets", "Pads",
                                             "Piano & Keys", "Fx", "Strings", "Synths", "Vocals", "Winds", "Other" };

const juce::StringArray arpSequencerLaneNames { "VOLUME", "OCTAVE", "PAN", "DENSITY" };

// Presets store positions: the order is part of the preset format ("Dubstep" before "Disco").
const juce::StringArray genreNames {
    "-", "Afro", "Ambient", "Americana", "Balkan Music", "Bass Music", "Bit Music", "Bluegrass", "Blues",
    "Bossa Nova", "Breakbeat", "Breaks", "Broken Beat", "Caribbean", "Chill Out", "Classical", "Country",
    "Dance", "Dubstep", "Disco", "Downtempo", "Drone", "Drum & Bass", "Dub", "EDM", "Electro", "Electronica",
    "Experimental", "Flamenco", "Folk", "Funk", "Future", "Garage", "Glitch", "Gospel", "Grime", "Hardcore",
    "Hip Hop", "House", "IDM", "Indie", "Industrial", "Jazz", "Jungle", "Latin", "Lo-Fi", "Metal", "Minimal",
    "Neuro", "New Age", "Pop", "Progressive", "Psytrance", "Punk", "R&B", "Reggae", "Rock", "Ska", "Soul",
    "Soundtrack", "Techno", "Trance", "Trap", "Tribal", "Trip Hop", "Tropical", "Urban", "World"
};

//==============================================================================================
const juce::Colour themeTextColour         { 0xff9395aa };
const juce::Colour themeDarkColour         { 0xff25252f };
const juce::Colour themeDeepColour         { 0xff1c1c23 };
const juce::Colour themeRaisedColour       { 0xff434153 };
const juce::Colour themeHighlightColour    { 0xff373645 };
const juce::Colour themePressedColour      { 0xff202127 };
const juce::Colour themeDisabledTextColour { 0xff4c4c4c };
const juce::Colour themeQuietTextColour    { 0xff515e6f };

// A std::array does not check a position given to its [] operator, so callers must keep to 0 to 3.
const std::array<juce::Colour, 4> defaultLayerColours { juce::Colour (0xffff6370), juce::Colour (0xffffb46b),
                                                        juce::Colour (0xff70cf97), juce::Colour (0xff6561fc) };

// The first and last repeat the values of themeRaisedColour and themeDarkColour as literals, so a
// change to the theme does not reach them.
const std::array<juce::Colour, 3> defaultPackPanelColours { juce::Colour (0xff434153), juce::Colour (0xff32313e),
                                                            juce::Colour (0xff25252f) };

// These four are copies taken at load time. Placed above their sources, they could copy a colour
// that is not built yet.
const juce::Colour themeBackgroundColour     = themeDarkColour;
const juce::Colour themeLineColour           = themeDarkColour;
const juce::Colour themeWaveBackgroundColour = themeDeepColour;
const juce::Colour themeBoxColour            = themeDarkColour;

// A juce::Array returns a default, transparent colour for a position outside it, unlike the
// std::arrays above.
const juce::Array<juce::Colour> filterChipColours { juce::Colour (0xffa14dff), juce::Colour (0xffffb64d),
                                                    juce::Colour (0xff655bfc), juce::Colour (0xffff6370),
                                                    juce::Colour (0xff70cf97) };

} // namespace QBUI
