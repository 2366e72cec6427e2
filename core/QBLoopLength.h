#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The synced loop lengths of the modulation engines and the XY pad, in bars of four beats:
    "1/16" to "16". The playhead keeps each one's length in samples, indexed by this value. */
enum class QBLoopLength : juce::uint8
{
    sixteenth = 0,
    eighth = 1,
    quarter = 2,
    half = 3,
    one = 4,
    two = 5,
    four = 6,
    eight = 7,
    sixteen = 8
};

namespace QBLoopLengths
{
    constexpr int count = 9;

    /** The texts the editor and the host parameters show, indexed by `QBLoopLength`. */
    constexpr std::array<const char*, count> names { "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8", "16" };
}
