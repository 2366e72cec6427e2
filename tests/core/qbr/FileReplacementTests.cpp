/*
 * Writes real files in a scratch folder and checks that a replacement either lands whole or leaves
 * what was there. The content comes from a callback whose bool says whether writing succeeded.
 * Most tests look at the folder as well as the target, so a leftover temporary file would show up.
 */
#include "core/qbr/FileReplacement.h"

#include "core/qbr/ZipTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using ziptest::ScratchFolder;

TEST (FileReplacement, ANewFileAndItsFoldersAreMadeAndAnOldOneIsReplacedWhole)
{
    ScratchFolder scratch;
    const auto target = scratch.folder.getChildFile ("a/b/file.kvx");

    // The first text is 17 characters long and the next one 6, so writing over the old file
    // without truncating it would leave a visible tail.
    EXPECT_TRUE (qbr::FileReplacement::write (target, [] (juce::OutputStream& out) { return out.writeText ("first, and longer", false, false, nullptr); }));
    EXPECT_EQ (target.loadFileAsString(), "first, and longer");

    EXPECT_TRUE (qbr::FileReplacement::write (target, [] (juce::OutputStream& out) { return out.writeText ("second", false, false, nullptr); }));
    EXPECT_EQ (target.loadFileAsString(), "second") << "no old bytes survive";

    EXPECT_EQ (scratch.listEverything(), juce::StringArray ({ "a", "a/b", "a/b/file.kvx" }));
    EXPECT_EQ (target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*").size(), 1)
        << "no temporary, hidden or not, is left";
}

TEST (FileReplacement, AFailedWriteLeavesTheOldFileAndNoTemporary)
{
    ScratchFolder scratch;
    const auto target = scratch.folder.getChildFile ("library.kvx");
    ASSERT_TRUE (target.replaceWithText ("kept"));

    EXPECT_FALSE (qbr::FileReplacement::write (target, [] (juce::OutputStream& out)
    {
        // Some content is produced before the failure is reported, so the old file survives only
        // if these bytes were kept away from it.
        out.writeText ("half of it", false, false, nullptr);
        return false;
    }));

    EXPECT_EQ (target.loadFileAsString(), "kept");
    EXPECT_EQ (scratch.folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}

TEST (FileReplacement, AFolderOrAnUnreachablePathIsNeverReplaced)
{
    ScratchFolder scratch;
    const auto folder = scratch.folder.getChildFile ("folder.kvx");
    ASSERT_TRUE (folder.getChildFile ("inside.txt").create().wasOk());
    // A plain file where a folder would be needed, so the parent folder of the path below it
    // cannot be made.
    const auto blocker = scratch.folder.getChildFile ("plain");
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    const auto anything = [] (juce::OutputStream& out) { return out.writeText ("new", false, false, nullptr); };

    EXPECT_FALSE (qbr::FileReplacement::write (folder, anything));
    EXPECT_TRUE (folder.getChildFile ("inside.txt").existsAsFile());
    EXPECT_FALSE (qbr::FileReplacement::write (blocker.getChildFile ("under/file.kvx"), anything));
    EXPECT_EQ (blocker.loadFileAsString(), "x");
    // A default File has an empty path, so there is nothing to write to.
    EXPECT_FALSE (qbr::FileReplacement::write (juce::File(), anything));
}

TEST (FileReplacement, XmlIsWrittenInTheFrameworksDefaultFormat)
{
    ScratchFolder scratch;
    const auto target = scratch.folder.getChildFile ("doc.kvx");
    juce::XmlElement root ("Root");
    root.createNewChildElement ("Child")->setAttribute ("a", "1");

    ASSERT_TRUE (qbr::FileReplacement::writeXml (target, root));
    // Compares the whole text, which pins the declaration, the blank line after it, the two-space
    // indent and the CRLF line ends.
    EXPECT_EQ (target.loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Root>\r\n  <Child a=\"1\"/>\r\n</Root>\r\n");
}

} // namespace
