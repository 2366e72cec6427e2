#include "core/QBChoiceLists.h"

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

const juce::StringArray soundCategoryNames { "Bass", "Brass", "Drums & Perc", "Guitar & Plucked", "Mallets", "Pads",
                                             "Piano & Keys", "Fx", "Strings", "Synths", "Vocals", "Winds", "Other" };

const juce::StringArray noteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B",
                                    "", "Db", "", "Eb", "", "", "Gb", "", "Ab", "", "Bb" };

} // namespace QBChoiceLists
