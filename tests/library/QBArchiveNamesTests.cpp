/*
 * Checks two rules for names in archives: a path is cut down to its last component or refused with
 * an empty string, and repeated names are numbered apart. Both tests work on strings alone,
 * without touching the disk.
 */
#include "library/QBArchiveNames.h"

#include <gtest/gtest.h>

namespace
{

TEST (QBArchiveNames, OnlyThePlainLastComponentOfANameIsKept)
{
    const struct
    {
        const char* name;
        const char* kept;   // "" when refused
    } cases[] {
        { "kick.wav", "kick.wav" },
        { "Kits/kick.wav", "kick.wav" },
        { "Kits\\Deep\\kick.wav", "kick.wav" },
        { "../../../../etc/passwd", "passwd" },
        { "/tmp/evil.png", "evil.png" },
        { "C:\\Windows\\evil.dll", "evil.dll" },
        { "C:evil.wav", "" },
        { "", "" },
        { ".", "" },
        { "..", "" },
        { "a/..", "" },
        { "folder/", "" },
        { "tab\there", "" },
        { "...", "..." },
        { "My Pack (2)", "My Pack (2)" },
    };

    // "C:\Windows\evil.dll" loses its drive with the folders, but "C:evil.wav" has no separator,
    // so the colon remains and the name is refused.
    for (const auto& c : cases)
        EXPECT_EQ (QBArchiveNames::toPlainFileName (c.name), juce::String (c.kept)) << c.name;

    EXPECT_TRUE (QBArchiveNames::isPlainFileName ("Deep House"));
    EXPECT_FALSE (QBArchiveNames::isPlainFileName ("Deep/House"));
    EXPECT_FALSE (QBArchiveNames::isPlainFileName ("Deep\\House"));
    EXPECT_FALSE (QBArchiveNames::isPlainFileName ("Deep:House"));
}

TEST (QBArchiveNames, RepeatedNamesGetTheFirstFreeNumberBeforeTheExtension)
{
    std::set<juce::String> used;
    juce::StringArray made;

    for (const auto* name : { "kick.wav", "kick.wav", "kick.wav", "N", "N", "kick(1).wav", "a.b.wav", "a.b.wav" })
        made.add (QBArchiveNames::makeUnique (name, used));

    // The set carries over between calls: the literal "kick(1).wav" arrives after that name was
    // handed out, so it becomes "kick(1)(1).wav".
    EXPECT_EQ (made, juce::StringArray ({ "kick.wav", "kick(1).wav", "kick(2).wav", "N", "N(1)", "kick(1)(1).wav", "a.b.wav", "a.b(1).wav" }));
}

} // namespace
