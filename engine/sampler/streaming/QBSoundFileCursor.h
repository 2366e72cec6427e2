#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class QBSoundFileHandle;
struct QBSoundFile;

/**
    One read head's window onto a shared sound file: a copy of the 512-frame block the head is
    reading, so that the many short reads a resampler makes inside one block take the caches'
    locks and lookups once per block instead of once per read. A read through it gives what
    QBSoundFile::read gives, frame for frame (silence for a request not wholly inside the file,
    reversed frames when counted from the end), and a block that neither cache holds is read
    from the file whole. The cache that gave the last block is asked first for the next.
    Read-ahead is scheduled as QBSoundFile::read schedules it, when the request's block differs
    from the one of the last scheduling, but against the cursor's own mark rather than the
    shared user's: the voices playing one sound read at different places, and a mark they all
    overwrote would queue read-ahead at almost every read.

    Threads: owned by a voice back-end and used only on the thread that renders it (the audio
    thread). Allocates only when it is made.
*/
class QBSoundFileCursor
{
public:
    QBSoundFileCursor();

    /** Forgets the block it holds and its read-ahead mark; a new note starts with this. */
    void reset() noexcept;

    /** See QBSoundFile::read. */
    void read (QBSoundFileHandle& handle, juce::AudioBuffer<float>& destination, int numFrames,
               juce::uint64 position, bool forward);

private:
    void stage (QBSoundFileHandle& handle, juce::int64 index);

    juce::AudioBuffer<float> block;             // both channels; a mono file fills both
    const QBSoundFile* blockFile = nullptr;
    juce::int64 blockIndex = -1;
    int blockFrames = 0;                        // frames of the block inside the file
    juce::int64 lastReadAheadBlock = -1;

    // Where the last block came from: a head streaming through the file meets read-ahead
    // blocks one after another, so the read cache is asked first until a block comes from
    // the preload store again (a note's start, a loop's start).
    bool lastFromReadCache = false;

    JUCE_DECLARE_NON_COPYABLE (QBSoundFileCursor)
};
