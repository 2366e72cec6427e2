/*
 * Checks that qbr::appendMidiEvents merges one MidiBuffer into another by position, and that it
 * does so without allocating when the destination has enough room.
 */
#include "core/qbr/MidiEvents.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
    struct Event
    {
        int position;
        int noteNumber;

        bool operator== (const Event&) const = default;
    };

    // Keeps the buffer's own order, so comparing the result also checks the order of events that
    // share a position. The note number tells them apart.
    std::vector<Event> eventsOf (const juce::MidiBuffer& buffer)
    {
        std::vector<Event> events;

        for (const auto metadata : buffer)
            events.push_back ({ metadata.samplePosition, metadata.getMessage().getNoteNumber() });

        return events;
    }
}

// Positions at both ends of the int range: the sanitizer build reports the overflow that
// copying with MidiBuffer::addEvents (lowest start, length -1) made at every block.
TEST (MidiEventsTest, EveryEventIsAddedAtItsOwnPositionAfterWhatTheDestinationHeld)
{
    juce::MidiBuffer source, destination;
    source.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), std::numeric_limits<int>::min());
    source.addEvent (juce::MidiMessage::noteOn (1, 61, 0.5f), -3);
    source.addEvent (juce::MidiMessage::noteOn (1, 62, 0.5f), 0);
    source.addEvent (juce::MidiMessage::noteOn (1, 63, 0.5f), 7);
    source.addEvent (juce::MidiMessage::noteOn (1, 64, 0.5f), std::numeric_limits<int>::max());
    // Shares position 7 with note 63 of the source. As the destination held it first, the expected
    // order is 50 and then 63.
    destination.addEvent (juce::MidiMessage::noteOff (1, 50), 7);

    qbr::appendMidiEvents (destination, source);

    const std::vector<Event> expected { { std::numeric_limits<int>::min(), 60 }, { -3, 61 }, { 0, 62 },
                                        { 7, 50 }, { 7, 63 }, { std::numeric_limits<int>::max(), 64 } };
    EXPECT_EQ (eventsOf (destination), expected) << "an event at a position already held goes after it";
    EXPECT_EQ (eventsOf (source).size(), 5u) << "the source is left as it was";
}

TEST (MidiEventsTest, ADestinationWithRoomAllocatesNothing)
{
    juce::MidiBuffer source, destination;

    for (int i = 0; i < 16; ++i)
        source.addEvent (juce::MidiMessage::noteOn (1, 40 + i, 0.5f), i * 4);

    // Reserved before the counter starts, so this allocation is not counted. The 16 short events
    // need far less than 4096 bytes.
    destination.ensureSize (4096);

    ScopedAllocationCounter allocations;
    qbr::appendMidiEvents (destination, source);
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (destination.getNumEvents(), 16);
}
