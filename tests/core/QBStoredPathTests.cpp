/*
 * Checks how sample paths are turned into stored text and read back as files. Stored text uses
 * forward slashes, and reading accepts either separator. The folder variants store files inside a
 * given folder as relative paths, and refuse relative paths that lead out of it. The fixed "/home"
 * paths are absolute only on systems with POSIX paths.
 */
#include "core/QBStoredPath.h"

#include <gtest/gtest.h>

namespace
{

TEST (QBStoredPath, StoredFormUsesForwardSlashes)
{
    // The conversion works on text alone, so Windows paths can be tested on any platform. The
    // leading double slash of a share survives.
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
    // A backslash is an ordinary name character on POSIX, so it must be converted before
    // juce::File sees it. The last form shows a doubled slash being reduced to one.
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
    // The file need not exist, as only paths are compared. Starting from a real system folder
    // gives an absolute path in the platform's own form.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("Some Pack/Imported Samples/snare 01.wav");

    EXPECT_EQ (QBStoredPath::toFile (QBStoredPath::toStored (file.getFullPathName())), file);
}

} // namespace

namespace
{

TEST (QBStoredPath, FilesInsideTheFolderAreStoredRelativeWithSlashes)
{
    const juce::File folder ("/home/a/Library");

    // Being inside is decided by whole folder names: "/home/a/LibraryX" begins with the text
    // "/home/a/Library" but is another folder, so its file keeps its full path.
    const std::pair<const char*, const char*> cases[] {
        { "/home/a/Library/Pack/a.wav",         "Pack/a.wav" },
        { "/home/a/Library/Pack/Deep/b.wav",    "Pack/Deep/b.wav" },
        { "/home/a/Library/c.wav",              "c.wav" },
        { "/home/a/Other/d.wav",                "/home/a/Other/d.wav" },
        { "/home/a/LibraryX/e.wav",             "/home/a/LibraryX/e.wav" },
        { "/home/a/library/f.wav",              "/home/a/library/f.wav" },   // names differ in case here
    };

    for (const auto& [path, stored] : cases)
        EXPECT_EQ (QBStoredPath::toStoredInFolder (juce::File (path), folder), stored) << path;
}

TEST (QBStoredPath, RelativePathsStayInsideTheFolder)
{
    const juce::File folder ("/home/a/Library");

    // A null expectation means refused. ".." is judged by where it ends up: "Pack/../a.wav" stays
    // in the folder, while "Pack/../../a.wav" would reach "/home/a/a.wav".
    const std::pair<const char*, const char*> cases[] {
        { "Pack/a.wav",             "/home/a/Library/Pack/a.wav" },
        { "Pack\\a.wav",            "/home/a/Library/Pack/a.wav" },
        { "Pack/../a.wav",          "/home/a/Library/a.wav" },
        { "/elsewhere/a.wav",       "/elsewhere/a.wav" },       // absolute: used as stored
        { "../a.wav",               nullptr },
        { "..\\..\\etc\\passwd",    nullptr },
        { "Pack/../../a.wav",       nullptr },
        { "..",                     nullptr },
        { "",                       nullptr },
    };

    for (const auto& [stored, expected] : cases)
    {
        const auto file = QBStoredPath::toFileInFolder (stored, folder);

        // Null is handled first because it cannot be compared as text. In the other branch
        // value_or turns an unexpected refusal into an ordinary mismatch with an empty path.
        if (expected == nullptr)
            EXPECT_FALSE (file.has_value()) << stored;
        else
            EXPECT_EQ (file.value_or (juce::File()).getFullPathName(), expected) << stored;
    }

    EXPECT_FALSE (QBStoredPath::toFileInFolder ("a.wav", juce::File()).has_value()) << "no folder, no relative path";
}

} // namespace
