/*
 * Checks the embedded phrase list and the picker that draws from it. The first test splits the raw
 * text itself and holds each line to the format rules and to a list of excluded words read from
 * disk. The second passes its own index functions to the picker, so that the choice is
 * predictable, then samples the default random choice 20 times.
 */
#include "editor/framework/QBRandomPhrase.h"

#include <QBResources.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
juce::String wordListText()
{
    return juce::String::fromUTF8 (QBResources::_5000_random_phrases_txt, QBResources::_5000_random_phrases_txtSize);
}

std::set<juce::String> excludedWords()
{
    // The build copies the committed list beside the test binary.
    const auto list = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getSiblingFile ("excluded_words.txt");
    std::set<juce::String> words;

    for (const auto& line : juce::StringArray::fromLines (list.loadFileAsString()))
        if (line.isNotEmpty() && ! line.startsWith ("#"))
            words.insert (line.trim().toLowerCase());

    return words;
}
} // namespace

TEST (QBRandomPhraseTests, TheWordListHas5000DistinctTwoWordLinesOfSevenTo25Characters)
{
    const auto text = wordListText();
    EXPECT_FALSE (text.endsWith ("\n"));
    EXPECT_FALSE (text.contains ("\r\n\r\n"));

    const auto lines = juce::StringArray::fromTokens (text.replace ("\r\n", "\x01"), "\x01", {});
    ASSERT_EQ (lines.size(), 5000);
    EXPECT_EQ (text.length(), lines.joinIntoString ("\r\n").length());

    const auto excluded = excludedWords();
    // A list that cannot be loaded reads as empty text, and every exclusion check would then pass
    // without testing anything.
    ASSERT_GT (excluded.size(), 100u);
    std::set<juce::String> distinct;

    for (const auto& line : lines)
    {
        // One call tests both limits: length 7 gives 0, 25 gives 18, and 6 gives -1, which fails.
        EXPECT_TRUE (juce::isPositiveAndNotGreaterThan (line.length() - 7, 25 - 7)) << line;
        EXPECT_FALSE (line.containsAnyOf ("\r\n"));
        EXPECT_EQ (line, line.toLowerCase());

        const auto words = juce::StringArray::fromTokens (line, " ", {});
        EXPECT_EQ (words.size(), 2) << line;

        for (const auto& word : words)
            EXPECT_EQ (excluded.count (word), 0u) << line;

        distinct.insert (line);
    }

    EXPECT_EQ (distinct.size(), 5000u);
}

TEST (QBRandomPhraseTests, GivesTheChosenLineWithoutItsLineEnd)
{
    const auto lines = juce::StringArray::fromLines (wordListText());
    int offered = 0;

    EXPECT_EQ (getRandomPhrase ([&] (int count) { offered = count; return 0; }), lines[0]);
    EXPECT_EQ (offered, 5000);
    EXPECT_EQ (getRandomPhrase ([] (int count) { return count - 1; }), lines[4999]);
    EXPECT_EQ (getRandomPhrase ([] (int) { return 1234; }), lines[1234]);

    for (int i = 0; i < 20; ++i)
    {
        const auto phrase = getRandomPhrase();
        EXPECT_TRUE (lines.contains (phrase)) << phrase;
        EXPECT_FALSE (phrase.containsAnyOf ("\r\n"));
    }
}
