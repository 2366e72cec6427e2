#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/**
    A sample re-encoded as FLAC, read as a stream: the whole source is encoded into a temporary
    file of its own (compression level 5; 16 bits for sources of up to 20 bits, 24 above, float
    included), which the stream reads and deletes when it is destroyed. Made and read by one
    thread (the pack export's pool thread); one exists at a time, so at most one temporary FLAC
    file does.
*/
class QBFlacConverterStream : public juce::InputStream
{
public:
    /** Encodes the reader's audio; null when there is no reader or encoding fails (then no
        temporary file is left). */
    static std::unique_ptr<QBFlacConverterStream> convert (std::unique_ptr<juce::AudioFormatReader> reader);

    /** The FLAC depth nearest to the source's: 16 or 24, 16 on a tie. */
    static int chooseBitDepth (unsigned int sourceBitsPerSample);

    ~QBFlacConverterStream() override;

    juce::int64 getTotalLength() override               { return flacStream->getTotalLength(); }
    bool isExhausted() override                         { return flacStream->isExhausted(); }
    int read (void* destination, int maxBytes) override { return flacStream->read (destination, maxBytes); }
    juce::int64 getPosition() override                  { return flacStream->getPosition(); }
    bool setPosition (juce::int64 position) override    { return flacStream->setPosition (position); }

    const juce::File& getTemporaryFile() const noexcept { return tempFile; }

private:
    QBFlacConverterStream (juce::File file, std::unique_ptr<juce::FileInputStream> stream);

    juce::File tempFile;
    std::unique_ptr<juce::FileInputStream> flacStream;

    JUCE_DECLARE_NON_COPYABLE (QBFlacConverterStream)
};
