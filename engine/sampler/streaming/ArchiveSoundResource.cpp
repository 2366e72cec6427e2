#include "engine/sampler/streaming/ArchiveSoundResource.h"

#include "core/qbr/ZipReader.h"

ArchiveSoundResource::ArchiveSoundResource (const QBSampleLocation& archiveLocation)
    : location (archiveLocation),
      workerSlots { std::make_unique<StreamSlot> (archiveLocation.file),
                    std::make_unique<StreamSlot> (archiveLocation.file),
                    std::make_unique<StreamSlot> (archiveLocation.file),
                    std::make_unique<StreamSlot> (archiveLocation.file) },
      sharedSlot (archiveLocation.file)
{
    readDirectory();
}

void ArchiveSoundResource::readDirectory()
{
    const std::lock_guard<std::mutex> guard (sharedSlot.lock);

    if (sharedSlot.stream == nullptr)
        return;

    // The reader borrows the shared handle; its directory is all we keep.
    const qbr::ZipReader reader (sharedSlot.stream.get(), false);

    for (int i = 0; i < reader.getNumEntries(); ++i)
    {
        EntryRange range;
        range.name = reader.getEntryName (i);

        // A compressed entry, or one whose sizes differ or whose header cannot be read, keeps
        // an empty range: no format reads it, so its sample cannot be opened.
        const auto [offset, length] = reader.getStoredEntryRange (i);

        if (length > 0)
        {
            range.offset = offset;
            range.length = length;
        }

        entries.try_emplace (range.name.hashCode64(), std::move (range));
    }
}

std::unique_ptr<juce::InputStream> ArchiveSoundResource::openWindow (StreamSlot& slot, const QBSampleLocation& sample) const
{
    const auto found = entries.find (sample.entryName.hashCode64());

    // The name must match exactly, letter case included.
    if (found == entries.end() || found->second.name != sample.entryName || ! slot.isOpen())
        return {};

    return std::make_unique<StreamWrapper> (slot, found->second.offset, found->second.length);
}

std::unique_ptr<juce::InputStream> ArchiveSoundResource::openStream (const QBSampleLocation& sample, int index)
{
    if (! juce::isPositiveAndBelow (index, numWorkerStreams))
        return {};

    return openWindow (*workerSlots[(size_t) index], sample);
}

std::unique_ptr<juce::InputStream> ArchiveSoundResource::openSharedStream (const QBSampleLocation& sample)
{
    return openWindow (sharedSlot, sample);
}
