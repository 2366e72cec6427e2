#pragma once

#include "core/QBChoiceLists.h"
#include "editor/framework/QBPalette.h"

/**
    The editor's shared vocabulary under one name: the choice lists the engines and files store
    by position (kept in QBChoiceLists) and the palette every page, look-and-feel and widget draws
    with (kept in QBPalette). There is one copy of each; this only gathers them for the editor.

    Built once when the library loads and only read afterwards, so any thread may read them.
    Don't read them from another file's static initialisers.
*/
namespace QBUI
{
    // Choice lists: a position outside a list reads as an empty string, which callers rely on.
    using QBChoiceLists::noteNames;
    using QBChoiceLists::rateDivisionNames;
    using QBChoiceLists::transposeStepNames;
    using QBChoiceLists::rootNoteNames;
    using QBChoiceLists::effectTypeNames;
    using QBChoiceLists::soundCategoryImageNames;
    using QBChoiceLists::soundCategoryNames;
    using QBChoiceLists::arpSequencerLaneNames;
    using QBChoiceLists::genreNames;

    // The palette.
    using QBPalette::themeTextColour;
    using QBPalette::themeDarkColour;
    using QBPalette::themeDeepColour;
    using QBPalette::themeRaisedColour;
    using QBPalette::themeHighlightColour;
    using QBPalette::themePressedColour;
    using QBPalette::themeDisabledTextColour;
    using QBPalette::themeQuietTextColour;
    using QBPalette::defaultLayerColours;
    using QBPalette::defaultPackPanelColours;
    using QBPalette::themeBackgroundColour;
    using QBPalette::themeLineColour;
    using QBPalette::themeWaveBackgroundColour;
    using QBPalette::themeBoxColour;
    using QBPalette::filterChipColours;
}
