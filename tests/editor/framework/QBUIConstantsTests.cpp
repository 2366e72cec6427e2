/*
 * Pins the fixed lists and colours of QBUI: their lengths, entries at chosen positions and exact
 * ARGB values. Code that indexes these lists depends on the order, so inserting or moving an entry
 * breaks these tests even if no name is lost.
 */
#include "core/QBIdentifiers.h"
#include "editor/framework/QBUIConstants.h"

#include <gtest/gtest.h>

TEST (QBUIConstants, NoteNamesGiveAPitchClassByPositionModuloTwelve)
{
    EXPECT_EQ (QBUI::noteNames.size(), 23);
    // A name missing from the list gives -1, and -1 % 12 is still -1 in C++, so a caller has to
    // test for it before using the remainder as a pitch class.
    EXPECT_EQ (QBUI::noteNames.indexOf ("Bb") % 12, 10);
    EXPECT_EQ (QBUI::noteNames.indexOf ("Db") % 12, 1);
    EXPECT_EQ (QBUI::noteNames.indexOf ("F#") % 12, 6);
    EXPECT_EQ (QBUI::noteNames.indexOf ("H"), -1);
    EXPECT_EQ (QBUI::noteNames.indexOf ("Cb"), -1);
}

TEST (QBUIConstants, ListsHaveTheirLengthsAndReadEmptyPastTheirEnds)
{
    struct Case { const juce::StringArray& list; int size; const char* first; const char* last; };

    const Case cases[] {
        { QBUI::rateDivisionNames, 9, "1/16", "16" },
        { QBUI::transposeStepNames, 5, "-24", "24" },
        { QBUI::rootNoteNames, 12, "C", "B" },
        { QBUI::effectTypeNames, 12, "EMPTY", "NOISE" },
        { QBUI::soundCategoryImageNames, 13, "Sounds_Menu_BASS", "Sounds_Menu_OTHER" },
        { QBUI::soundCategoryNames, 13, "Bass", "Other" },
        { QBUI::arpSequencerLaneNames, 4, "VOLUME", "DENSITY" },
        { QBUI::genreNames, 68, "-", "World" },
    };

    for (const auto& c : cases)
    {
        // The first entry labels the list in a failure message.
        SCOPED_TRACE (c.first);
        EXPECT_EQ (c.list.size(), c.size);
        EXPECT_EQ (c.list[0], c.first);
        EXPECT_EQ (c.list[c.size - 1], c.last);
        // JUCE's StringArray returns an empty string for an index outside its range, so reading
        // one past the end is defined.
        EXPECT_EQ (c.list[c.size], juce::String());
    }

    // Positions are stored in presets.
    EXPECT_EQ (QBUI::genreNames[17], "Dance");
    EXPECT_EQ (QBUI::genreNames[18], "Dubstep");
    EXPECT_EQ (QBUI::genreNames[19], "Disco");
    EXPECT_EQ (QBUI::soundCategoryNames[2], "Drums & Perc");
}

TEST (QBUIConstants, EffectNamesAreTheEffectIds)
{
    // The effect type indexes both lists, so a new type needs its name at the same position in
    // each.
    for (int type = 0; type < numEffectTypes; ++type)
        EXPECT_EQ (QBUI::effectTypeNames[type], QBIds::effectIds[(size_t) type]);
}

TEST (QBUIConstants, TheRolesCopyThePaletteAndASixthChipIsTransparent)
{
    EXPECT_EQ (QBUI::themeBackgroundColour, juce::Colour (0xff25252f));
    EXPECT_EQ (QBUI::themeLineColour, juce::Colour (0xff25252f));
    EXPECT_EQ (QBUI::themeWaveBackgroundColour, juce::Colour (0xff1c1c23));
    EXPECT_EQ (QBUI::themeBoxColour, juce::Colour (0xff25252f));
    EXPECT_EQ (QBUI::defaultLayerColours[3], juce::Colour (0xff6561fc));

    EXPECT_EQ (QBUI::filterChipColours.size(), 5);
    EXPECT_EQ (QBUI::filterChipColours[4], juce::Colour (0xff70cf97));
    // Index 5 is one past the last chip and reads as a default colour, which is transparent black.
    EXPECT_EQ (QBUI::filterChipColours[5].getARGB(), 0x00000000u);
}
