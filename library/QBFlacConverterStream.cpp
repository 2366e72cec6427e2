/*
 * Encodes a reader's whole audio into a temporary FLAC file, then serves that file as an input
 * stream. convert() reserves the file, encodes into it and reopens it for reading, and builds the
 * object only when all of that worked; a failure on the way deletes the file. From then on the
 * object owns the file, and its destructor removes it.
 */
#include "library/QBFlacConverterStream.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{
    constexpr int outputBufferSize = 16384;
    // Bounds the retries, so a temporary folder that cannot be written to ends in failure and not
    // in an endless loop.
    constexpr int maxNameAttempts = 100;

    /** A new, empty file of our own in the temporary folder: created exclusively, so nothing
        another user placed there (a file or a link) is ever written through. */
    juce::File createOwnTemporaryFile()
    {
        for (int attempt = 0; attempt < maxNameAttempts; ++attempt)
        {
            const auto file = juce::File::createTempFile (".flac");
            // createTempFile() only picks a name; the file is made here. If the name was taken in
            // between, open() fails and the loop picks another. Mode 0600 keeps the file to its
            // owner.
            const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW, 0600);

            if (fd >= 0)
            {
                ::close (fd);
                return file;
            }
        }

        return {};
    }

    constexpr int compressionLevelOption = 5;   // the encoder's level 5: its usual balance

    bool encode (juce::AudioFormatReader& reader, const juce::File& target)
    {
        // The stream appends to an existing file; this one is still empty, so the FLAC data starts
        // at its beginning.
        auto out = target.createOutputStream (outputBufferSize);

        if (out == nullptr)
            return false;

        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (out.get(), reader.sampleRate,
                                                                               reader.numChannels,
                                                                               QBFlacConverterStream::chooseBitDepth (reader.bitsPerSample),
                                                                               {}, compressionLevelOption));
        // Without a writer nobody has taken the stream over, so `out` still closes it.
        if (writer == nullptr)
            return false;

        out.release();  // the writer owns the stream now

        // Destroying the writer finishes the FLAC stream and closes the file.
        return writer->writeFromAudioReader (reader, 0, reader.lengthInSamples);
    }
}

std::unique_ptr<QBFlacConverterStream> QBFlacConverterStream::convert (std::unique_ptr<juce::AudioFormatReader> reader)
{
    if (reader == nullptr || reader->numChannels == 0 || reader->sampleRate <= 0)
        return {};

    const auto file = createOwnTemporaryFile();

    if (file == juce::File())
        return {};

    if (! encode (*reader, file))
    {
        file.deleteFile();
        return {};
    }

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
    {
        file.deleteFile();
        return {};
    }

    return std::unique_ptr<QBFlacConverterStream> (new QBFlacConverterStream (file, std::move (stream)));
}

int QBFlacConverterStream::chooseBitDepth (unsigned int sourceBitsPerSample)
{
    const auto bits = (int) sourceBitsPerSample;
    // 20 bits is 4 away from both and stays at 16, since only a strictly smaller distance picks
    // 24; 32 bits is 8 from 24 and 16 from 16, so it gives 24.
    return std::abs (bits - 24) < std::abs (bits - 16) ? 24 : 16;
}

QBFlacConverterStream::QBFlacConverterStream (juce::File file, std::unique_ptr<juce::FileInputStream> stream)
    : tempFile (std::move (file)), flacStream (std::move (stream))
{
}

QBFlacConverterStream::~QBFlacConverterStream()
{
    // Closed first, so the file is no longer open when it is deleted.
    flacStream.reset();
    tempFile.deleteFile();
}
