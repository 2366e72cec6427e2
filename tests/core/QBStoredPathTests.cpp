#include "core/QBStoredPath.h"

#include <gtest/gtest.h>

namespace
{

TEST (QBStoredPath, StoredFormUsesForwardSlashes)
{
    const std::pair<const char*, const char*> cases[] {
        { "C:\\Users\\A\\Samples\\kick.wav",  "C:/Users/A/Samples/kick.wav" },
        { "\\\\server\\share\\kick.wav",      "//server/share/kick.wav" },
        { "/home/a/Samples/kick.wav",         "/home/a/Samples/kick.wav" },
        { "/home/a\\Samples/kick.wav",        "/home/a/Samples/kick.wav" },
        { "Pack\\Imported Samples\\x.wav",    "Pack/Imported Samples/x.wav" },
        { "",                                 "" },
    };

    for (const auto& [path, stored] : cases)
        EXPECT_EQ (QBStoredPath::toStored (path), stored) << path;
}

TEST (QBStoredPath, EitherSeparatorNamesTheSameAbsoluteFile)
{
    const char* storedForms[] {
        "/home/a/Samples/kick.wav",
        "\\home\\a\\Samples\\kick.wav",
        "/home/a\\Samples/kick.wav",
        "/home/a/Samples//kick.wav",
    };

    for (const auto* stored : storedForms)
    {
        const auto file = QBStoredPath::toFile (stored);
        EXPECT_EQ (file.getFullPathName(), "/home/a/Samples/kick.wav") << stored;
        EXPECT_TRUE (juce::File::isAbsolutePath (file.getFullPathName())) << stored;
    }
}

TEST (QBStoredPath, EmptyStoredPathNamesNoFile)
{
    EXPECT_EQ (QBStoredPath::toFile ({}), juce::File());
}

TEST (QBStoredPath, StoringAndReadingBackGivesTheSameFile)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("Some Pack/Imported Samples/snare 01.wav");

    EXPECT_EQ (QBStoredPath::toFile (QBStoredPath::toStored (file.getFullPathName())), file);
}

} // namespace
