/*
 * Gives the editor's colours their values: theme colours as opaque ARGB constants, defaults built
 * from the numbers in QBLibraryPack, and role colours copied from the theme ones. The copies are
 * separate values, so giving a role its own colour leaves its source alone. Only filterChipColour
 * does any work at run time, turning an index into a colour.
 */
#include "editor/framework/QBPalette.h"

#include "library/QBLibraryPack.h"

namespace QBPalette
{

const juce::Colour themeTextColour         { 0xff9395aa };
const juce::Colour themeDarkColour         { 0xff25252f };
const juce::Colour themeDeepColour         { 0xff1c1c23 };
const juce::Colour themeRaisedColour       { 0xff434153 };
const juce::Colour themeHighlightColour    { 0xff373645 };
const juce::Colour themePressedColour      { 0xff202127 };
const juce::Colour themeDisabledTextColour { 0xff4c4c4c };
const juce::Colour themeQuietTextColour    { 0xff515e6f };

// The pack record keeps the same defaults for what it stores.
const std::array<juce::Colour, 4> defaultLayerColours {
    juce::Colour (QBLibraryPack::defaultLayerColours[0]), juce::Colour (QBLibraryPack::defaultLayerColours[1]),
    juce::Colour (QBLibraryPack::defaultLayerColours[2]), juce::Colour (QBLibraryPack::defaultLayerColours[3])
};

// The order is relied on: QBPlaceholderPlate reads the button background as element 2.
const std::array<juce::Colour, 3> defaultPackPanelColours {
    juce::Colour (QBLibraryPack::defaultGradientTop), juce::Colour (QBLibraryPack::defaultGradientBottom),
    juce::Colour (QBLibraryPack::defaultButtonBackground)
};

// Defined after the palette in this file, so the copies see its values.
const juce::Colour themeBackgroundColour     = themeDarkColour;
const juce::Colour themeLineColour           = themeDarkColour;
const juce::Colour themeWaveBackgroundColour = themeDeepColour;
const juce::Colour themeBoxColour            = themeDarkColour;

const juce::Array<juce::Colour> filterChipColours { juce::Colour (0xffa14dff), juce::Colour (0xffffb64d), juce::Colour (0xff655bfc),
                                                    juce::Colour (0xffff6370), juce::Colour (0xff70cf97) };

// Indexes 0 to 4 give a chip colour, while -1 or 5 gives transparent black. The range test must
// come first because getReference has no fallback value for a bad index.
juce::Colour filterChipColour (int index)
{
    return juce::isPositiveAndBelow (index, filterChipColours.size()) ? filterChipColours.getReference (index)
                                                                         : juce::Colours::transparentBlack;
}

} // namespace QBPalette
