#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/**
    The editor's shared vocabulary of choice lists and colours: the names its choice boxes and
    selectors show, the sound library's categories and genres, and the palette every page,
    look-and-feel and widget draws with. Lists are read by position (the position is what the
    engines and files store); a position outside a list reads as an empty string, which callers
    rely on instead of range checks.

    Everything is built once when the library loads, in the order declared here, and is only read
    afterwards, so any thread may read it. Don't read it from another file's static initialisers.
*/
namespace QBUI
{
    //==============================================================================================
    // Choice lists.

    /** "C" to "B", then the flat names at their pitch class plus 12 ("Db" at 13 ... "Bb" at 22),
        with empty strings where a white key has no flat: a typed name's position modulo 12 is its
        pitch class. 23 entries. */
    extern const juce::StringArray noteNames;

    /** "1/16" to "16": the tempo-synchronised rates (combo box item ids 1 to 9). */
    extern const juce::StringArray rateDivisionNames;

    /** "-24", "-12", "0", "12", "24": the transpose selector's five positions. */
    extern const juce::StringArray transposeStepNames;

    /** "C" to "B": the chord page's root notes (item ids 1 to 12). */
    extern const juce::StringArray rootNoteNames;

    /** "EMPTY" to "NOISE", by effect type id 0 to 11. */
    extern const juce::StringArray effectTypeNames;

    /** The image-set names of the pictures of sound categories 0 to 12. */
    extern const juce::StringArray soundCategoryImageNames;

    /** The displayed names of sound categories 0 to 12. */
    extern const juce::StringArray soundCategoryNames;

    /** "VOLUME", "OCTAVE", "PAN", "DENSITY": the arpeggiator sequencer's lanes 0 to 3. */
    extern const juce::StringArray arpSequencerLaneNames;

    /** "-" (no genre) and the 67 genres a preset can be tagged with; presets store positions. */
    extern const juce::StringArray genreNames;

    //==============================================================================================
    // The palette.

    extern const juce::Colour themeTextColour;          // text of buttons, boxes, labels, popup titles
    extern const juce::Colour themeDarkColour;          // editor background, button bodies, lines
    extern const juce::Colour themeDeepColour;          // look-and-feel and panel backgrounds
    extern const juce::Colour themeRaisedColour;        // popup bodies, button outlines, raised panels
    extern const juce::Colour themeHighlightColour;     // hovered or pressed rows and buttons
    extern const juce::Colour themePressedColour;       // toggled and pressed button bodies
    extern const juce::Colour themeDisabledTextColour;  // text of disabled buttons
    extern const juce::Colour themeQuietTextColour;     // text of unpressed flat buttons

    /** Layers 1 to 4, also a pack's default layer colours. */
    extern const std::array<juce::Colour, 4> defaultLayerColours;

    /** A pack's default gradient top, gradient bottom and button background. */
    extern const std::array<juce::Colour, 3> defaultPackPanelColours;

    // Copies of the palette under the roles the pages look them up by.
    extern const juce::Colour themeBackgroundColour;    // page, look-and-feel and popup list backgrounds
    extern const juce::Colour themeLineColour;          // separator lines and panel outlines
    extern const juce::Colour themeWaveBackgroundColour;// sound and mapping editors, waveform thumbnails
    extern const juce::Colour themeBoxColour;           // value boxes

    /** The library filter's tag chips, by chip position; reading past the last gives a fully
        transparent colour (the array's own behaviour). */
    extern const juce::Array<juce::Colour> filterChipColours;
}
