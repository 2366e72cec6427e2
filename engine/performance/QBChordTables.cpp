/*
 * Holds the constant data behind chord building and scale snapping. A chord row packs its semitone
 * offsets through one compile-time helper, and a scale row is a direct lookup by pitch class: in
 * Major, entry 1 holds 0 and entry 6 holds 5. Each chord row starts at 0 and rises, with 17 the
 * largest offset, so a chord on note 111 can reach 128 and bounding the sum is left to the code
 * that adds it. The header's two counts fix the table lengths: a row too many does not compile,
 * while a count raised without its row leaves a last entry with a null name.
 */
#include "engine/performance/QBChordTables.h"

namespace
{
    // Turns a plain list of offsets into the fixed five-slot form and takes the count from the
    // number of arguments, so the two cannot disagree. For example, (0, 4, 7) gives the values 0,
    // 4, 7, 0, 0 with a count of 3. The two trailing zeros are padding: begin() and end() span
    // only the first three, and a loop over all five slots would take the padding for the played
    // note repeated. Being constexpr, it lets the chord rows be constants with no code to run at
    // start-up.
    template <typename... Semitones>
    constexpr QBChordIntervals intervalsOf (Semitones... semitones)
    {
        // Both limits are checked for each row when it is compiled. The upper one is the number of
        // slots in the values array; the lower one turns down a row of one or two offsets, which
        // would fit the array and otherwise go unnoticed. A chord of six notes needs a larger
        // QBChordIntervals::maxNotes first, and that also raises QBChordTables::maxChordNotes, so
        // anything sized by either constant changes with it.
        static_assert (sizeof... (semitones) >= 3 && sizeof... (semitones) <= QBChordIntervals::maxNotes);
        // The inner braces fill the values array from the front, the slots without an argument
        // become zero, and the last item is the count. The offsets arrive as int parameters, which
        // a braced list refuses to narrow to juce::uint8, so each needs its cast. The cast also
        // removes the compiler's range check: an offset of -1 would be stored as 255 and 300 as
        // 44, without an error. Offsets must therefore be 0 to 255, and a note below the played
        // one cannot be expressed.
        return { { (juce::uint8) semitones... }, (int) sizeof... (semitones) };
    }
}

namespace QBChordTables
{
    // Intervals above 12 reach into the next octave.
    const std::array<QBChordType, numChordTypes> chordTypes {{
        { "Major Scale",           "maj",     intervalsOf (0, 4, 7) },
        { "Major6",                "maj6",    intervalsOf (0, 4, 7, 9) },
        { "Major7",                "maj7",    intervalsOf (0, 4, 7, 11) },
        { "Major9",                "maj9",    intervalsOf (0, 4, 7, 11, 14) },
        { "Minor Scale",           "min",     intervalsOf (0, 3, 7) },
        { "Minor/Major7",          "M7",      intervalsOf (0, 3, 7, 11) },
        { "Minor6",                "m6",      intervalsOf (0, 3, 7, 9) },
        { "Minor7",                "m7",      intervalsOf (0, 3, 7, 10) },
        { "Minor9",                "m9",      intervalsOf (0, 3, 7, 10, 14) },
        { "Minor7#5",              "m7#5",    intervalsOf (0, 3, 8, 10) },
        { "Minor7b9",              "m7b9",    intervalsOf (0, 3, 7, 10, 13) },
        { "Minor/Major9",          "mM9",     intervalsOf (0, 3, 7, 11, 14) },
        { "Augmented",             "aug",     intervalsOf (0, 4, 8) },
        { "Augmented9",            "aug9",    intervalsOf (0, 4, 8, 10, 14) },
        { "AugmentedMajor7",       "augM7",   intervalsOf (0, 4, 8, 11) },
        { "Augmented7(7#5)",       "aug7",    intervalsOf (0, 4, 8, 10) },
        { "AugmentedMajor9",       "augM9",   intervalsOf (0, 4, 8, 11, 14) },
        { "Diminished",            "dim",     intervalsOf (0, 3, 6) },
        { "Diminished7",           "dim7",    intervalsOf (0, 3, 6, 9) },
        { "Diminished9",           "dim9",    intervalsOf (0, 3, 6, 9, 14) },
        { "DiminishedMinor9",      "dim7b9",  intervalsOf (0, 3, 6, 9, 13) },
        { "HalfDiminished7(m7b5)", "m7b5",    intervalsOf (0, 3, 6, 10) },
        { "HalfDiminished9",       "m9b5",    intervalsOf (0, 3, 6, 10, 14) },
        { "HalfDimMinor9",         "m7b5b9",  intervalsOf (0, 3, 6, 10, 13) },
        { "Dominant",              "7b5",     intervalsOf (0, 4, 6, 10) },
        { "Dominant7",             "7",       intervalsOf (0, 4, 7, 10) },
        { "Dominant9",             "9",       intervalsOf (0, 4, 7, 10, 14) },
        { "Dominant7b9",           "7b9",     intervalsOf (0, 4, 7, 10, 13) },
        { "Dominant7#9",           "7#9",     intervalsOf (0, 4, 7, 10, 15) },
        { "Dominant7#5b9",         "7#5b9",   intervalsOf (0, 4, 8, 10, 13) },
        { "add9",                  "add9",    intervalsOf (0, 4, 7, 14) },
        { "add11",                 "add11",   intervalsOf (0, 4, 7, 17) },
        { "6add9",                 "6/9",     intervalsOf (0, 4, 7, 9, 14) },
        { "7add11",                "11",      intervalsOf (0, 4, 7, 10, 17) },
        { "7add13",                "13",      intervalsOf (0, 4, 7, 9, 10) },
        { "madd9",                 "madd9",   intervalsOf (0, 3, 7, 14) },
        { "madd11",                "madd11",  intervalsOf (0, 3, 7, 17) },
        { "m6add9",                "m6/9",    intervalsOf (0, 3, 7, 9, 14) },
        { "m7add11",               "m11",     intervalsOf (0, 3, 7, 10, 17) },
        { "m7add13",               "m13",     intervalsOf (0, 3, 7, 9, 10) },
        { "maj7add11",             "M11",     intervalsOf (0, 4, 7, 11, 17) },
        { "mMaj7add11",            "mM11",    intervalsOf (0, 3, 7, 11, 17) },
        { "Maj7add13",             "M13",     intervalsOf (0, 4, 7, 9, 11) },
        { "Maj7Sus4",              "sus4M7",  intervalsOf (0, 5, 7, 11) },
        { "mMaj7add13#Suspended",  "mM13",    intervalsOf (0, 3, 7, 9, 11) },
        { "Sus2",                  "sus2",    intervalsOf (0, 2, 7) },
        { "Sus4",                  "sus4",    intervalsOf (0, 5, 7) },
        { "6Sus4",                 "6sus4",   intervalsOf (0, 5, 7, 9) },
        { "7Sus4",                 "7sus4",   intervalsOf (0, 5, 7, 10) },
        { "7Sus4b9",               "7sus4b9", intervalsOf (0, 5, 7, 10, 13) },
        { "9Sus4",                 "9sus4",   intervalsOf (0, 5, 7, 10, 14) },
        { "Maj9Sus4",              "M9sus4",  intervalsOf (0, 5, 7, 11, 14) },
    }};

    // Most rows send a pitch class to itself or to the next lower note of the scale. A few do
    // otherwise on purpose: "Harmonic Minor" sends 8 to 7 and 10 up to 11, "Pentatonic" lands
    // only on 1, 3, 6, 8 and 10 (so 0 goes up to 1), "Balinese" sends 6 and 7 up a semitone.
    const std::array<QBScale, numScales> scales {{
        { "Chromatic",           {  0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11 } },
        { "Major",               {  0,  0,  2,  2,  4,  5,  5,  7,  7,  9,  9, 11 } },
        { "Minor",               {  0,  0,  2,  3,  3,  5,  5,  7,  8,  8, 10, 10 } },
        { "Harmonic Minor",      {  0,  0,  2,  3,  3,  5,  5,  7,  7,  8, 11, 11 } },
        { "Melodic Minor",       {  0,  0,  2,  3,  3,  5,  5,  7,  7,  9, 11, 11 } },
        { "Pentatonic",          {  1,  1,  1,  3,  3,  6,  6,  6,  8,  8, 10, 10 } },
        { "Pentatonic Neutral",  {  0,  0,  2,  2,  2,  5,  5,  7,  7,  7, 10, 10 } },
        { "Pentatonic Minor",    {  0,  0,  0,  3,  3,  5,  5,  7,  7,  7, 10, 10 } },
        { "Pentatonic Major",    {  0,  0,  2,  2,  4,  4,  4,  7,  7,  9,  9,  9 } },
        { "Blues",               {  0,  0,  0,  3,  3,  5,  6,  7,  7,  7, 10, 10 } },
        { "Dorian",              {  0,  0,  2,  3,  3,  5,  5,  7,  7,  9, 10, 10 } },
        { "Mixolydian",          {  0,  0,  2,  2,  4,  5,  5,  7,  7,  9, 10, 10 } },
        { "Phrygian",            {  0,  1,  1,  3,  3,  5,  5,  7,  8,  8, 10, 10 } },
        { "Lydian",              {  0,  0,  2,  2,  4,  4,  6,  7,  7,  9,  9, 11 } },
        { "Locrian",             {  0,  1,  1,  3,  3,  5,  6,  6,  8,  8, 10, 10 } },
        { "Dim Half",            {  0,  1,  1,  3,  4,  4,  6,  7,  7,  9, 10, 10 } },
        { "Dim Whole",           {  0,  0,  2,  3,  3,  5,  6,  6,  8,  9,  9, 11 } },
        { "Augmented",           {  0,  0,  0,  3,  4,  4,  6,  6,  8,  8,  8, 11 } },
        { "Roumanian Minor",     {  0,  0,  2,  3,  3,  3,  6,  7,  7,  9, 10, 10 } },
        { "Spanish Gypsy",       {  0,  1,  1,  1,  4,  5,  5,  7,  8,  8, 10, 10 } },
        { "Diatonic",            {  0,  0,  2,  2,  4,  5,  5,  7,  7,  9,  9,  9 } },
        { "Double Harmonic",     {  0,  1,  1,  1,  4,  5,  5,  7,  8,  8,  8, 10 } },
        { "Eight Tone Spanish",  {  0,  1,  1,  3,  4,  5,  6,  6,  8,  8, 10, 10 } },
        { "Enigmatic",           {  0,  1,  1,  1,  4,  4,  6,  6,  8,  8, 10, 11 } },
        { "Algerian",            {  0,  0,  2,  3,  3,  5,  6,  7,  8,  8,  8, 11 } },
        { "Arabian A",           {  0,  0,  2,  3,  3,  5,  6,  6,  8,  9,  9, 11 } },
        { "Arabian B",           {  0,  0,  2,  2,  4,  5,  6,  6,  8,  8, 10, 10 } },
        { "Balinese",            {  0,  1,  1,  3,  3,  3,  7,  8,  8,  8,  8,  8 } },
        { "Byzantine",           {  0,  1,  1,  1,  4,  5,  5,  7,  8,  8,  8, 11 } },
        { "Chinese",             {  0,  0,  0,  0,  4,  4,  6,  7,  7,  7,  7, 11 } },
        { "Egyptian",            {  0,  0,  2,  2,  2,  5,  5,  7,  7,  7, 10, 10 } },
        { "Hindu",               {  0,  0,  2,  2,  4,  5,  5,  7,  8,  8, 10, 10 } },
        { "Hirajoshi",           {  0,  0,  2,  3,  3,  3,  3,  7,  8,  8,  8,  8 } },
        { "Hungarian Gypsy",     {  0,  0,  2,  3,  3,  3,  6,  7,  8,  8,  8, 11 } },
        { "H Gypsy Persian",     {  0,  1,  1,  1,  4,  5,  5,  7,  8,  8,  8, 11 } },
        { "Japanese A",          {  0,  1,  1,  1,  1,  5,  5,  7,  8,  8,  8,  8 } },
        { "Japanese B",          {  0,  0,  2,  2,  2,  5,  5,  7,  8,  8,  8,  8 } },
        { "Persian",             {  0,  1,  1,  1,  4,  5,  6,  6,  8,  8,  8, 11 } },
        { "Prometheus",          {  0,  0,  2,  2,  4,  4,  6,  6,  6,  9, 10, 10 } },
        { "Six Tone Symetrical", {  0,  1,  1,  1,  4,  5,  5,  5,  8,  9,  9,  9 } },
        { "Super Locrian",       {  0,  1,  1,  3,  4,  4,  6,  6,  8,  8, 10, 10 } },
        { "Wholetone",           {  0,  0,  2,  2,  4,  4,  6,  6,  8,  8, 10, 10 } },
    }};
}
