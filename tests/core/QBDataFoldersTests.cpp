/*
 * Checks where the data folders lie under the user's home, that asking for them leaves the disk
 * untouched, and that concurrent callers share one record. Expected paths are built from HOME at
 * run time, so the tests depend on the environment being set before the process starts.
 */
#include "core/QBDataFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace
{

// The test run points HOME at a fresh folder holding no user-dirs.dirs, so the framework falls
// back to ~/.config and ~/Documents.
juce::File home()
{
    const char* path = std::getenv ("HOME");
    // An unset HOME gives an empty File instead of a string built from null.
    return path != nullptr ? juce::File (path) : juce::File();
}

TEST (QBDataFolders, FoldersUnderTheUsersConfigAndDocuments)
{
    const auto appData = home().getChildFile (".config/Quillbright/Brindlex");
    const auto& folders = getUserDocumentsFolders();

    const std::pair<juce::File, juce::File> cases[] {
        { getApplicationDataFolder(), appData },
        { folders.presetsFolder,      appData.getChildFile ("Presets") },
        { folders.groupsFolder,       appData.getChildFile ("Groups") },
        { folders.patternsFolder,     appData.getChildFile ("Patterns") },
        { folders.documentsFolder,    home().getChildFile ("Documents/Quillbright/Brindlex") },
    };

    for (const auto& [actual, expected] : cases)
        EXPECT_EQ (actual.getFullPathName(), expected.getFullPathName());
}

TEST (QBDataFolders, AskingCreatesNothing)
{
    const juce::File expected[] { home().getChildFile (".config/Quillbright"),
                                  home().getChildFile ("Documents/Quillbright") };
    // Comparing before with after keeps the check valid even when the folders already exist.
    const bool existedBefore[] { expected[0].exists(), expected[1].exists() };

    getApplicationDataFolder();
    getUserDocumentsFolders();

    EXPECT_EQ (expected[0].exists(), existedBefore[0]);
    EXPECT_EQ (expected[1].exists(), existedBefore[1]);
}

TEST (QBDataFolders, EveryThreadSeesTheSameRecord)
{
    // Sized before any thread starts, so the slot references stay valid and no two threads write
    // the same element.
    std::vector<const QBUserFolders*> seen (8, nullptr);
    std::vector<std::thread> threads;

    for (auto& slot : seen)
        threads.emplace_back ([&slot] { slot = &getUserDocumentsFolders(); });

    // Joining first makes the threads' writes visible to the reads below.
    for (auto& t : threads)
        t.join();

    for (const auto* record : seen)
        EXPECT_EQ (record, &getUserDocumentsFolders());
}

} // namespace
