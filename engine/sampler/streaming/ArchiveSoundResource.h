#pragma once

#include "engine/sampler/streaming/QBSoundResource.h"
#include "engine/sampler/streaming/StreamWrapper.h"

#include <array>
#include <map>
#include <memory>

/**
    A pack's sample archive ("samples.qvsample") as the resource of all its samples, each read in
    place as a window onto the archive file. Owns five handles on the archive (one per worker
    reader index, one for all shared readers) and the index of its entries, read once at
    construction and never changed, so lookups need no lock. Threads and locks: see
    QBSoundResource and StreamSlot.
*/
class ArchiveSoundResource : public QBSoundResource
{
public:
    /** `archiveLocation` is the archive itself (see getResourceLocation). */
    explicit ArchiveSoundResource (const QBSampleLocation& archiveLocation);

    std::unique_ptr<juce::InputStream> openStream (const QBSampleLocation& location, int index) override;
    std::unique_ptr<juce::InputStream> openSharedStream (const QBSampleLocation& location) override;

    /** Entry data that can be played in place: stored uncompressed, sizes equal. */
    struct EntryRange
    {
        juce::String name;
        juce::int64 offset = 0;
        juce::int64 length = 0;
    };

private:
    void readDirectory();
    std::unique_ptr<juce::InputStream> openWindow (StreamSlot& slot, const QBSampleLocation& location) const;

    const QBSampleLocation location;
    std::array<std::unique_ptr<StreamSlot>, numWorkerStreams> workerSlots;
    StreamSlot sharedSlot;

    // Keyed by the 64-bit hash of the exact entry name; the first entry of a name wins.
    std::map<juce::int64, EntryRange> entries;

    JUCE_DECLARE_NON_COPYABLE (ArchiveSoundResource)
};
