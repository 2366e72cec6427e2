#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qbr
{

/**
    Adds every event of `source` to `destination`, at its own sample position, whatever that is.

    `juce::MidiBuffer::addEvents` with the lowest start position and a length of -1 ("all")
    computes the start plus the length, which overflows an int. Adding event by event asks
    nothing of the positions, and allocates only where the destination has to grow, as
    `addEvents` does.
*/
inline void appendMidiEvents (juce::MidiBuffer& destination, const juce::MidiBuffer& source)
{
    for (const auto metadata : source)
        destination.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
}

} // namespace qbr
