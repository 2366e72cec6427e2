#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/**
    The editor's colour palette: the theme colours every page, widget and look-and-feel draws
    with, the default layer and pack panel colours, and the colours of the library filter's tag
    chips. Constants made once when the program loads and only read afterwards, so any thread may
    read them; don't read them from another file's static initialisers.
*/
namespace QBPalette
{
    extern const juce::Colour themeTextColour;          // text of buttons, combo boxes, labels, popup titles
    extern const juce::Colour themeDarkColour;          // editor background, button bodies, lists, separators
    extern const juce::Colour themeDeepColour;          // look-and-feel and panel backgrounds, thumbnails
    extern const juce::Colour themeRaisedColour;        // popup bodies, button outlines, raised panels
    extern const juce::Colour themeHighlightColour;     // hovered or pressed rows and buttons
    extern const juce::Colour themePressedColour;       // toggled and pressed button bodies
    extern const juce::Colour themeDisabledTextColour;  // text of disabled buttons
    extern const juce::Colour themeQuietTextColour;     // text of unpressed flat buttons

    /** Layers 1 to 4; a new pack starts with them too. */
    extern const std::array<juce::Colour, 4> defaultLayerColours;

    /** A new pack's gradient top, gradient bottom and button background. */
    extern const std::array<juce::Colour, 3> defaultPackPanelColours;

    // Copies of the palette under the roles the pages use.
    extern const juce::Colour themeBackgroundColour;     // editor, page, look-and-feel and popup list backgrounds
    extern const juce::Colour themeLineColour;           // separator lines and outlines
    extern const juce::Colour themeWaveBackgroundColour; // sound editor, mappings editor, waveform thumbnails
    extern const juce::Colour themeBoxColour;            // value boxes

    /** The colours of the library filter's first five tag chips. */
    extern const juce::Array<juce::Colour> filterChipColours;

    /** The colour of tag chip `index`: fully transparent past the five that have one. */
    juce::Colour filterChipColour (int index);
}
