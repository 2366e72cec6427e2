#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct QBSoundFile;
struct QBSoundFileUser;

/**
    Keeps the first and last blocks of every sound's region and loop in memory so that a note
    starts without touching the disk. Owns the queue of preload requests; the blocks themselves
    live in each QBSoundFile's preload store. Its reader thread runs from construction to
    destruction. `queueLock` guards the requests and is never held while the disk is read;
    requests come from the threads that edit sound lists, lookups (read) from the audio thread.
*/
class QBPreloadCache : private juce::Thread
{
public:
    QBPreloadCache();
    ~QBPreloadCache() override;

    /** Queues the blocks that the file's store shall hold, replacing a queued request for the
        same file in place. */
    void request (std::shared_ptr<QBSoundFile> file, std::vector<juce::int64> blocks);

    /** Drops every queued request for the file; the pool calls it when the file's last user
        goes. */
    void removeRequestsFor (const QBSoundFile& file);

    /** The blocks queued for the file, if a request for it waits. */
    std::optional<std::vector<juce::int64>> getQueuedBlocks (const QBSoundFile& file) const;

    /** Copies preloaded frames s to s + n - 1 into destination frames 0 onward, stopping at the
        first block the store does not hold; returns the frames copied. Audio thread; takes the
        store's lock, allocates nothing. */
    int read (QBSoundFileUser& user, juce::AudioBuffer<float>& destination, int numFrames, juce::int64 fileFrame);

    /** Wakes the reader thread to look at its requests. */
    void notifyRequests()       { notify(); }

    using juce::Thread::isThreadRunning;

private:
    struct Request
    {
        std::shared_ptr<QBSoundFile> file;
        std::vector<juce::int64> blocks;
    };

    void run() override;

    mutable std::mutex queueLock;
    std::deque<Request> requests;
    juce::uint32 lastRequestTime = 0;

    JUCE_DECLARE_NON_COPYABLE (QBPreloadCache)
};
