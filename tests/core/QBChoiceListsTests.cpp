/*
 * Pins the fixed choice lists to literal positions and spellings, so that reordering, inserting or
 * dropping an entry fails here. The tests are independent and read the lists without changing
 * them. They rely on juce::StringArray giving an empty string for an index outside the list, and
 * check that behaviour as part of what the lists promise.
 */
#include "core/QBChoiceLists.h"
#include "core/QBIdentifiers.h"

#include <gtest/gtest.h>

TEST (QBChoiceLists, GenresAndCategoriesHoldTheirStoredPositions)
{
    const auto& genres = QBChoiceLists::genreNames;
    ASSERT_EQ (genres.size(), QBChoiceLists::numGenres);

    const std::vector<std::pair<int, const char*>> positions {
        { 0, "-" }, { 1, "Afro" }, { 17, "Dance" }, { 18, "Dubstep" }, { 19, "Disco" }, { 45, "Lo-Fi" }, { 67, "World" }
    };

    for (const auto& [position, name] : positions)
        EXPECT_EQ (genres[position], name) << position;

    const auto& categories = QBChoiceLists::soundCategoryNames;
    ASSERT_EQ (categories.size(), QBChoiceLists::numSoundCategories);
    EXPECT_EQ (categories[0], "Bass");
    EXPECT_EQ (categories[3], "Guitar & Plucked");
    EXPECT_EQ (categories[12], "Other");

    // Positions outside a list read as nothing: a category tag byte (128 + i) is no genre.
    EXPECT_EQ (genres[68], "");
    // With the offset at 128 this asks for position 133, well past the last genre at 67.
    EXPECT_EQ (genres[QBChoiceLists::categoryTagOffset + 5], "");
    EXPECT_EQ (categories[13], "");
    // A negative index reads as empty too, so the -1 of a failed indexOf names no category.
    EXPECT_EQ (categories[-1], "");
}

TEST (QBChoiceLists, ANoteNamesPositionModulo12IsItsPitchClass)
{
    const auto& notes = QBChoiceLists::noteNames;
    // Bb is the last of the 23 names, at position 22, and 22 % 12 = 10, the same pitch class as
    // A#.
    ASSERT_EQ (notes.size(), 23);

    const std::vector<std::pair<const char*, int>> pitchClasses {
        { "C", 0 }, { "C#", 1 }, { "Db", 1 }, { "Eb", 3 }, { "Gb", 6 }, { "Ab", 8 }, { "A#", 10 }, { "Bb", 10 }, { "B", 11 }
    };

    for (const auto& [name, pitchClass] : pitchClasses)
        EXPECT_EQ (notes.indexOf (name) % 12, pitchClass) << name;

    // In C++ -1 % 12 is still -1, so a miss has to be ruled out before the modulo result is used
    // as a pitch class.
    EXPECT_EQ (notes.indexOf ("Cb"), -1);
    EXPECT_EQ (notes[23], "") << "nothing follows Bb";
}

TEST (QBChoiceLists, TheEditorsListsHoldTheirValuesInStoredOrder)
{
    // Refers to the list without copying it, so the list must outlive the table.
    struct Case { const juce::StringArray& list; int size; const char* first; const char* last; };

    const std::vector<std::pair<const char*, Case>> cases {
        { "rates",      { QBChoiceLists::rateDivisionNames, 9, "1/16", "16" } },
        { "transpose",  { QBChoiceLists::transposeStepNames, 5, "-24", "24" } },
        { "root notes", { QBChoiceLists::rootNoteNames, 12, "C", "B" } },
        { "effects",    { QBChoiceLists::effectTypeNames, 12, "EMPTY", "NOISE" } },
        { "pictures",   { QBChoiceLists::soundCategoryImageNames, QBChoiceLists::numSoundCategories, "Sounds_Menu_BASS", "Sounds_Menu_OTHER" } },
        { "lanes",      { QBChoiceLists::arpSequencerLaneNames, 4, "VOLUME", "DENSITY" } },
    };

    for (const auto& [name, c] : cases)
    {
        // A wrong size ends the whole test, because the last-entry checks below depend on it.
        ASSERT_EQ (c.list.size(), c.size) << name;
        EXPECT_EQ (c.list[0], c.first) << name;
        EXPECT_EQ (c.list[c.size - 1], c.last) << name;
        EXPECT_EQ (c.list[c.size], "") << name;
    }

    // The effect chain reads and writes slots by these names: they are the effects' own ids.
    for (int type = 0; type < numEffectTypes; ++type)
        EXPECT_EQ (QBChoiceLists::effectTypeNames[type], QBIds::effectIds[(size_t) type]) << type;
}
