#pragma once

#include "core/QBManager.h"
#include "core/QBPlayhead.h"
#include "core/QBProcessor.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBArpsManager.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <ostream>
#include <string>
#include <vector>

/** One message of an arpeggiator's output, at its sample counted from the first block played. */
struct ArpEvent
{
    juce::int64 time = 0;
    int channel = 1;
    bool isNoteOn = false;
    int note = 0;
    int velocity = 0;

    bool operator== (const ArpEvent&) const = default;
};

inline std::ostream& operator<< (std::ostream& os, const ArpEvent& e)
{
    return os << e.time << (e.isNoteOn ? " on " : " off ") << e.note << " v" << e.velocity << " ch" << e.channel;
}

/** The notes of the note-ons, in order. */
inline std::vector<int> notesPlayed (const std::vector<ArpEvent>& events)
{
    std::vector<int> notes;

    for (const auto& e : events)
        if (e.isNoteOn)
            notes.push_back (e.note);

    return notes;
}

/** The times of the note-ons, in order. */
inline std::vector<juce::int64> noteOnTimes (const std::vector<ArpEvent>& events)
{
    std::vector<juce::int64> times;

    for (const auto& e : events)
        if (e.isNoteOn)
            times.push_back (e.time);

    return times;
}

/** Per note, note-ons minus note-offs (a note-on of velocity 0 counts as a note-on: the
    arpeggiator owes it a note-off like any other). */
inline std::map<int, int> unmatchedNoteOns (const std::vector<ArpEvent>& events)
{
    std::map<int, int> balance;

    for (const auto& e : events)
        balance[e.note] += e.isNoteOn ? 1 : -1;

    std::erase_if (balance, [] (const auto& entry) { return entry.second == 0; });
    return balance;
}

inline juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer buffer;

    for (const auto& m : messages)
        buffer.addEvent (m, 0);

    return buffer;
}

inline juce::MidiMessage keyDown (int note, int velocity = 100)    { return juce::MidiMessage::noteOn (2, note, (juce::uint8) velocity); }
inline juce::MidiMessage keyUp (int note)                          { return juce::MidiMessage::noteOff (2, note, (juce::uint8) 0); }
inline juce::MidiMessage pedal (int value)                         { return juce::MidiMessage::controllerEvent (2, 64, value); }

/**
    An instrument whose arpeggiators are played block by block, straight through
    `QBArpEngine::processBlock`, at the playhead's defaults (44.1 kHz, 120 beats per minute), so
    "1/16" is 5512.5 samples. Each engine keeps its own time.
*/
class ArpTest : public ::testing::Test
{
protected:
    static constexpr double sixteenth = 5512.5;

    ArpTest()
    {
        for (auto& buffer : { &input, &output })
            buffer->ensureSize (8192);
    }

    QBManager& manager()                { return processor->getManager(); }
    QBLayer& layer (int i)              { return manager().getLayer (i); }
    QBArpEngine& arp (int i = 0)        { return layer (i).getArpEngine(); }
    QBSamplerEngineMPE& sampler (int i = 0) { return layer (i).getSamplerEngine(); }

    /** Plays `numSamples` in blocks of `blockSize` (the last one shorter), `midi` in the first
        block, and returns what the engine sent. */
    std::vector<ArpEvent> play (int numSamples, juce::MidiBuffer midi = {}, int blockSize = 512, int layerIndex = 0)
    {
        std::vector<ArpEvent> events;
        auto& engine = arp (layerIndex);
        auto& position = positions[(size_t) layerIndex];

        for (int done = 0; done < numSamples;)
        {
            const auto n = std::min (blockSize, numSamples - done);
            input.clear();

            if (done == 0)
                input.addEvents (midi, 0, -1, 0);

            output.clear();
            engine.processBlock (input, output, n);
            collect (output, position, n, events);

            done += n;
            position += n;
        }

        return events;
    }

    static void collect (const juce::MidiBuffer& buffer, juce::int64 blockStart, int numSamples, std::vector<ArpEvent>& events)
    {
        for (const auto metadata : buffer)
        {
            EXPECT_GE (metadata.samplePosition, 0);
            EXPECT_LT (metadata.samplePosition, numSamples) << "every event lies inside its block";
            const auto m = metadata.getMessage();
            EXPECT_TRUE (m.isNoteOnOrOff());
            events.push_back ({ blockStart + metadata.samplePosition, m.getChannel(), m.isNoteOn (true), m.getNoteNumber(), m.getVelocity() });
        }
    }

    /** Switches the engine on and sets its order and rate, as the arpeggiator page would. */
    void setUp (QBArpeggiatorMode mode, QBNoteLength rate = QBNoteLength::sixteenth, int layerIndex = 0)
    {
        auto& engine = arp (layerIndex);
        engine.setActive (true, false);
        engine.setArpeggiatorMode (mode, false);
        engine.setArpeggiatorNoteLength (rate, false);
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    std::array<juce::int64, QBManager::numLayers> positions {};
    juce::MidiBuffer input, output;
};
