#include "core/QBStoredBlock.h"

#include <gtest/gtest.h>

namespace
{

juce::MemoryBlock blockOfSize (size_t size)
{
    juce::MemoryBlock block (size);

    for (size_t i = 0; i < size; ++i)
        block[i] = (char) (i * 37 + 11);

    return block;
}

TEST (QBStoredBlock, DecodeGivesBackWhatWasEncoded)
{
    for (size_t size = 0; size <= 20; ++size)
    {
        const auto original = blockOfSize (size);
        juce::MemoryBlock decoded;

        ASSERT_TRUE (QBStoredBlock::decode (QBStoredBlock::encode (original), decoded)) << size;
        EXPECT_EQ (decoded, original) << size;
    }
}

TEST (QBStoredBlock, DamagedTextIsRefusedAndLeavesNothing)
{
    const char* damaged[] {
        "-1.A",                 // negative count
        "",
        "abc",                  // no full stop
        "5.",                   // no characters for five bytes
        "3.AB",                 // too few characters for the count
        "4.A!BCDEF",            // outside the alphabet
        "99999999999999.A",     // a count no record reaches
        " 2.ABC",               // not a plain number
        "2.AB\nC",
    };

    for (const auto* text : damaged)
    {
        auto destination = blockOfSize (4);
        EXPECT_FALSE (QBStoredBlock::decode (text, destination)) << text;
        EXPECT_EQ (destination.getSize(), 0u) << text;
    }
}

TEST (QBStoredBlock, ShortestTextsThatHoldTheirCountDecode)
{
    const std::pair<const char*, size_t> cases[] {
        { "0.",      0 },
        { "1.AB",    1 },   // 12 bits for 8
        { "3.ABCD",  3 },   // exactly 24 bits
    };

    for (const auto& [text, size] : cases)
    {
        juce::MemoryBlock decoded;
        EXPECT_TRUE (QBStoredBlock::decode (text, decoded)) << text;
        EXPECT_EQ (decoded.getSize(), size) << text;
    }
}

} // namespace
