#include "core/QBXmlFile.h"

#include "core/qbr/ZipTestSupport.h"

#include <gtest/gtest.h>

namespace
{

TEST (QBXmlFile, WritesTheDefaultFormatAndAFailedWriteKeepsThePreviousFile)
{
    const ziptest::ScratchFolder scratch;
    juce::XmlElement element ("Quillbright.Brindlex_Pattern");
    element.setAttribute ("v", "1");

    const auto file = scratch.folder.getChildFile ("new/folder/a.qvpat");
    ASSERT_TRUE (writeXmlFile (file, element));
    EXPECT_EQ (file.loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Quillbright.Brindlex_Pattern v=\"1\"/>\r\n");

    // A name so long that the temporary file beside it cannot be made: the write fails.
    const auto longName = scratch.folder.getChildFile (juce::String::repeatedString ("n", 240) + ".qvpat");
    {
        juce::FileOutputStream out (longName);    // written in place: no temporary needed
        ASSERT_TRUE (out.openedOk());
        out.writeText ("previous", false, false, nullptr);
    }
    EXPECT_FALSE (writeXmlFile (longName, element));
    EXPECT_EQ (longName.loadFileAsString(), "previous");

    // A folder at the path stays a folder.
    const auto folder = scratch.folder.getChildFile ("b.qvpat");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    EXPECT_FALSE (writeXmlFile (folder, element));
    EXPECT_TRUE (folder.isDirectory());
}

} // namespace
