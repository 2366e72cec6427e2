#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

/**
    One open file handle of a sound resource, shared by the readers that read through it. Owns
    the handle (none when the file did not open). Any thread reads through it (the audio
    thread, the preload thread, the read-cache workers, the thread that opens a sample);
    `lock` guards the handle's position, so every read holds it, and it is never held while
    another lock is taken.
*/
struct StreamSlot
{
    explicit StreamSlot (const juce::File& file);

    bool isOpen() const noexcept            { return stream != nullptr; }
    juce::int64 getTotalLength() const;

    std::mutex lock;
    std::unique_ptr<juce::FileInputStream> stream;

    JUCE_DECLARE_NON_COPYABLE (StreamSlot)
};

/**
    A window [start, start + length) of a stream slot's file, seen as a stream of its own. Owned
    by the reader made over it; the slot belongs to the resource, which outlives every reader.
    Reads lock the slot, position its handle and never go outside the window; no allocation. A
    read that finds no bytes before the window's end exhausts the stream.
*/
class StreamWrapper : public juce::InputStream
{
public:
    StreamWrapper (StreamSlot& slot, juce::int64 start, juce::int64 length);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;

    /** Accepts any position; a read outside the window returns 0. */
    bool setPosition (juce::int64 newPosition) override;

private:
    StreamSlot& slot;
    const juce::int64 start;
    const juce::int64 length;
    juce::int64 position;   // absolute, in the slot's file

    JUCE_DECLARE_NON_COPYABLE (StreamWrapper)
};
