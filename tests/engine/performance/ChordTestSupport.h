/*
 * Turns MIDI into readable timelines for testing a chord engine: messages carry absolute sample
 * times, are cut into blocks, run through a processing callback and gathered back at absolute
 * times. The comparison side filters such a timeline or renders it as text, so that a failed
 * expectation shows legible lines instead of raw messages.
 */
#pragma once

#include "engine/performance/QBChordEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace chordtest
{

/** A MIDI message at an absolute sample position. */
struct TimedMessage
{
    int time;
    juce::MidiMessage message;
};

using Timeline = std::vector<TimedMessage>;

inline TimedMessage noteOn (int time, int note, int velocity = 100, int channel = 2)
{
    // The cast selects JUCE's 0 to 127 velocity overload; the other takes a float from 0 to 1, and
    // a plain int would be ambiguous between them.
    return { time, juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity) };
}

inline TimedMessage noteOff (int time, int note, int channel = 2)
{
    return { time, juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0) };
}

/** "time on note ch v", "time off note ch", "time bend value ch" or the raw bytes. */
inline std::string describe (const TimedMessage& m)
{
    std::ostringstream s;
    const auto& message = m.message;
    s << m.time << ' ';

    // JUCE's default `isNoteOn` rejects velocity 0 and `isNoteOff` accepts it, so a note-on of
    // velocity 0 is described as "off".
    if (message.isNoteOn())
        s << "on " << message.getNoteNumber() << " ch" << message.getChannel() << " v" << (int) message.getVelocity();
    else if (message.isNoteOff())
        s << "off " << message.getNoteNumber() << " ch" << message.getChannel();
    else if (message.isPitchWheel())
        s << "bend " << message.getPitchWheelValue() << " ch" << message.getChannel();
    else
        for (int i = 0; i < message.getRawDataSize(); ++i)
            s << (i > 0 ? " " : "") << std::hex << (int) message.getRawData()[i] << std::dec;

    return s.str();
}

inline std::vector<std::string> describe (const Timeline& timeline)
{
    std::vector<std::string> lines;

    for (const auto& m : timeline)
        lines.push_back (describe (m));

    return lines;
}

inline Timeline only (const Timeline& timeline, const std::function<bool (const juce::MidiMessage&)>& keep)
{
    Timeline kept;

    for (const auto& m : timeline)
        if (keep (m.message))
            kept.push_back (m);

    return kept;
}

/** Plays `input` through `process` in blocks of `blockSize` up to `length` samples and returns
    everything it sent, at absolute positions. `beforeBlock` runs before every block with the
    block's start. */
inline Timeline playInBlocks (const Timeline& input, int length, int blockSize,
                              const std::function<void (juce::MidiBuffer&, juce::MidiBuffer&, int)>& process,
                              const std::function<void (int)>& beforeBlock = {})
{
    Timeline output;
    juce::MidiBuffer in, out;

    // With a length of 1000 and blocks of 512, the blocks start at 0 and 512 and the second holds
    // 488 samples. `blockSize` must be positive, or the loop never advances.
    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, length - start);

        if (beforeBlock)
            beforeBlock (start);

        in.clear();
        out.clear();

        // The whole input is scanned for each block, so it need not be sorted. A message at 600
        // enters the block starting at 512 at offset 88; one at or beyond `length` is never
        // delivered.
        for (const auto& m : input)
            if (m.time >= start && m.time < start + n)
                in.addEvent (m.message, m.time - start);

        process (in, out, n);

        // `getMessage` copies the bytes, so the kept messages outlive the next `out.clear()`.
        for (const auto metadata : out)
            output.push_back ({ start + metadata.samplePosition, metadata.getMessage() });
    }

    return output;
}

inline Timeline play (QBChordEngine& engine, const Timeline& input, int length, int blockSize = 512)
{
    return playInBlocks (input, length, blockSize, [&engine] (juce::MidiBuffer& in, juce::MidiBuffer& out, int n)
    {
        engine.processBlock (in, out, n);
    });
}

} // namespace chordtest
