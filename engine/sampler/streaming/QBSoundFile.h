#pragma once

#include "engine/sampler/streaming/QBSoundResource.h"
#include "engine/sampler/streaming/ReentrantReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QBSoundFilePool;
struct QBSoundFileUser;

/**
    The preloaded blocks of one sound file, filled by the preload thread and read by the audio
    thread. `lock` guards `blocks`; neither side holds it while reading the disk.
*/
struct QBPreloadStore
{
    std::map<juce::int64, juce::AudioBuffer<float>> blocks;
    std::mutex lock;
};

/**
    One open sample file, shared by every sound that plays it. Owns its readers (one per
    read-cache worker and the shared reader that the preload thread and the audio thread use)
    and its preload store, and shares the resource their streams read through. Lives as long as
    a user, a queued preload request or a queued read-ahead holds it. Built by the pool on the
    threads that edit sound lists; afterwards only read from. The readers' locks are their own
    (see ReentrantReader and StreamSlot).
*/
struct QBSoundFile
{
    // All streaming works in blocks of 512 frames: block index = frame index >> 9.
    static constexpr int blockShift = 9;
    static constexpr int framesPerBlock = 1 << blockShift;

    /** Reads frames 0 to n - 1 of every channel of `destination` on the audio thread. `position`
        counts frames from the start of the file when `forward`, from its end otherwise; a
        request not wholly inside the file is silent. Asks the preload store and the read cache in
        turn while either has the next frame, reads the rest from the file, and schedules
        read-ahead when the request's block changes.
        Allocates nothing; waits only on locks that the disk-reading threads hold briefly. */
    static void read (QBSoundFilePool& pool, QBSoundFileUser& user, juce::AudioBuffer<float>& destination,
                      int numFrames, juce::uint64 position, bool forward);

    /** The file frame where a request of n frames at `position` starts (counted from the start
        of the file when `forward`, from its end otherwise), or -1 when the request is not wholly
        inside a file of `length` frames. */
    static juce::int64 firstFileFrame (juce::uint64 position, int numFrames, juce::int64 length, bool forward) noexcept;

    /** Fills frames 0 to n - 1 of `destination` with file frames s onward, in file order: from
        the preload store and the read cache while either has the next frame (the read cache
        asked first when `readCacheFirst`), the rest from the file. Returns how many frames the
        read cache gave. Audio thread; the frames must lie inside the file. */
    static int fill (QBSoundFilePool& pool, QBSoundFileUser& user, juce::AudioBuffer<float>& destination,
                     int numFrames, juce::int64 fileFrame, bool readCacheFirst = false);

    /** Schedules read-ahead after a read at `position` that ended at file frame `endFrame`,
        unless `lastReadAheadBlock` (the block of the read that last scheduled it, -1 for none)
        is the block of `position`; then records that block there. Audio thread. */
    static void scheduleReadAhead (QBSoundFilePool& pool, QBSoundFileUser& user, juce::int64& lastReadAheadBlock,
                                   juce::uint64 position, juce::int64 endFrame, bool forward);

    /** The file length N of the read path, in frames. */
    juce::int64 getLengthInFrames() const noexcept      { return sharedReader->lengthInSamples; }
    int getNumChannels() const noexcept                 { return (int) sharedReader->numChannels; }
    double getSampleRate() const noexcept               { return sharedReader->sampleRate; }

    // Declared first so that the readers, whose streams read through it, go before it.
    std::shared_ptr<QBSoundResource> resource;
    juce::int64 fileId = 0;
    std::array<std::unique_ptr<juce::AudioFormatReader>, QBSoundResource::numWorkerStreams> workerReaders;
    std::unique_ptr<ReentrantReader> sharedReader;
    QBPreloadStore preloadStore;

    // Set by the pool when the file's last user goes: the read cache then drops the blocks
    // that queued read-ahead still loads for it.
    std::atomic<bool> released { false };

    // Reads that the audio thread had to make from the disk itself, because neither cache held
    // the frames.
    std::atomic<juce::uint32> numDirectReads { 0 };
};

/**
    One sound's registration with a shared QBSoundFile. Owned by the pool. The preload list is
    written by the thread that edits the sound list; `lastReadAheadBlock` only by the audio
    thread, in QBSoundFile::read.
*/
struct QBSoundFileUser
{
    std::shared_ptr<QBSoundFile> file;
    std::vector<juce::int64> preloadBlocks;     // duplicates allowed
    juce::int64 lastReadAheadBlock = -1;
};
