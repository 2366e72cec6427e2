/*
 * Checks the static chord and scale tables in two ways: a few chosen entries are compared value
 * for value at fixed indices, then a loop over the whole table tests rules that hold for every
 * entry. The exact entries catch a row that was moved or edited, and the loops catch a bad row
 * between them. No state is shared between the tests, and the tables are only read.
 */
#include "engine/performance/QBChordTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace
{

// Copies the stored intervals into a vector, so a row can be compared directly with a list of any
// length. The index is not checked here; callers keep it below the table's size.
std::vector<int> intervalsOf (int chordType)
{
    const auto& intervals = QBChordTables::chordTypes[(size_t) chordType].intervals;
    return { intervals.begin(), intervals.end() };
}

TEST (QBChordTablesTest, ChordTypesHoldTheirNamesAndIntervalsInStoredOrder)
{
    struct Case { int index; const char* name; const char* symbol; std::vector<int> intervals; };

    const std::vector<Case> cases {
        { 0,  "Major Scale",           "maj",     { 0, 4, 7 } },
        { 3,  "Major9",                "maj9",    { 0, 4, 7, 11, 14 } },
        { 4,  "Minor Scale",           "min",     { 0, 3, 7 } },
        { 21, "HalfDiminished7(m7b5)", "m7b5",    { 0, 3, 6, 10 } },
        { 31, "add11",                 "add11",   { 0, 4, 7, 17 } },
        { 44, "mMaj7add13#Suspended",  "mM13",    { 0, 3, 7, 9, 11 } },
        { 51, "Maj9Sus4",              "M9sus4",  { 0, 5, 7, 11, 14 } },
    };

    // This has to be an ASSERT: the cases index up to 51, the last of 52 entries, so a shorter
    // table must stop the test before it is read past its end.
    ASSERT_EQ (QBChordTables::chordTypes.size(), 52u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        EXPECT_STREQ (QBChordTables::chordTypes[(size_t) c.index].name, c.name);
        EXPECT_STREQ (QBChordTables::chordTypes[(size_t) c.index].symbol, c.symbol);
        EXPECT_EQ (intervalsOf (c.index), c.intervals);
    }
}

TEST (QBChordTablesTest, EveryChordTypeHasThreeToFiveRisingIntervalsFromTheRoot)
{
    std::set<std::string> names;

    for (int i = 0; i < QBChordTables::numChordTypes; ++i)
    {
        SCOPED_TRACE (i);
        const auto intervals = intervalsOf (i);

        // An empty list must end the test here, because front() below is undefined on an empty
        // vector.
        ASSERT_GE (intervals.size(), 3u);
        ASSERT_LE (intervals.size(), (size_t) QBChordTables::maxChordNotes);
        EXPECT_EQ (intervals.front(), 0);
        EXPECT_TRUE (std::is_sorted (intervals.begin(), intervals.end()));
        // insert() reports false in its second value when the name is already in the set, so the
        // first repeated name fails at its own index.
        EXPECT_TRUE (names.insert (QBChordTables::chordTypes[(size_t) i].name).second) << "a name twice";
    }
}

TEST (QBChordTablesTest, ScalesHoldTheirNamesAndMapsInStoredOrder)
{
    using Map = std::array<juce::uint8, 12>;
    // The position in a map is the pitch class played and the value is the one it becomes: in
    // "Harmonic Minor", position 10 holds 11, so 10 is raised to 11.
    struct Case { int index; const char* name; Map map; };

    const std::vector<Case> cases {
        { 0,  "Chromatic",           { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { 2,  "Minor",               { 0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10 } },
        { 3,  "Harmonic Minor",      { 0, 0, 2, 3, 3, 5, 5, 7, 7, 8, 11, 11 } },
        { 5,  "Pentatonic",          { 1, 1, 1, 3, 3, 6, 6, 6, 8, 8, 10, 10 } },
        { 21, "Double Harmonic",     { 0, 1, 1, 1, 4, 5, 5, 7, 8, 8, 8, 10 } },
        { 27, "Balinese",            { 0, 1, 1, 3, 3, 3, 7, 8, 8, 8, 8, 8 } },
        { 39, "Six Tone Symetrical", { 0, 1, 1, 1, 4, 5, 5, 5, 8, 9, 9, 9 } },
        { 41, "Wholetone",           { 0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10 } },
    };

    ASSERT_EQ (QBChordTables::scales.size(), 42u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        EXPECT_STREQ (QBChordTables::scales[(size_t) c.index].name, c.name);
        EXPECT_EQ (QBChordTables::scales[(size_t) c.index].pitchMap, c.map);
    }
}

TEST (QBChordTablesTest, OnlyPentatonicMovesPitchClassZeroAndEveryMapStaysInTheOctave)
{
    std::set<std::string> names;

    for (int i = 0; i < QBChordTables::numScales; ++i)
    {
        SCOPED_TRACE (i);
        const auto& scale = QBChordTables::scales[(size_t) i];

        // "Pentatonic" is the one scale whose map sends 0 to 1; the other maps must leave 0 in
        // place.
        EXPECT_EQ (scale.pitchMap[0], std::string (scale.name) == "Pentatonic" ? 1 : 0);

        for (auto target : scale.pitchMap)
            EXPECT_LT (target, 12);

        EXPECT_TRUE (names.insert (scale.name).second) << "a name twice";
    }

    // Position 8 is where this map parts from "Minor", which sends both 8 and 9 to 8. Here 8 goes
    // down to 7 and only 9 goes to 8.
    const auto& harmonicMinor = QBChordTables::scales[3].pitchMap;
    EXPECT_EQ (harmonicMinor[8], 7);
    EXPECT_EQ (harmonicMinor[9], 8);
}

} // namespace
