#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The note values of the arpeggiator's rate and the delay's divisions, dotted, straight and
    triplet from the whole note to the 64th: "1/1D" to "1/64T". The playhead keeps each one's
    length in samples, indexed by this value. */
enum class QBNoteLength : juce::uint8
{
    wholeDotted = 0,
    whole,
    wholeTriplet,
    halfDotted,
    half,
    halfTriplet,
    quarterDotted,
    quarter,
    quarterTriplet,
    eighthDotted,
    eighth,
    eighthTriplet,
    sixteenthDotted,
    sixteenth,
    sixteenthTriplet,
    thirtySecondDotted,
    thirtySecond,
    thirtySecondTriplet,
    sixtyFourthDotted,
    sixtyFourth,
    sixtyFourthTriplet
};

namespace QBNoteLengths
{
    constexpr int count = 21;
    constexpr int largest = count - 1;

    /** The texts the editor shows, indexed by `QBNoteLength`. */
    constexpr std::array<const char*, count> names {
        "1/1D",  "1/1",  "1/1T",
        "1/2D",  "1/2",  "1/2T",
        "1/4D",  "1/4",  "1/4T",
        "1/8D",  "1/8",  "1/8T",
        "1/16D", "1/16", "1/16T",
        "1/32D", "1/32", "1/32T",
        "1/64D", "1/64", "1/64T"
    };

    /** A stored or mapped index held within the table. */
    constexpr QBNoteLength fromIndex (int index) noexcept
    {
        return (QBNoteLength) (index < 0 ? 0 : (index > largest ? largest : index));
    }
}
