// Damaged sample files through the pool: every prefix of a small file and every bit of its
// header flipped. Whatever the bytes, opening gives a handle or none, and reading through a
// handle stays inside the file and ends.

#include "engine/sampler/streaming/StreamingTestSupport.h"

#include <cmath>

using namespace streamingtest;

namespace
{
constexpr int numFrames = 300;
constexpr int numChannels = 2;
constexpr int bytesPerFrame = numChannels * 2;
// fLaC, the STREAMINFO block and the start of the first frame.
constexpr size_t flacHeaderBytes = 64;

class SampleFileFuzz : public ::testing::TestWithParam<Format>
{
protected:
    /** Opens the bytes as a sample, reads all of it both ways and past its end, and gives
        the handle back. Returns whether a handle was given. */
    bool openAndReadAll (const juce::MemoryBlock& bytes, const juce::String& variant)
    {
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto location = QBSampleLocation::fromFile (file);
        auto handle = f.pool.getOrCreate (location, 0);
        f.pool.purgeUnusedResources();

        if (handle == nullptr)
            return false;

        const auto length = handle->getLengthInFrames();
        EXPECT_GT (length, 0) << variant;

        if (isUncompressed())
        {
            const auto& reader = handle->getReader();
            const auto frameBytes = (juce::int64) reader.numChannels * (juce::int64) reader.bitsPerSample / 8;
            EXPECT_LE (length * frameBytes, (juce::int64) bytes.getSize()) << variant;
        }
        else
        {
            // A header may promise fewer frames than were written, never more.
            EXPECT_LE (length, numFrames) << variant;
        }

        constexpr int chunk = 256;
        juce::AudioBuffer<float> destination (2, chunk);

        for (const auto forward : { true, false })
        {
            for (juce::int64 p = 0; p < length; p += chunk)
            {
                const auto n = (int) std::min<juce::int64> (chunk, length - p);
                handle->read (destination, n, (juce::uint64) p, forward);
            }
        }

        // Past the end, whatever the header said, is silence.
        destination.clear();
        juce::FloatVectorOperations::fill (destination.getWritePointer (0), 1.0f, chunk);
        handle->read (destination, chunk, (juce::uint64) length, true);
        EXPECT_EQ (destination.getMagnitude (0, chunk), 0.0f) << variant;

        f.pool.release (std::move (handle));
        return true;
    }

    bool isUncompressed() const     { return GetParam() != Format::flac; }

    ScratchFolder scratch;
    PoolFixture f;
    juce::File file = scratch / (juce::String ("fuzz") + extensionOf (GetParam()));
};
} // namespace

TEST_P (SampleFileFuzz, EveryPrefixOpensSafelyAndNoneOpens)
{
    const auto whole = sampleFileBytes (GetParam(), numFrames, numChannels);
    ASSERT_TRUE (openAndReadAll (whole, "whole file"));

    for (size_t size = 0; size < whole.getSize(); ++size)
    {
        const juce::MemoryBlock prefix (whole.getData(), size);
        const auto opened = openAndReadAll (prefix, "prefix " + juce::String ((juce::int64) size));

        // The audio data comes last: any cut leaves the header promising frames that are gone.
        EXPECT_FALSE (opened) << "prefix of " << size << " bytes";
    }
}

TEST_P (SampleFileFuzz, EveryFlippedHeaderBitOpensSafely)
{
    const auto whole = sampleFileBytes (GetParam(), numFrames, numChannels);
    const auto headerBytes = isUncompressed() ? whole.getSize() - (size_t) (numFrames * bytesPerFrame)
                                              : std::min (flacHeaderBytes, whole.getSize());
    int opened = 0;

    for (size_t byte = 0; byte < headerBytes; ++byte)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            auto damaged = whole;
            damaged[byte] = (char) (damaged[byte] ^ (1 << bit));

            if (openAndReadAll (damaged, "byte " + juce::String ((juce::int64) byte) + " bit " + juce::String (bit)))
                ++opened;
        }
    }

    // Flips in unused or padding bytes leave a readable file.
    EXPECT_GT (opened, 0);
}

INSTANTIATE_TEST_SUITE_P (Formats, SampleFileFuzz, ::testing::Values (Format::wav, Format::aiff, Format::flac),
                          [] (const auto& info) { return juce::String (extensionOf (info.param)).substring (1).toStdString(); });
