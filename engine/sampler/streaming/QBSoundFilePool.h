#pragma once

#include "engine/sampler/streaming/QBSampleLocation.h"
#include "engine/sampler/streaming/QBSoundFile.h"
#include "engine/sampler/streaming/QBSoundFileHandle.h"
#include "engine/sampler/streaming/QBSoundResource.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <map>
#include <memory>

class QBPreloadCache;
class QBReadCache;

/**
    Opens every sample file once per instance and shares it between the sounds that use it:
    owns the users of each file, the resources that supply the bytes, and one waveform
    thumbnail stream per layer. Issues and takes back the handles through which voices read.

    Threads: every operation runs on the threads that edit sound lists (the sound list under
    its own lock, the settings panel on the message thread), never two at once and never on
    the audio thread, so the maps and thumbnail slots have no lock of their own. The audio
    thread only reads through handles (QBSoundFile::read), and a handle is released only after
    no voice reads through it any more.
*/
class QBSoundFilePool
{
public:
    static constexpr int numThumbnailSlots = 4;

    QBSoundFilePool (juce::AudioFormatManager& formatManager, QBPreloadCache& preloadCache, QBReadCache& readCache);
    ~QBSoundFilePool();

    /** A handle on the sample for a sound of layer `layerIndex` (0 to 3), or none when the
        sample cannot be opened or read: missing, unreadable, damaged, truncated or empty. */
    std::unique_ptr<QBSoundFileHandle> getOrCreate (const QBSampleLocation& location, int layerIndex);

    /** Gives the handle back; the file's queued work goes with its last user. */
    void release (std::unique_ptr<QBSoundFileHandle> handle);

    /** Sends the union of all users' preload blocks of the file to the preload cache. */
    void requestPreload (const std::shared_ptr<QBSoundFile>& file, juce::int64 fileId);
    void requestAllPreloads();

    /** Drops every resource that no open file uses any more. */
    void purgeUnusedResources();

    /** A reader for waveform thumbnails that keeps no file open between reads beyond one per
        layer, or none. */
    std::unique_ptr<juce::AudioFormatReader> createThumbnailReader (const QBSampleLocation& location, int layerIndex);

    /** Teardown: thumbnail streams, users, then resources. */
    void clear();

    int getNumUsers (juce::int64 fileId) const      { return (int) users.count (fileId); }
    int getNumResources() const noexcept            { return (int) resources.size(); }

    QBPreloadCache& getPreloadCache() noexcept      { return preloadCache; }
    QBReadCache& getReadCache() noexcept            { return readCache; }

    /** A thumbnail stream kept open for one layer's thumbnails. */
    struct ThumbnailSlot
    {
        juce::int64 fileId = 0;
        std::unique_ptr<juce::InputStream> stream;
        bool engaged = false;
    };

private:
    std::shared_ptr<QBSoundFile> open (const QBSampleLocation& location, juce::int64 resourceKey, juce::int64 fileId);

    juce::AudioFormatManager& formatManager;
    QBPreloadCache& preloadCache;
    QBReadCache& readCache;

    std::map<juce::int64, std::shared_ptr<QBSoundResource>> resources;     // by resource key
    std::multimap<juce::int64, std::unique_ptr<QBSoundFileUser>> users;    // by file id, oldest first
    std::array<ThumbnailSlot, numThumbnailSlots> thumbnailSlots;

    JUCE_DECLARE_NON_COPYABLE (QBSoundFilePool)
};

/** A reader over the stream that passes every sanity check a sample must pass before a voice
    may read it, or none. Formats are tried in registration order from the stream's position;
    MP3 only for a stream that starts like an MP3 file. */
std::unique_ptr<juce::AudioFormatReader> createSampleReader (juce::AudioFormatManager& formatManager,
                                                             std::unique_ptr<juce::InputStream> stream);
