#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace qbr
{

/**
    Collects the entries of a zip archive and writes them in one go, stored uncompressed, in a
    zip64 archive with "/" in entry names.

    Owns the queued items; their sources are opened only inside `writeTo`, on the calling
    thread (a pool thread for pack and group exports and sample archiving). One thread at a
    time uses a writer.
*/
class ZipWriter
{
public:
    using Source = std::function<std::unique_ptr<juce::InputStream>()>;

    struct Item
    {
        Source source;
        juce::int32 compressionLevel = 0;   // always 0: entries are stored
        juce::String name;                  // "\\" already turned into "/"
        juce::int64 time = 0;               // milliseconds since 1970 UTC
    };

    ZipWriter();
    ~ZipWriter();

    /** Queues a file; it is opened when the archive is written. The level is not used. */
    void addFile (const juce::File& file, int compressionLevel, const juce::String& storedName);

    /** Queues an entry whose bytes come from the stream the source returns. The level is not used. */
    void addEntry (Source source, int compressionLevel, const juce::String& storedName, juce::int64 timeMillis);

    /** Writes the archive from offset 0 of the stream; a file stream is cut at the archive's
        end. False with nothing written when no item is queued. A failing source stops the
        writing and keeps the items; otherwise the writer is empty afterwards. */
    bool writeTo (juce::OutputStream& out,
                  double* progress = nullptr,
                  juce::Range<double> progressRange = { 0.0, 1.0 });

    /** As above, into a temporary file beside the target that then replaces the target, so a
        failed write leaves the target as it was and no old bytes survive a successful one. */
    bool writeTo (const juce::File& target,
                  double* progress = nullptr,
                  juce::Range<double> progressRange = { 0.0, 1.0 });

private:
    std::vector<Item> items;

    JUCE_DECLARE_NON_COPYABLE (ZipWriter)
};

} // namespace qbr
