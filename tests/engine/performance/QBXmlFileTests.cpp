#include "engine/performance/QBXmlFile.h"

#include "core/qbr/ZipTestSupport.h"

#include <gtest/gtest.h>

TEST (QBXmlFile, WritesTheDefaultFormatIntoNewFoldersAndReplacesWhole)
{
    ziptest::ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("Patterns/deep/Up.qvpat");

    juce::XmlElement element ("Quillbright.Brindlex_Pattern");
    element.setAttribute ("v", 1);
    ASSERT_TRUE (writeXmlFile (file, element));
    EXPECT_EQ (file.loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Quillbright.Brindlex_Pattern v=\"1\"/>\r\n");

    element.setAttribute ("v", 2);
    ASSERT_TRUE (writeXmlFile (file, element));
    EXPECT_TRUE (file.loadFileAsString().contains ("v=\"2\""));

    // A folder in the file's place stays, and no temporary is left beside it.
    const auto folder = scratch.folder.getChildFile ("Taken.qvgrp");
    ASSERT_TRUE (folder.getChildFile ("inside").create().wasOk());
    EXPECT_FALSE (writeXmlFile (folder, element));
    EXPECT_TRUE (folder.getChildFile ("inside").existsAsFile());
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

TEST (QBXmlFile, AFailedWriteKeepsThePreviousFile)
{
    ziptest::ScratchFolder scratch;
    juce::XmlElement element ("Quillbright.Brindlex_Pattern");

    // A name so long that the temporary file beside it cannot be made: the write fails.
    const auto file = scratch.folder.getChildFile (juce::String::repeatedString ("n", 240) + ".qvpat");
    {
        juce::FileOutputStream out (file);    // written in place: no temporary needed
        ASSERT_TRUE (out.openedOk());
        out.writeText ("previous", false, false, nullptr);
    }

    EXPECT_FALSE (writeXmlFile (file, element));
    EXPECT_EQ (file.loadFileAsString(), "previous");
}
