// Compressed sample files must hold the frames their header promises, as PCM files must: a
// header that promises more is refused when the file is opened, however the file is reached.

#include "engine/sampler/streaming/CompressedTestFiles.h"
#include "engine/sampler/streaming/PromisedLengthCheck.h"

using namespace streamingtest;

namespace
{
class PromisedLengthCheck : public ::testing::TestWithParam<Compressed>
{
protected:
    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = scratch / (name + extensionOf (GetParam()));
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    ScratchFolder scratch;
    PoolFixture f;
    const juce::MemoryBlock whole = compressedFileBytes (GetParam());
};
} // namespace

TEST_P (PromisedLengthCheck, AWholeFileOpensAndPlaysToItsLastFrame)
{
    auto handle = f.pool.getOrCreate (QBSampleLocation::fromFile (write ("whole", whole)), 0);
    ASSERT_NE (handle, nullptr);

    const auto length = handle->getLengthInFrames();
    ASSERT_GT (length, 1024);

    // Sound early on and near the end (an MP3 starts and ends with its encoder's silence).
    juce::AudioBuffer<float> destination (2, 512);

    for (const auto position : { length / 4, length - 2048 })
    {
        destination.clear();
        handle->read (destination, 512, (juce::uint64) position, true);
        EXPECT_GT (destination.getMagnitude (0, 0, 512), 0.001f) << "at frame " << position;
    }

    f.pool.release (std::move (handle));
}

TEST_P (PromisedLengthCheck, AHeaderPromisingTenTimesTheFramesIsRefused)
{
    const auto tenfold = write ("tenfold", withTenfoldLength (GetParam(), whole));
    const auto location = QBSampleLocation::fromFile (tenfold);

    // The framework's reader believes the header.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> believer (formats.createReaderFor (tenfold));
    ASSERT_NE (believer, nullptr);

    const std::unique_ptr<juce::AudioFormatReader> originalReader (formats.createReaderFor (write ("original", whole)));
    ASSERT_NE (originalReader, nullptr);
    EXPECT_GE (believer->lengthInSamples, 9 * originalReader->lengthInSamples);

    EXPECT_EQ (f.pool.getOrCreate (location, 0), nullptr);
    EXPECT_EQ (f.pool.getNumUsers (location.getFileId()), 0);
    EXPECT_EQ (f.pool.createThumbnailReader (location, 0), nullptr);
}

TEST_P (PromisedLengthCheck, PutsTheStreamBackWhereItWas)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    auto* stream = new juce::MemoryInputStream (whole, false);
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::unique_ptr<juce::InputStream> (stream)));
    ASSERT_NE (reader, nullptr);

    const auto position = stream->getPosition();
    EXPECT_TRUE (holdsPromisedLength (*reader, *stream));
    EXPECT_EQ (stream->getPosition(), position);

    // The reader reads on as if nothing had happened.
    juce::AudioBuffer<float> destination (2, 512);
    ASSERT_TRUE (reader->read (&destination, 0, 512, reader->lengthInSamples / 4, true, true));
    EXPECT_GT (destination.getMagnitude (0, 0, 512), 0.001f);
}

INSTANTIATE_TEST_SUITE_P (Formats, PromisedLengthCheck, ::testing::Values (Compressed::flac, Compressed::ogg, Compressed::mp3),
                          [] (const auto& info) { return juce::String (extensionOf (info.param)).substring (1).toStdString(); });
