/*
 * Checks how a standalone command line is read, by running tables of input lines against expected
 * results. The whole line is taken as one path, so spaces inside it need no quotes and anything
 * after the extension spoils the match. None of the cases creates the file it names, so a pack is
 * recognised by its text alone.
 */
#include "standalone/QBStandaloneCommandLine.h"

#include <gtest/gtest.h>

namespace
{

TEST (QBStandaloneCommandLine, OnlyAWholeLineEndingInThePackExtensionNamesAPack)
{
    const auto here = juce::File::getCurrentWorkingDirectory();

    // A relative path is resolved against the working directory. "/tmp/a.qvpack /tmp/b.txt" is one
    // path ending in ".txt", so it names no pack.
    const struct
    {
        const char* commandLine;
        juce::String expectedPath;   // empty: no pack
    } cases[] {
        { "\"/tmp/My Pack.qvpack\"", "/tmp/My Pack.qvpack" },
        { "'/tmp/My Pack.qvpack'", "/tmp/My Pack.qvpack" },
        { "/tmp/packs/strings.qvpack", "/tmp/packs/strings.qvpack" },
        { "\"/tmp/only opening quote.qvpack", "/tmp/only opening quote.qvpack" },
        { "packs/relative.qvpack", here.getChildFile ("packs/relative.qvpack").getFullPathName() },
        { "/tmp/x.QVPACK", {} },
        { "/tmp/x.qvpack.zip", {} },
        { "\"/tmp/My Pack.qvpack\" --extra", {} },
        { "/tmp/a.qvpack /tmp/b.txt", {} },
        { "/tmp/only closing quote.qvpack\"", {} },
        { "--help", {} },
        { "", {} },
    };

    for (const auto& c : cases)
    {
        const auto pack = QBStandaloneCommandLine::findPackArchive (c.commandLine);

        EXPECT_EQ (pack.has_value(), c.expectedPath.isNotEmpty()) << c.commandLine;

        if (pack.has_value())
            EXPECT_EQ (pack->getFullPathName(), c.expectedPath) << c.commandLine;
    }
}

TEST (QBStandaloneCommandLine, RemovesOnePairOfQuotesAtMost)
{
    // The opening quote decides: "a b' loses both ends although they differ, while a "b" starts
    // unquoted and stays whole.
    const std::pair<const char*, const char*> cases[] {
        { "\"a b\"", "a b" },
        { "'a b'", "a b" },
        { "\"a b'", "a b" },
        { "\"\"a\"\"", "\"a\"" },
        { "a \"b\"", "a \"b\"" },
        { "\"", "" },
        { "", "" },
    };

    for (const auto& [commandLine, expected] : cases)
        EXPECT_EQ (QBStandaloneCommandLine::unquote (commandLine), expected) << commandLine;
}

} // namespace
