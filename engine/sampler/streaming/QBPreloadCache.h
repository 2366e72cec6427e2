#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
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
    destruction and loads nothing until 100 ms have passed without a new request, so a burst of
    edits costs one load. `queueLock` guards the requests and the last request time and is never
    held while the disk is read; requests come from the threads that edit sound lists, lookups
    (read) from the audio thread.
*/
class QBPreloadCache : private juce::Thread
{
public:
    /** Milliseconds since system start, wrapping at 2^32. */
    using Clock = std::function<juce::uint32()>;

    static constexpr int debounceMs = 100;
    static constexpr int idleWaitMs = 50;

    /** Starts the reader thread at once, on the framework's millisecond counter. */
    QBPreloadCache();

    /** For tests: `clock` stands in for the millisecond counter, and without `startReader` the
        thread stays stopped so that the caller drives the reader with runOnce. */
    QBPreloadCache (Clock clock, bool startReader);

    ~QBPreloadCache() override;

    /** Queues the blocks that the file's store shall hold, replacing a queued request for the
        same file in place. */
    void request (std::shared_ptr<QBSoundFile> file, std::vector<juce::int64> blocks);

    /** Drops every queued request for the file; the pool calls it when the file's last user
        goes. */
    void removeRequestsFor (const QBSoundFile& file);

    /** The blocks queued for the file, if a request for it waits. */
    std::optional<std::vector<juce::int64>> getQueuedBlocks (const QBSoundFile& file) const;
    int getNumQueuedRequests() const;

    /** Copies preloaded frames s to s + n - 1 into destination frames 0 onward, stopping at the
        first block the store does not hold; returns the frames copied. Audio thread; takes the
        store's lock, allocates nothing. */
    int read (QBSoundFileUser& user, juce::AudioBuffer<float>& destination, int numFrames, juce::int64 fileFrame);

    /** The same, into destination frames d onward. */
    int read (QBSoundFileUser& user, juce::AudioBuffer<float>& destination, int destStart, int numFrames,
              juce::int64 fileFrame);

    /** One pass of the reader's loop: serves the oldest request once `debounceMs` have passed
        since the last new one. Returns how long to wait before the next pass, in milliseconds;
        0 means at once (a request was served, or the clock wrapped). */
    int runOnce();

    /** Rebuilds the file's store so that it holds exactly `blocks`: blocks it holds already are
        moved over, the others are read with the file's shared reader. The store stays empty
        while it is rebuilt. Preload thread. */
    static void serve (QBSoundFile& file, const std::vector<juce::int64>& blocks);

    /** Wakes the reader thread to look at its requests. */
    void notifyRequests()       { notify(); }

    using juce::Thread::getThreadName;
    using juce::Thread::isThreadRunning;

private:
    struct Request
    {
        std::shared_ptr<QBSoundFile> file;
        std::vector<juce::int64> blocks;
    };

    void run() override;

    const Clock clock;
    mutable std::mutex queueLock;
    std::deque<Request> requests;
    juce::uint32 lastRequestTime = 0;

    JUCE_DECLARE_NON_COPYABLE (QBPreloadCache)
};
