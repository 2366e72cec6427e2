#pragma once

#include "engine/sampler/streaming/QBSampleLocation.h"

#include <juce_core/juce_core.h>

#include <memory>

/**
    Supplies the bytes of sample files to the readers of a QBSoundFile: a plain file is its own
    resource, a pack's sample archive is one resource for all its samples. Held under shared
    ownership by the pool's resource map and by every QBSoundFile made from it; made and dropped
    by the pool on the threads that edit sound lists, never on the audio thread. The streams it
    hands out read through its open file handles from any thread (see StreamSlot).
*/
class QBSoundResource
{
public:
    static constexpr int numWorkerStreams = 4;

    virtual ~QBSoundResource() = default;

    /** The stream for worker reader `index` (0 to 3) of the sample, or none. */
    virtual std::unique_ptr<juce::InputStream> openStream (const QBSampleLocation& location, int index) = 0;

    /** The stream for the sample's shared reader, or none. */
    virtual std::unique_ptr<juce::InputStream> openSharedStream (const QBSampleLocation& location) = 0;

    /** An archive resource for an archived sample, a file resource otherwise. */
    static std::shared_ptr<QBSoundResource> create (const QBSampleLocation& location);
};

/** A stream of the sample's bytes on a file handle of its own, for thumbnails and the sound
    library; none when the file, the archive or the entry cannot be opened, or the entry is not
    stored uncompressed. Entry names are matched without regard to letter case. */
std::unique_ptr<juce::InputStream> openSampleStream (const QBSampleLocation& location);
