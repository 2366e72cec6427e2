/*
 * Chooses from a sample's location whether its bytes come from a plain file or from an archive
 * entry, and opens either as a stream or as a shared resource.
 */
#include "engine/sampler/streaming/QBSoundResource.h"

#include "core/qbr/ZipReader.h"
#include "engine/sampler/streaming/ArchiveSoundResource.h"
#include "engine/sampler/streaming/FileSoundResource.h"

std::shared_ptr<QBSoundResource> QBSoundResource::create (const QBSampleLocation& location)
{
    if (location.isArchived())
        return std::make_shared<ArchiveSoundResource> (getResourceLocation (location));

    return std::make_shared<FileSoundResource> (location);
}

std::unique_ptr<juce::InputStream> openSampleStream (const QBSampleLocation& location)
{
    if (! location.file.existsAsFile())
        return {};

    if (! location.isArchived())
    {
        auto stream = std::make_unique<juce::FileInputStream> (location.file);
        return stream->openedOk() ? std::move (stream) : nullptr;
    }

    juce::int64 offset = 0, length = 0;

    {
        // The zip reader only looks the entry up; its offset and length are all that leaves this
        // block.
        const qbr::ZipReader reader (new juce::FileInputStream (location.file), true);
        const auto index = reader.findEntry (location.entryName);

        if (index < 0)
            return {};

        std::tie (offset, length) = reader.getStoredEntryRange (index);
    }

    if (length <= 0)
        return {};

    auto archive = std::make_unique<juce::FileInputStream> (location.file);

    if (! archive->openedOk())
        return {};

    // The window makes the entry look like a file: with offset 500 and length 200, position 0 is
    // byte 500 of the archive and the stream ends before byte 700. The final flag hands over
    // ownership of the archive stream.
    return std::make_unique<juce::SubregionStream> (archive.release(), offset, length, true);
}
