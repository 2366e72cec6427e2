/*
 * Wraps a whole file, from byte 0 to its total length, as a stream, or returns null when the slot
 * is not open.
 */
#include "engine/sampler/streaming/FileSoundResource.h"

// The slots are built from the member, so `location` must stay declared before them.
FileSoundResource::FileSoundResource (const QBSampleLocation& locationToUse)
    : location (locationToUse),
      workerSlot (location.file),
      sharedSlot (location.file)
{
}

// Any index is accepted, and all use the same slot.
std::unique_ptr<juce::InputStream> FileSoundResource::openStream (const QBSampleLocation&, int)
{
    if (! workerSlot.isOpen())
        return {};

    return std::make_unique<StreamWrapper> (workerSlot, 0, workerSlot.getTotalLength());
}

std::unique_ptr<juce::InputStream> FileSoundResource::openSharedStream (const QBSampleLocation&)
{
    if (! sharedSlot.isOpen())
        return {};

    return std::make_unique<StreamWrapper> (sharedSlot, 0, sharedSlot.getTotalLength());
}
