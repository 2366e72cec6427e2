#pragma once

#include "engine/sampler/streaming/QBSoundResource.h"
#include "engine/sampler/streaming/StreamWrapper.h"

/**
    A plain sample file as a resource. Owns two handles on the file, opened at construction: one
    shared by the four worker readers, one for the shared reader. Threads and locks: see
    QBSoundResource and StreamSlot.
*/
class FileSoundResource : public QBSoundResource
{
public:
    explicit FileSoundResource (const QBSampleLocation& location);

    std::unique_ptr<juce::InputStream> openStream (const QBSampleLocation& location, int index) override;
    std::unique_ptr<juce::InputStream> openSharedStream (const QBSampleLocation& location) override;

private:
    const QBSampleLocation location;
    StreamSlot workerSlot;
    StreamSlot sharedSlot;

    JUCE_DECLARE_NON_COPYABLE (FileSoundResource)
};
