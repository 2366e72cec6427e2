#include "core/qbr/ZipReader.h"
#include "core/qbr/ZipWriter.h"
#include "tests/core/qbr/ZipTestSupport.h"

#include <gtest/gtest.h>

using namespace ziptest;

namespace
{

/**
    Truncated and bit-flipped archives, fed to every operation of the reader. Whatever the
    damage, nothing may crash, hang, allocate without bound or write outside the target
    folder; what a damaged archive still reads correctly is not the point here.
*/
class ZipFuzz : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto archive = scratch / "base.zip";
        writeWithPython (archive, { { "dir/", {}, Method::stored },
                                    { "dir/stored.wav", patternBytes (300, 8), Method::stored },
                                    { "deflated.txt", bytesOf ("deflate deflate deflate deflate deflate"), Method::deflated },
                                    { "../escape.wav", bytesOf ("escape"), Method::stored } });
        base = readAll (archive);
        ASSERT_TRUE (archive.deleteFile());

        target = scratch / "target";
        sentinel = scratch / "sentinel.txt";
        ASSERT_TRUE (sentinel.replaceWithText ("untouched"));
    }

    /** Runs every operation on the bytes and gives the number of entries the reader saw. */
    int exercise (const juce::MemoryBlock& bytes)
    {
        const qbr::ZipReader reader (new juce::MemoryInputStream (bytes, true), true);
        const auto numEntries = reader.getNumEntries();
        EXPECT_GE (numEntries, 0);
        EXPECT_LE (numEntries, 4);

        for (int i = -1; i <= numEntries; ++i)
        {
            const auto name = reader.getEntryName (i);
            reader.getEntryTime (i);
            const auto found = reader.findEntry (name);
            EXPECT_TRUE (found == -1 || reader.getEntryName (found).equalsIgnoreCase (name));

            const auto [offset, length] = reader.getStoredEntryRange (i);
            EXPECT_GE (offset, 0);
            EXPECT_GE (length, 0);
            EXPECT_LE (offset + length, (juce::int64) bytes.getSize());

            // Reading the whole entry into memory preallocates its claimed size.
            if (auto stream = reader.openEntryStream (i))
            {
                juce::MemoryBlock block;
                stream->readIntoMemoryBlock (block);
                EXPECT_LE (block.getSize(), (size_t) stream->getTotalLength());
            }

            reader.extractEntryToFolder (i, target);
            reader.extractEntryToFile (i, target / "single" / "file.bin");
        }

        return numEntries;
    }

    void expectNothingOutsideTarget()
    {
        for (const auto& path : scratch.listEverything())
            EXPECT_TRUE (path == "sentinel.txt" || path == "target" || path.startsWith ("target/")) << path;

        EXPECT_EQ (sentinel.loadFileAsString(), "untouched");
    }

    ScratchFolder scratch;
    juce::MemoryBlock base;
    juce::File target, sentinel;
};

} // namespace

TEST_F (ZipFuzz, EveryTruncationIsSafe)
{
    for (size_t length = 0; length < base.getSize(); ++length)
    {
        SCOPED_TRACE ("length " + std::to_string (length));
        exercise (juce::MemoryBlock (base.getData(), length));
    }

    EXPECT_EQ (exercise (base), 4) << "the whole archive reads";

    expectNothingOutsideTarget();
}

TEST_F (ZipFuzz, EveryFlippedByteIsSafe)
{
    int stillReadable = 0;

    for (size_t position = 0; position < base.getSize(); ++position)
    {
        for (const auto flip : { 0x01, 0x80, 0xff })
        {
            SCOPED_TRACE ("byte " + std::to_string (position) + " ^ " + std::to_string (flip));
            auto damaged = base;
            damaged[position] = (char) (damaged[position] ^ flip);

            if (exercise (damaged) > 0)
                ++stillReadable;
        }
    }

    // Most flips hit entry data or names, so most damaged archives still open.
    EXPECT_GT (stillReadable, (int) base.getSize());

    expectNothingOutsideTarget();
}
