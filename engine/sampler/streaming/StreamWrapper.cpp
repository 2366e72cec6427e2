/*
 * Lets several readers share one open file by giving each its own window and position. Every read
 * locks the slot and seeks the shared handle afresh, so it does not matter where another wrapper
 * left it.
 */
#include "engine/sampler/streaming/StreamWrapper.h"

#include <algorithm>

StreamSlot::StreamSlot (const juce::File& file)
{
    // A folder opens on Linux but reads nothing.
    if (! file.existsAsFile())
        return;

    auto opened = std::make_unique<juce::FileInputStream> (file);

    if (opened->openedOk())
        stream = std::move (opened);
}

juce::int64 StreamSlot::getTotalLength() const
{
    return stream != nullptr ? stream->getTotalLength() : 0;
}

//==============================================================================
StreamWrapper::StreamWrapper (StreamSlot& slotToUse, juce::int64 windowStart, juce::int64 windowLength)
    : slot (slotToUse),
      start (windowStart),
      length (std::max<juce::int64> (0, windowLength)),
      position (windowStart)
{
}

juce::int64 StreamWrapper::getTotalLength()
{
    return length;
}

bool StreamWrapper::isExhausted()
{
    // The position is the wrapper's own and is used here without the slot's lock, so one wrapper
    // must not be used by two threads at once.
    return position >= start + length;
}

int StreamWrapper::read (void* destBuffer, int maxBytesToRead)
{
    const std::lock_guard<std::mutex> guard (slot.lock);

    const auto end = start + length;

    if (slot.stream == nullptr || maxBytesToRead <= 0 || position < start || position >= end)
        return 0;

    // With start 100, length 50 and position 140, a request for 64 bytes is cut to 10. The result
    // fits an int because it cannot exceed maxBytesToRead.
    const auto wanted = (int) std::min<juce::int64> (maxBytesToRead, end - position);

    if (! slot.stream->setPosition (position))
        return 0;

    const auto got = slot.stream->read (destBuffer, wanted);

    if (got <= 0)
    {
        // The file ended early or failed: the rest of the window is gone, and a reader that
        // loops until the stream is exhausted must stop.
        position = end;
        return 0;
    }

    position += got;
    return got;
}

juce::int64 StreamWrapper::getPosition()
{
    return position - start;
}

bool StreamWrapper::setPosition (juce::int64 newPosition)
{
    // Callers count from the window's start: with start 100, position 10 is stored as 110.
    position = newPosition + start;
    return true;
}
