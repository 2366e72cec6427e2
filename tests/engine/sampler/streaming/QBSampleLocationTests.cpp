// QBSampleLocation: the text form of plain and archived samples, and their identities.

#include "engine/sampler/streaming/QBSampleLocation.h"

#include <gtest/gtest.h>

namespace
{
// Checks how a sample's path text turns into a location and back, and how its ids are derived. The
// table test parses each text, compares the parts, then parses the location's own text form again
// and expects the same location and id. The second test compares the id of a sample with the key
// of the resource that supplies it, for archived and plain files.
struct PathCase
{
    const char* text;
    bool archived;
    const char* file;       // the sample file, or the archive
    const char* entry;
};

void PrintTo (const PathCase& c, std::ostream* os)   { *os << c.text; }

class QBSampleLocationPaths : public ::testing::TestWithParam<PathCase> {};
} // namespace

TEST_P (QBSampleLocationPaths, SplitAtTheLastSeparatorAfterTheArchiveName)
{
    const auto& c = GetParam();
    // Backslashes count as separators and become forward slashes, so the same path written either
    // way gives one location.
    const auto location = QBSampleLocation::fromPath (c.text);

    EXPECT_EQ (location.isArchived(), c.archived);
    EXPECT_EQ (location.file.getFullPathName(), juce::String (c.file));
    EXPECT_EQ (location.entryName, juce::String (c.entry));

    // The text form reads back as the same location.
    const auto again = QBSampleLocation::fromPath (location.getPathText());
    EXPECT_EQ (again.isArchived(), c.archived);
    EXPECT_EQ (again.file, location.file);
    EXPECT_EQ (again.entryName, location.entryName);
    EXPECT_EQ (again.getFileId(), location.getFileId());
}

// A path that ends at the archive name has no entry, so it stays a plain file. The extension is
// matched with its case, so .QVSAMPLE does not mark an archive.
INSTANTIATE_TEST_SUITE_P (Table, QBSampleLocationPaths, ::testing::Values (
    PathCase { "/packs/a/samples.qvsample/Kick.wav",       true,  "/packs/a/samples.qvsample", "Kick.wav" },
    PathCase { "/packs/a/samples.qvsample\\Kick.wav",      true,  "/packs/a/samples.qvsample", "Kick.wav" },
    PathCase { "\\packs\\a\\samples.qvsample\\Kick.wav",   true,  "/packs/a/samples.qvsample", "Kick.wav" },
    // A folder whose name holds the archive extension is taken for an archive.
    PathCase { "/lib/old.qvsample.d/kick.wav",             true,  "/lib/old.qvsample.d",        "kick.wav" },
    PathCase { "/packs/a/samples.qvsample",                false, "/packs/a/samples.qvsample", "" },
    PathCase { "/samples/Kick.wav",                        false, "/samples/Kick.wav",         "" },
    PathCase { "\\samples\\Kick.wav",                      false, "/samples/Kick.wav",         "" },
    PathCase { "/samples/Kick.QVSAMPLE/a.wav",             false, "/samples/Kick.QVSAMPLE/a.wav", "" }));

TEST (QBSampleLocation, FileIdsNameSamplesAndResourceKeysNameWhatSuppliesTheBytes)
{
    const auto archive = juce::File ("/packs/a/samples.qvsample");
    const auto kick = QBSampleLocation::inArchive (archive, "Kick.wav");
    const auto snare = QBSampleLocation::inArchive (archive, "Snare.wav");
    const auto plain = QBSampleLocation::fromFile (juce::File ("/samples/Kick.wav"));

    EXPECT_NE (kick.getFileId(), snare.getFileId());
    // Two samples in one archive share a key because the key leaves out the entry name.
    EXPECT_EQ (kick.getResourceKey(), snare.getResourceKey());
    EXPECT_EQ (kick.getResourceKey(), getResourceLocation (kick).getFileId());
    // A plain file supplies its own bytes, so its key and its id are the same.
    EXPECT_EQ (plain.getResourceKey(), plain.getFileId());

    // Both identities are the framework's 64-bit hash of the path text.
    EXPECT_EQ (plain.getFileId(), juce::String ("/samples/Kick.wav").hashCode64());
    // The text that is hashed joins archive and entry with a forward slash, so a change to that
    // form would change the ids of archived samples.
    EXPECT_EQ (kick.getFileId(), juce::String ("/packs/a/samples.qvsample/Kick.wav").hashCode64());

    // The resource of an archived sample is the archive itself, as a plain location without an
    // entry.
    const auto resource = getResourceLocation (kick);
    EXPECT_FALSE (resource.isArchived());
    EXPECT_EQ (resource.file, archive);
    EXPECT_EQ (resource.url, juce::URL (archive));
}
