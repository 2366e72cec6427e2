/*
 * Stages new content beside its targets with qbr::StagedFiles and checks what a commit, a discard
 * or the end of the object leaves on disk. prepare hands out a path, the test writes that file,
 * and the target keeps its old content until commit. The folder's complete file list is compared
 * at the end, so a staged file left behind would fail the test.
 */
#include "core/qbr/StagedFiles.h"

#include "core/qbr/ZipTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using ziptest::ScratchFolder;
using ziptest::operator/;

/** Every file of the folder, hidden ones too, as "name: content". */
juce::StringArray contents (const juce::File& folder)
{
    juce::StringArray found;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        found.add (file.getFileName() + ": " + file.loadFileAsString());

    // Sorted because a directory search promises no particular order.
    found.sort (false);
    return found;
}

TEST (StagedFiles, TargetsKeepTheirContentUntilTheCommitPutsEveryStagedFileInPlace)
{
    ScratchFolder scratch;
    const auto kick = scratch / "kick.wav";
    const auto snare = scratch / "snare.wav";
    ASSERT_TRUE (kick.replaceWithText ("old kick"));
    ASSERT_TRUE (snare.replaceWithText ("old snare"));

    qbr::StagedFiles staged;
    const auto newKick = staged.prepare (kick);
    EXPECT_EQ (newKick.getParentDirectory(), scratch.folder);
    EXPECT_TRUE (newKick.getFileName().startsWithChar ('.')) << "hidden beside its target";
    EXPECT_FALSE (newKick.exists()) << "the caller writes it";
    ASSERT_TRUE (newKick.replaceWithText ("first new kick"));

    // A second staging of one target replaces the first; a staging never written is skipped.
    ASSERT_TRUE (staged.prepare (kick).replaceWithText ("second new kick"));
    // Staged but not written: the commit must still succeed and leave the old snare as it is.
    staged.prepare (snare);
    EXPECT_FALSE (newKick.exists());
    EXPECT_EQ (kick.loadFileAsString(), "old kick");

    EXPECT_TRUE (staged.commit());
    EXPECT_EQ (contents (scratch.folder), juce::StringArray ({ "kick.wav: second new kick", "snare.wav: old snare" }));
}

TEST (StagedFiles, DiscardingOrGoingLeavesEveryTargetAsItWas)
{
    ScratchFolder scratch;
    const auto kick = scratch / "kick.wav";
    ASSERT_TRUE (kick.replaceWithText ("old kick"));

    {
        qbr::StagedFiles staged;
        ASSERT_TRUE (staged.prepare (kick).replaceWithText ("discarded"));
        staged.discard();
        EXPECT_TRUE (staged.commit()) << "nothing is left to commit";

        // Left uncommitted on purpose; the end of this scope has to remove the staged file.
        ASSERT_TRUE (staged.prepare (kick).replaceWithText ("never committed"));
    }

    EXPECT_EQ (contents (scratch.folder), juce::StringArray ({ "kick.wav: old kick" }));
}

TEST (StagedFiles, ATargetThatCannotBeReplacedStaysAndItsStagedFileGoes)
{
    ScratchFolder scratch;
    const auto folder = scratch / "taken.wav";
    // Makes a folder with something in it at the target's path, so a file cannot simply take its
    // place.
    ASSERT_TRUE ((folder / "inside.txt").create().wasOk());
    const auto kick = scratch / "kick.wav";
    ASSERT_TRUE (kick.replaceWithText ("old kick"));

    qbr::StagedFiles staged;
    // Staged ahead of the kick, so the failing target does not merely come last.
    ASSERT_TRUE (staged.prepare (folder).replaceWithText ("not a folder"));
    ASSERT_TRUE (staged.prepare (kick).replaceWithText ("new kick"));

    // One failure makes the whole result false, yet it neither stops nor undoes the replacement of
    // the kick.
    EXPECT_FALSE (staged.commit());
    EXPECT_TRUE ((folder / "inside.txt").existsAsFile());
    EXPECT_EQ (contents (scratch.folder), juce::StringArray ({ "kick.wav: new kick" })) << "the others still land";
}

} // namespace
