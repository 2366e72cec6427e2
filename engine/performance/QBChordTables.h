#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The intervals of one chord type: up to five semitone offsets above the played note, in the
    order used for strumming and inversion. */
struct QBChordIntervals
{
    static constexpr int maxNotes = 5;

    std::array<juce::uint8, maxNotes> values {};
    int count = 0;

    constexpr int size() const noexcept                     { return count; }
    constexpr juce::uint8 operator[] (int i) const noexcept { return values[(size_t) i]; }
    constexpr const juce::uint8* begin() const noexcept     { return values.data(); }
    constexpr const juce::uint8* end() const noexcept       { return values.data() + count; }
};

/** A chord type: the name shown in the chord panel, its chord symbol and its intervals. */
struct QBChordType
{
    const char* name;
    const char* symbol;
    QBChordIntervals intervals;
};

/** A scale: the name shown in the chord panel, and for every pitch class 0..11 (0 = C) the pitch
    class it is snapped to. */
struct QBScale
{
    const char* name;
    std::array<juce::uint8, 12> pitchMap;
};

/**
    The chord generator's vocabulary: the chord types and the scales. The stored chord settings
    hold indexes into these tables and the chord panel lists the names in table order, so the
    order of the rows is part of the stored format: append, never insert or reorder.

    Both tables are constant and may be read from any thread.
*/
namespace QBChordTables
{
    constexpr int numChordTypes = 52;
    constexpr int numScales = 42;
    constexpr int maxChordNotes = QBChordIntervals::maxNotes;

    extern const std::array<QBChordType, numChordTypes> chordTypes;
    extern const std::array<QBScale, numScales> scales;
}
