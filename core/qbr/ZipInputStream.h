#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qbr
{

/**
    The uncompressed bytes of one zip entry, read forwards only.

    Owns its own cursor into the archive but reads through the source stream of the
    `ZipReader` that made it, so it must be destroyed before that reader, and the two must
    not be used from different threads at the same time.
*/
struct ZipInputStream : public juce::InputStream
{
    /** The entry's decoder: defined next to the reader, which is the only one to make it. */
    struct Iterator;

    ZipInputStream (std::unique_ptr<Iterator> iteratorToUse, juce::int64 uncompressedSize);
    ~ZipInputStream() override;

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;

    /** The entry cannot seek: only the current position is accepted. */
    bool setPosition (juce::int64 newPosition) override;

private:
    friend class ZipReader;

    /** Extraction asks this after copying: every byte arrived and the checksum matched. */
    bool finishedIntact();

    std::unique_ptr<Iterator> iterator;
    juce::int64 totalLength = 0;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (ZipInputStream)
};

} // namespace qbr
