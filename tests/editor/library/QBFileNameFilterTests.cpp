/*
 * Passes text through the file name filter, directly and through a text editor, and checks what is
 * left. Letters and digits, including accented, Arabic-Indic and CJK ones, pass by themselves; the
 * string given to the constructor adds further characters one by one. Everything else is dropped
 * and the rest keeps its order.
 */
#include "editor/library/QBFileNameFilter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace
{
// JUCE takes a plain char string as ASCII, so the UTF-8 has to be named as such.
juce::String fromUtf8 (const char* text)    { return juce::String (juce::CharPointer_UTF8 (text)); }

struct FilterCase
{
    const char* typed;      // UTF-8
    const char* inserted;
};

TEST (QBFileNameFilter, LetsThroughLettersDigitsAndTheNameCharactersOnly)
{
    // The currency case splits its literal after \xac because C++ would read the following 5 as
    // another hex digit.
    const FilterCase cases[] {
        { "a/b:c.d\\e", "abcde" },                  // separators and dots go, the rest stays in order
        { "My Pad (2)_x-y", "My Pad (2)_x-y" },
        { "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9" },   // "été": accented letters
        { "\xd9\xa3", "\xd9\xa3" },                     // Arabic-Indic three
        { "\xe9\x9f\xb3\xe8\x89\xb2", "\xe9\x9f\xb3\xe8\x89\xb2" },   // CJK letters
        { "\xf0\x9d\x90\x80", "\xf0\x9d\x90\x80" },     // a mathematical bold A, past 16 bits
        { "a\tb\nc", "abc" },
        { "\"*?<>|", "" },
        { "\xe2\x82\xac" "5 \xf0\x9f\x8e\xb9", "5 " },  // currency and an emoji are no letters
        { "", "" },
    };

    QBFileNameFilter filter (QBFileNameFilter::nameCharacters);
    juce::TextEditor editor;

    for (const auto& c : cases)
        EXPECT_EQ (filter.filterNewText (editor, fromUtf8 (c.typed)), fromUtf8 (c.inserted)) << c.typed;
}

TEST (QBFileNameFilter, ExtraCharactersCountExactly)
{
    QBFileNameFilter onlyHyphen ("-");
    EXPECT_EQ (onlyHyphen.filter ("a-b c_(d)"), "a-bcd");

    QBFileNameFilter none ({});
    // With no extra characters even the space and the hyphen go.
    EXPECT_EQ (none.filter ("A b-C"), "AbC");
}

TEST (QBFileNameFilter, APasteKeepsEveryAllowedCharacterWithoutALengthLimit)
{
    juce::String pasted, expected;

    for (int i = 0; i < 500; ++i)
    {
        // The pattern has 11 characters, 8 of them allowed. 500 characters make 45 full rounds and
        // 5 more, so 45 * 8 + 3 = 363 remain.
        const auto character = "ab.c/ D-9:_"[i % 11];
        pasted << juce::String::charToString ((juce::juce_wchar) character);

        if (character != '.' && character != '/' && character != ':')
            expected << juce::String::charToString ((juce::juce_wchar) character);
    }

    juce::TextEditor editor;
    // Passing true hands the filter to the editor, which deletes it.
    editor.setInputFilter (new QBFileNameFilter (QBFileNameFilter::nameCharacters), true);
    editor.insertTextAtCaret (pasted);
    EXPECT_EQ (editor.getText(), expected);
    EXPECT_GT (expected.length(), 350);
}

TEST (QBFileNameFilter, TheHostsLocaleDoesNotChangeTheResult)
{
    // A host may run in the "C" locale, where the C library knows no accented letter.
    const std::string previous = std::setlocale (LC_CTYPE, nullptr);
    std::setlocale (LC_CTYPE, "C");

    QBFileNameFilter filter (QBFileNameFilter::nameCharacters);
    EXPECT_EQ (filter.filter (fromUtf8 ("Caf\xc3\xa9 1")), fromUtf8 ("Caf\xc3\xa9 1"));
    EXPECT_STREQ (std::setlocale (LC_CTYPE, nullptr), "C") << "the filter sets no locale of the program";

    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // name was copied to a string because later setlocale() calls may overwrite the returned text.
    std::setlocale (LC_CTYPE, previous.c_str());
}
} // namespace
