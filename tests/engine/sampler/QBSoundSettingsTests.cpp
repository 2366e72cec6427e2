/*
 * Checks how a playback settings record is written to text and read back as a packed block of 87
 * bytes. A record with known values is encoded, its bytes are cut short or overwritten at a given
 * offset, and the result is decoded again and compared. The offsets are byte positions in that
 * block, so a change to the field order or widths breaks these tests even where the round trip
 * still holds. Reads start from a fresh or a filled record, depending on whether values taken over
 * or values left alone are to show.
 */
#include "core/QBStoredBlock.h"
#include "engine/sampler/QBSoundSettings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

/** A record whose every field differs from the defaults and from the others. */
QBSoundSettings distinctSettings()
{
    QBSoundSettings s;
    s.mappedNote = 48;
    s.rootNote = 50;
    s.loop = 1;
    s.pingPong = 1;
    s.start = 0.125f;
    s.end = 0.875f;
    s.loopStart = 0.25f;
    s.loopEnd = 0.75f;
    s.fadeIn = 0.0625f;
    s.fadeOut = 0.03125f;
    s.loopCrossfade = 0.2f;
    s.keyRangeLow = 40;
    s.keyRangeHigh = 72;
    s.reverse = 1;
    s.zoomLeft = 0.1f;
    s.zoomRight = 0.9f;
    s.volume = 85;
    s.pan = -0.375f;
    s.tune = -7;
    s.velocityRangeLow = 12;
    s.velocityRangeHigh = 100;
    // A fresh record already holds 1 here, so only a 0 shows that this byte was written and read.
    s.repitchMode = 0;
    s.formantMode = 1;
    s.tempoSync = 1;
    s.speedFactor = 2.0;
    s.loopPositionSync = 1;
    return s;
}

juce::MemoryBlock blockOf (const QBSoundSettings& settings)
{
    juce::MemoryBlock block;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE (QBStoredBlock::decode (settings.toBase64(), block));
    return block;
}

template <typename Value>
juce::String withField (const QBSoundSettings& settings, size_t offset, Value value)
{
    auto block = blockOf (settings);
    // Exactly sizeof (Value) bytes are replaced, so the type must match the stored width: a
    // four-byte int at offset 86 would run past the end of the block. memcpy also copes with odd
    // offsets such as 67.
    std::memcpy (static_cast<char*> (block.getData()) + offset, &value, sizeof (Value));
    return QBStoredBlock::encode (block);
}

void expectSameFields (const QBSoundSettings& a, const QBSoundSettings& b)
{
    // Floats are compared exactly, as the round trip must not lose a bit. The list is kept by
    // hand: a new field stays unchecked until it gets a line here.
    EXPECT_EQ (a.mappedNote, b.mappedNote);
    EXPECT_EQ (a.rootNote, b.rootNote);
    EXPECT_EQ (a.loop, b.loop);
    EXPECT_EQ (a.pingPong, b.pingPong);
    EXPECT_EQ (a.start, b.start);
    EXPECT_EQ (a.end, b.end);
    EXPECT_EQ (a.loopStart, b.loopStart);
    EXPECT_EQ (a.loopEnd, b.loopEnd);
    EXPECT_EQ (a.fadeIn, b.fadeIn);
    EXPECT_EQ (a.fadeOut, b.fadeOut);
    EXPECT_EQ (a.loopCrossfade, b.loopCrossfade);
    EXPECT_EQ (a.keyRangeLow, b.keyRangeLow);
    EXPECT_EQ (a.keyRangeHigh, b.keyRangeHigh);
    EXPECT_EQ (a.reverse, b.reverse);
    EXPECT_EQ (a.zoomLeft, b.zoomLeft);
    EXPECT_EQ (a.zoomRight, b.zoomRight);
    EXPECT_EQ (a.volume, b.volume);
    EXPECT_EQ (a.pan, b.pan);
    EXPECT_EQ (a.tune, b.tune);
    EXPECT_EQ (a.velocityRangeLow, b.velocityRangeLow);
    EXPECT_EQ (a.velocityRangeHigh, b.velocityRangeHigh);
    EXPECT_EQ (a.repitchMode, b.repitchMode);
    EXPECT_EQ (a.formantMode, b.formantMode);
    EXPECT_EQ (a.tempoSync, b.tempoSync);
    EXPECT_EQ (a.speedFactor, b.speedFactor);
    EXPECT_EQ (a.loopPositionSync, b.loopPositionSync);
}

} // namespace

TEST (QBSoundSettings, WritesTheFullBlockAsStoredText)
{
    const auto text = distinctSettings().toBase64();

    // The number before the dot is the byte count: loopPositionSync, the last field, takes one
    // byte at offset 86.
    EXPECT_TRUE (text.startsWith ("87.")) << text;
    EXPECT_EQ (blockOf (distinctSettings()).getSize(), (size_t) QBSoundSettings::blockSize);
}

TEST (QBSoundSettings, RoundTripIsExactForEveryField)
{
    const auto written = distinctSettings();
    QBSoundSettings read;

    ASSERT_TRUE (read.fromBase64 (written.toBase64()));
    expectSameFields (written, read);
}

TEST (QBSoundSettings, DefaultsOfARecordWithoutBlock)
{
    const QBSoundSettings s;

    EXPECT_EQ (s.repitchMode, 1);
    EXPECT_EQ (s.rootNote, 60);
    EXPECT_EQ (s.keyRangeHigh, 127);
    EXPECT_EQ (s.speedFactor, 1.0);
    EXPECT_FALSE (s.hasSamples());
}

TEST (QBSoundSettings, AMandatoryOnlyBlockGivesTheOptionalDefaults)
{
    auto block = blockOf (distinctSettings());
    // Shrinking keeps the leading bytes, so the mandatory fields stay as written and only the
    // optional tail is gone.
    block.setSize (QBSoundSettings::mandatoryBlockSize);

    // The record starts out filled, with formantMode 1 and speedFactor 2.0, so the defaults
    // expected below must come from the read.
    auto read = distinctSettings();
    ASSERT_TRUE (read.fromBase64 (QBStoredBlock::encode (block)));

    EXPECT_EQ (read.repitchMode, 0);
    EXPECT_EQ (read.formantMode, 0);
    EXPECT_EQ (read.tempoSync, 0);
    EXPECT_EQ (read.speedFactor, 1.0);
    EXPECT_EQ (read.loopPositionSync, 0);
    EXPECT_EQ (read.volume, distinctSettings().volume);
}

TEST (QBSoundSettings, TextThatDoesNotDecodeChangesNothing)
{
    for (const auto* text : { "", "garbage", "87", "87.", "-1.AAAA", "4.$$$$$$", "1000.AB" })
    {
        // Starting from a filled record also reveals a failed read that resets fields to their
        // defaults.
        auto read = distinctSettings();
        EXPECT_FALSE (read.fromBase64 (text)) << text;
        expectSameFields (read, distinctSettings());
    }
}

TEST (QBSoundSettings, EveryPrefixOfTheBlockReadsSafely)
{
    const auto full = blockOf (distinctSettings());

    for (size_t n = 0; n <= full.getSize(); ++n)
    {
        // Length 0 is included: an empty block counts as a successful read and leaves mappedNote
        // at its default.
        const juce::MemoryBlock prefix (full.getData(), n);
        QBSoundSettings read;
        ASSERT_TRUE (read.fromBase64 (QBStoredBlock::encode (prefix))) << n;

        // The first field lands only with its four bytes; a record shorter than the mandatory
        // part keeps its own optional fields.
        EXPECT_EQ (read.mappedNote, n >= 4 ? distinctSettings().mappedNote : QBSoundSettings().mappedNote) << n;

        // The block stores 0 for this mode and a fresh record holds 1, so a 1 here means the read
        // left it alone.
        if (n < (size_t) QBSoundSettings::mandatoryBlockSize)
            EXPECT_EQ (read.repitchMode, QBSoundSettings().repitchMode) << n;
    }
}

TEST (QBSoundSettings, ValuesFromTheFileAreHeldWithinTheirRanges)
{
    struct Case { const char* field; size_t offset; juce::int32 stored; int QBSoundSettings::* member; int expected; };

    // The upper key end may reach 128, one more than the 127 that limits the other fields, so 4000
    // becomes 128 while a low key of 200 becomes 127.
    const Case intCases[] {
        { "mapped note high",     0,  500,  &QBSoundSettings::mappedNote,        127 },
        { "root note negative",   4,  -3,   &QBSoundSettings::rootNote,          0 },
        { "key low high",         38, 200,  &QBSoundSettings::keyRangeLow,       127 },
        { "key high above 128",   42, 4000, &QBSoundSettings::keyRangeHigh,      128 },
        { "velocity low negative",67, -9,   &QBSoundSettings::velocityRangeLow,  0 },
        { "velocity high",        71, 300,  &QBSoundSettings::velocityRangeHigh, 127 },
    };

    for (const auto& c : intCases)
    {
        QBSoundSettings read;
        ASSERT_TRUE (read.fromBase64 (withField (distinctSettings(), c.offset, c.stored)));
        EXPECT_EQ (read.*(c.member), c.expected) << c.field;
    }

    struct ModeCase { const char* field; size_t offset; juce::uint8 QBSoundSettings::* member; int expected; };

    const ModeCase modeCases[] {
        { "repitch mode", 75, &QBSoundSettings::repitchMode,      1 },
        { "formant mode", 76, &QBSoundSettings::formantMode,      1 },
        { "tempo sync",   77, &QBSoundSettings::tempoSync,        1 },
        { "loop sync",    86, &QBSoundSettings::loopPositionSync, 1 },
        { "loop",         8,  &QBSoundSettings::loop,             1 },
    };

    for (const auto& c : modeCases)
    {
        QBSoundSettings read;
        // The cast selects the one-byte form of withField; a plain 250 would overwrite the three
        // bytes after the field as well.
        ASSERT_TRUE (read.fromBase64 (withField (distinctSettings(), c.offset, (juce::uint8) 250)));
        EXPECT_EQ ((int) (read.*(c.member)), c.expected) << c.field;
    }
}

TEST (QBSoundSettings, NonFiniteNumbersReadAsDefaults)
{
    QBSoundSettings read;
    ASSERT_TRUE (read.fromBase64 (withField (distinctSettings(), 10, std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (read.start, 0.0f);

    // The first read left 2.0 in speedFactor, so 1.0 shows that the infinity was replaced and not
    // merely skipped.
    ASSERT_TRUE (read.fromBase64 (withField (distinctSettings(), 78, std::numeric_limits<double>::infinity())));
    EXPECT_EQ (read.speedFactor, 1.0);
}
