#pragma once

// Small FLAC, Ogg Vorbis and MP3 files, whole and with a header that promises ten times the
// frames they hold. FLAC and Ogg Vorbis are written by the framework; the framework cannot
// write MP3, so that one is a committed fixture (tests/fixtures/sine-440.mp3: half a second
// of a 440 Hz sine, mono, 64 kbit/s, encoded by LAME 3.100 with its Info header).

#include "engine/sampler/streaming/StreamingTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace streamingtest
{

enum class Compressed { flac, ogg, mp3 };

inline const char* extensionOf (Compressed format)
{
    switch (format)
    {
        case Compressed::flac:  return ".flac";
        case Compressed::ogg:   return ".ogg";
        case Compressed::mp3:   return ".mp3";
    }

    return "";
}

inline void PrintTo (Compressed format, std::ostream* os)     { *os << extensionOf (format); }

inline juce::File testFixture (const char* name)
{
    return juce::File (BRINDLEX_TEST_FIXTURES).getChildFile (name);
}

/** A whole file of the format: a second of stereo frames of the test values, or the MP3
    fixture. Long enough for Ogg Vorbis to take several pages: the length of a file of one page
    is measured from that page alone. */
inline juce::MemoryBlock compressedFileBytes (Compressed format)
{
    constexpr int numFrames = 44100;

    switch (format)
    {
        case Compressed::flac:  return sampleFileBytes (Format::flac, numFrames, 2);
        case Compressed::ogg:   return sampleFileBytes (Format::ogg, numFrames, 2);
        case Compressed::mp3:   break;
    }

    juce::MemoryBlock bytes;
    EXPECT_TRUE (testFixture ("sine-440.mp3").loadFileAsData (bytes));
    return bytes;
}

namespace detail
{
    /** Where `text` first (or last) occurs in the bytes, or -1. */
    inline int find (const juce::MemoryBlock& bytes, const char* text, bool last)
    {
        const auto length = (int) std::strlen (text);
        const auto* data = static_cast<const char*> (bytes.getData());
        auto found = -1;

        for (int i = 0; i + length <= (int) bytes.getSize(); ++i)
        {
            if (std::memcmp (data + i, text, (size_t) length) == 0)
            {
                found = i;

                if (! last)
                    break;
            }
        }

        return found;
    }

    /** The CRC of an Ogg page: polynomial 0x04c11db7, no reflection, computed with the page's
        own CRC field set to zero. */
    inline juce::uint32 oggPageCrc (const juce::uint8* page, size_t size)
    {
        juce::uint32 crc = 0;

        for (size_t i = 0; i < size; ++i)
        {
            crc ^= (juce::uint32) page[i] << 24;

            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        }

        return crc;
    }

    /** FLAC: the 36-bit total of STREAMINFO, from the low half of byte 21 to byte 25. */
    inline void multiplyFlacLength (juce::uint8* b, juce::uint64 factor)
    {
        auto total = ((juce::uint64) (b[21] & 0x0f) << 32) | ((juce::uint64) b[22] << 24)
                   | ((juce::uint64) b[23] << 16) | ((juce::uint64) b[24] << 8) | b[25];
        total *= factor;
        b[21] = (juce::uint8) ((b[21] & 0xf0) | ((total >> 32) & 0x0f));

        for (int i = 0; i < 4; ++i)
            b[25 - i] = (juce::uint8) (total >> (8 * i));
    }

    /** Ogg Vorbis: the granule position of the last page, which the length is read from; the
        page's CRC is made right again, so that the page is not skipped as damaged. */
    inline void multiplyOggLength (juce::MemoryBlock& bytes, juce::uint64 factor)
    {
        const auto page = find (bytes, "OggS", true);
        ASSERT_GE (page, 0);

        auto* b = static_cast<juce::uint8*> (bytes.getData()) + page;
        juce::uint64 granule = 0;

        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | b[6 + i];

        granule *= factor;

        for (int i = 0; i < 8; ++i)
            b[6 + i] = (juce::uint8) (granule >> (8 * i));

        std::memset (b + 22, 0, 4);
        const auto crc = oggPageCrc (b, bytes.getSize() - (size_t) page);

        for (int i = 0; i < 4; ++i)
            b[22 + i] = (juce::uint8) (crc >> (8 * i));
    }

    /** MP3: the frame count of the Info header, big-endian after the name and the flags. */
    inline void multiplyMp3Length (juce::MemoryBlock& bytes, juce::uint32 factor)
    {
        const auto tag = find (bytes, "Info", false);
        ASSERT_GE (tag, 0);

        auto* count = static_cast<char*> (bytes.getData()) + tag + 8;
        const auto frames = juce::ByteOrder::bigEndianInt (count) * factor;

        for (int i = 0; i < 4; ++i)
            count[3 - i] = (char) (frames >> (8 * i));
    }
}

/** The same file with a header that promises ten times the frames it holds. */
inline juce::MemoryBlock withTenfoldLength (Compressed format, juce::MemoryBlock bytes)
{
    switch (format)
    {
        case Compressed::flac:  detail::multiplyFlacLength (static_cast<juce::uint8*> (bytes.getData()), 10); break;
        case Compressed::ogg:   detail::multiplyOggLength (bytes, 10); break;
        case Compressed::mp3:   detail::multiplyMp3Length (bytes, 10); break;
    }

    return bytes;
}

} // namespace streamingtest
