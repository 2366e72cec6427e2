// Build-time tool: writes the twenty factory arpeggiator patterns, our own, as pattern files
// ("<Name_With_Underscores>.qvpat") in the framework's XML text format.
//
//     brindlex_make_patterns OUT_FOLDER
//
// Each pattern is a row of the table below: play order, rate, swing and sequencer length, and
// four lanes of 32 steps written one character per step (a lane shorter than 32 repeats):
//   volume   '0' rests, '1'..'9' step up to full velocity ('9');
//   octave   '-' an octave down, '.' as played, '+' an octave up;
//   pan      'L' hard left, 'l' half left, 'c' centre, 'r' half right, 'R' hard right;
//   density  '0' one trigger, '1'..'5' ratchets (2, 3, 4, 6 or 8 triggers in the step).
// Exits non-zero when a row is malformed or a file cannot be written.

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <iostream>

namespace
{
constexpr int numSteps = 32;

// The arpeggiator's play orders and the rates it uses here (indices of its note-length table).
enum Mode { up = 0, down = 1, upDown = 2, downUp = 3, random = 4, chord = 5 };
enum Rate { quarter = 7, eighthDotted = 9, eighth = 10, eighthTriplet = 11,
            sixteenth = 13, sixteenthTriplet = 14, thirtySecond = 16 };

struct Pattern
{
    const char* name;
    Mode mode;
    Rate rate;
    int swing;          // 0..100
    int length;         // 2..32 steps
    const char* volume;
    const char* octave;
    const char* pan;
    const char* density;
};

// In list order.
const Pattern patterns[] {
    // A steady sixteenth pulse, the downbeats leaning forward.
    { "Analog Clock", up, sixteenth, 0, 16,
      "9575957595759575", ".", "c", "0" },
    // Climbs the chord through three octaves, one rung every four steps.
    { "Analog Ladder", up, sixteenth, 0, 16,
      "8666866686668666", "----........++++", "c", "0" },
    // On-off gates in a two-bar figure, thrown left and right.
    { "Binary Blossom", up, sixteenth, 10, 32,
      "90909099090090909090909909009099", ".", "LRLRLRLRLRLRLRLR", "00000001000000000000000100000001" },
    // Triplet eighths turning down and up while the image drifts across.
    { "Chromatic Drift", downUp, eighthTriplet, 0, 12,
      "765876587658", "......+.....", "LLllccrrRRrc", "0" },
    // Soft swung eighths with octave sparkles, wide apart.
    { "Floating Glass", upDown, eighth, 20, 16,
      "5464546454645464", "....+...+...++..", "lrlrlrlrlrlrlrlr", "0" },
    // A two-bar run with accents on the beats and a ratchet at each bar's end.
    { "Grid Runner", up, sixteenth, 0, 32,
      "96669666966696669666966696669666", "....+.......+.......+.......+..-", "c", "00000000000000100000000000000010" },
    // Dotted eighths sweeping slowly from left to right and back.
    { "Horizon Move", upDown, eighthDotted, 0, 16,
      "8777877787778777", ".", "LLlllccrrRRrrccl", "0" },
    // Falls from an octave up to an octave down, fading through each group.
    { "Neon Cascade", down, sixteenth, 0, 16,
      "9876987698769876", "++++....----....", "c", "0" },
    // Fast thirty-seconds bouncing between octaves.
    { "Pixel Bounce", upDown, thirtySecond, 0, 8,
      "95959595", ".+.+.+.+", "lrlrlrlr", "00010000" },
    // Swung chord stabs with rests, an octave lift on the off-beat.
    { "Polysix Bounce", chord, eighth, 30, 8,
      "90607060", "...+...+", "c", "0" },
    // Even sixteenths with a ratchet leading into every beat.
    { "Pulse Runner", up, sixteenth, 0, 16,
      "8868886888688868", ".", "c", "0002000200020002" },
    // Hard chord hits on a syncopated grid.
    { "Razor Stabs", chord, sixteenth, 0, 16,
      "9009000900900900", "...+.......+....", "c", "0" },
    // The classic step sequencer: alternating accents, an octave up and down now and then.
    { "Retro Sequencer", up, sixteenth, 0, 16,
      "9797979797979797", "..+...-...+..-..", "c", "0" },
    // Sixteenth triplets rising and falling while circling the stereo field.
    { "Skywave Spiral", upDown, sixteenthTriplet, 0, 24,
      "976976976976976976976976", "......++++++......------", "crRrclLlcrRrclLlcrRrclLl", "0" },
    // Random notes, quiet and sparse, with bright octaves scattered about.
    { "Starlit Sequencer", random, sixteenth, 15, 32,
      "60504070605040906050407060504090", "....+.......+..+....+.......+...", "lRcLrlRcLrlRcLrlRcLrlRcLrlRcLrlR", "0" },
    // Long eighths with the low octave and the high octave taking turns.
    { "Synthwave Glide", up, eighth, 0, 16,
      "9777977797779777", "....----....++++", "c", "0" },
    // Down and up with accented ratchet bursts.
    { "Trigger Bounce", downUp, sixteenth, 0, 16,
      "9565956595659565", ".", "c", "0000200000030000" },
    // Eighth triplets accenting each beat, leaping up at its end.
    { "Triplet Drive", up, eighthTriplet, 0, 12,
      "966966966966", "..+..+..+..-", "c", "0" },
    // Thirty-seconds running over two bars with ratchets and octave steps.
    { "Turbo Runner", up, thirtySecond, 0, 32,
      "97979797979797979797979797979797", "........++++++++........--------", "c", "00000001000000010000000100000012" },
    // Leaps an octave up and down around every played note.
    { "Voltage Jump", up, sixteenth, 0, 16,
      "9696969696969696", "+.-.+.-.+.-.+.-.", "c", "0" },
};

/** The lane's character for a step; a short lane repeats. */
char laneAt (const char* lane, int step)
{
    const auto length = (int) std::strlen (lane);
    return lane[step % length];
}

bool isValid (const Pattern& p)
{
    const auto within = [] (const char* lane, const char* allowed)
    {
        return *lane != 0 && juce::String (lane).containsOnly (allowed) && (int) std::strlen (lane) <= numSteps;
    };

    return p.length >= 2 && p.length <= numSteps && p.swing >= 0 && p.swing <= 100
        && within (p.volume, "0123456789") && within (p.octave, "-.+")
        && within (p.pan, "LlcrR") && within (p.density, "012345");
}

double volumeOf (char c)       { return std::round ((c - '0') / 9.0 * 1000.0) / 1000.0; }
int octaveOf (char c)          { return c == '-' ? -1 : (c == '+' ? 1 : 0); }
int densityOf (char c)         { return c - '0'; }

double panOf (char c)
{
    switch (c)
    {
        case 'L': return -50.0;
        case 'l': return -25.0;
        case 'r': return 25.0;
        case 'R': return 50.0;
        default:  return 0.0;
    }
}

/** The pattern file's element, in the order the arpeggiator writes its pattern form. */
juce::XmlElement makeElement (const Pattern& p)
{
    juce::XmlElement root ("Quillbright.Brindlex_Pattern");
    root.setAttribute ("v", "1");
    root.setAttribute ("pv", "1.1.1");
    root.setAttribute ("sequencerActive", 1);
    root.setAttribute ("sequencerLength", p.length);
    root.setAttribute ("swing", p.swing);
    root.setAttribute ("mode", (int) p.mode);
    root.setAttribute ("stepLength", (int) p.rate);
    root.createNewChildElement ("sequencerSteps");

    for (int s = 0; s < numSteps; ++s)
    {
        auto* step = root.createNewChildElement ("step" + juce::String (s));
        step->setAttribute ("volume", volumeOf (laneAt (p.volume, s)));
        step->setAttribute ("pan", panOf (laneAt (p.pan, s)));
        step->setAttribute ("octaveIndex", octaveOf (laneAt (p.octave, s)));
        step->setAttribute ("density", densityOf (laneAt (p.density, s)));
    }

    return root;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: brindlex_make_patterns OUT_FOLDER\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (folder.createDirectory().failed())
        return 1;

    for (const auto& pattern : patterns)
    {
        if (! isValid (pattern))
        {
            std::cerr << "malformed pattern: " << pattern.name << "\n";
            return 1;
        }

        const auto file = folder.getChildFile (juce::String (pattern.name).replaceCharacter (' ', '_') + ".qvpat");

        if (! makeElement (pattern).writeTo (file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }

    return 0;
}
