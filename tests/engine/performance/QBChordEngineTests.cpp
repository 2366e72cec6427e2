/*
 * Feeds timed MIDI notes to the chord generator and compares the messages that come out, with
 * their sample times, against expected timelines. Most tests write the engine's public settings
 * directly, then call play, which cuts the input into blocks. The engine keeps its sounding chord,
 * ramps and channel use between calls, while message times restart at 0 with each call, so
 * successive calls in a test must stay in order. The glide fixture runs the same engine with bend
 * switched on, and the layer fixture drives the generator that a layer owns, to see how it works
 * with the layer and its arpeggiator.
 */
#include "engine/performance/QBChordEngine.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBChordTables.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/sampler/QBLayer.h"
#include "engine/performance/ChordTestSupport.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace
{

using namespace chordtest;

constexpr int c4 = 60;

// These filters are passed by name to only(). JUCE counts a note-on with velocity 0 as a note-off,
// so such a message would land in the second group and not the first.
bool isNoteOn (const juce::MidiMessage& m)     { return m.isNoteOn(); }
bool isNoteOff (const juce::MidiMessage& m)    { return m.isNoteOff(); }
bool isBend (const juce::MidiMessage& m)       { return m.isPitchWheel(); }

// Keeps the order of the chord and does not sort, so the expected lists also pin down which chord
// note was moved by an inversion.
std::vector<int> notesOf (const std::vector<QBChordNote>& chord)
{
    std::vector<int> notes;

    for (const auto& n : chord)
        notes.push_back (n.note);

    return notes;
}

// Counts notifications, so a test can tell one call per changed value from a single call per load.
struct SettingsSpy : public QBChordEngine::Listener
{
    void chordSettingsChanged() override    { ++calls; }
    int calls = 0;
};

// Runs an engine of its own on the processor's manager. No layer feeds this engine, so its output
// comes only from the notes a test plays or queues.
class ChordEngineTest : public ::testing::Test
{
protected:
    ChordEngineTest()
    {
        // Sample counts in the tests follow from this rate, such as 2205 samples for 50 ms. Tests
        // that need other round numbers call prepare again.
        engine.prepare (44100.0f);
        // A fixed seed makes the shuffled strums and velocity orders repeat from run to run.
        engine.setRandomSeed (20);
    }

    QBMidiManager& midiManager()    { return processor->getManager().getMidiManager(); }

    /** The chord `getChordNotes` builds for one played note. */
    std::vector<int> chordFor (int root, int velocity = 100)
    {
        // The chord is read back through getBendTargets after the call, the same list the glides
        // aim at.
        engine.getChordNotes (root, velocity, 2);
        return notesOf (engine.getBendTargets());
    }

    // Declaration order matters here: JUCE is initialised before the processor is created, and the
    // engine is destroyed before the processor whose manager it points to.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    QBChordEngine engine { &processor->getManager() };
};

//==============================================================================
TEST_F (ChordEngineTest, BuildsChordsInScaleKeyInversionAndOctave)
{
    // The pitches are listed in chord order, not by height. Inversion 2 leaves the chord as built,
    // 3 and 4 raise the first one or two notes by an octave, and 1 and 0 lower the last one or
    // two. So 60, 64, 67 becomes 72, 64, 67 at inversion 3 and 60, 52, 55 at inversion 0. Octave 2
    // is neutral, and octave 0 lowers the chord by 24.
    struct Case { const char* what; int key, scale, chordType, inversion, octave, root; std::vector<int> pitches; };

    const std::vector<Case> cases {
        { "defaults: C, Minor, Minor Scale",    0, 2, 4, 2, 2, 60, { 60, 63, 67 } },
        { "defaults on D",                      0, 2, 4, 2, 2, 62, { 62, 65, 68 } },
        { "D, Major, Major Scale",              2, 1, 0, 2, 2, 60, { 62, 66, 69 } },
        { "D, Major, Major Scale on D",         2, 1, 0, 2, 2, 62, { 64, 67, 71 } },
        { "inversion 3",                        0, 0, 0, 3, 2, 60, { 72, 64, 67 } },
        { "inversion 0",                        0, 0, 0, 0, 2, 60, { 60, 52, 55 } },
        { "inversion 4 on Major9",              0, 0, 3, 4, 2, 60, { 72, 76, 67, 71, 74 } },
        { "inversion 1 on Major9",              0, 0, 3, 1, 2, 60, { 60, 64, 67, 71, 62 } },
        { "two octaves down",                   0, 0, 0, 2, 0, 60, { 36, 40, 43 } },
        { "Pentatonic raises pitch class 0",    0, 5, 0, 2, 2, 60, { 61, 63, 66 } },
        { "Harmonic Minor sends G# to G",       0, 3, 0, 2, 2, 56, { 55, 60, 63 } },
        { "Harmonic Minor sends A to G#",       0, 3, 0, 2, 2, 57, { 56, 60, 63 } },
        { "key B wraps into the next octave",   11, 0, 0, 2, 2, 60, { 71, 75, 78 } },
    };

    // One engine serves all the cases, so each case writes all five settings and nothing carries
    // over from the row before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        engine.key = c.key;
        engine.scale = c.scale;
        engine.chordType = c.chordType;
        engine.inversion = c.inversion;
        engine.octaveOffset = c.octave;

        EXPECT_EQ (chordFor (c.root), c.pitches);
    }
}

// Notes pushed out of range are folded back by whole octaves. With root 127 and two octaves up,
// the first note would be 151 and comes down by 24 to 127, while the second would be 155 and comes
// down by 36 to 119. Each note therefore ends in the top twelve pitches, 116 to 127.
TEST_F (ChordEngineTest, PitchesOutsideTheMidiRangeKeepTheirPitchClass)
{
    engine.scale = 0;
    engine.chordType = 3;       // Major9
    engine.octaveOffset = 4;

    const auto& intervals = QBChordTables::chordTypes[3].intervals;
    const auto high = chordFor (127);
    ASSERT_EQ ((int) high.size(), intervals.size());

    for (int i = 0; i < intervals.size(); ++i)
    {
        EXPECT_GE (high[(size_t) i], 116);
        EXPECT_LE (high[(size_t) i], 127);
        EXPECT_EQ (high[(size_t) i] % 12, (127 + intervals[i]) % 12);
    }

    // The low end works the same way. Root 0 goes down two octaves, and inversion 0 lowers the
    // last two notes by another, giving -24, -32 and -29. Raising each by octaves until it reaches
    // 0 or more gives 0, 4 and 7.
    engine.chordType = 0;
    engine.octaveOffset = 0;
    engine.inversion = 0;
    EXPECT_EQ (chordFor (0), (std::vector<int> { 0, 4, 7 })) << "below 0: the pitch class";
}

TEST_F (ChordEngineTest, SettingsOutsideTheirRangesNeverReadOutsideTheTables)
{
    // The panel keeps values in range; anything else must still build a chord from the tables.
    engine.key = 40;
    engine.scale = -3;
    engine.chordType = 500;
    // A value this large would overflow or run far too long if it were used as a count of octave
    // shifts, so it checks that the inversion is limited before it is applied.
    engine.inversion = 1 << 30;
    engine.octaveOffset = -7;
    engine.strumOffset = 1 << 30;

    const auto chord = chordFor (60);
    // Checking the size first stops an empty chord from passing the range loop below without
    // testing anything.
    ASSERT_EQ (chord.size(), 5u);

    for (auto pitch : chord)
    {
        EXPECT_GE (pitch, 0);
        EXPECT_LE (pitch, 127);
    }
}

// The velocities are spaced evenly from the played value downwards, then dealt out to the notes at
// random. With three notes, velocity 100 and offset 100, the steps are 100, 50 and 0, and the last
// is held at 1 because a note-on with velocity 0 means a note-off.
TEST_F (ChordEngineTest, VelocitiesSpreadDownToAFloorInRandomOrder)
{
    engine.velocityOffset = 100;
    std::set<std::vector<int>> orders;

    for (int i = 0; i < 30; ++i)
    {
        engine.getChordNotes (60, 100, 2);
        std::vector<int> velocities;

        for (const auto& n : engine.getBendTargets())
            velocities.push_back (n.velocity);

        // The order is recorded before sorting, since the sort below removes the very difference
        // that the set collects.
        orders.insert (velocities);
        std::sort (velocities.begin(), velocities.end());
        ASSERT_EQ (velocities, (std::vector<int> { 1, 50, 100 }));
    }

    EXPECT_GT (orders.size(), 1u) << "the spread lands on the notes in random order";

    // Fractions are cut off, not rounded: five notes from 100 down to 50 are 12.5 apart, so 87.5
    // gives 87 and 62.5 gives 62. The last case starts at the floor, so the spread has no room and
    // all three stay at 1.
    struct Case { int offset, velocity, chordType; std::vector<int> sorted; };

    const std::vector<Case> cases {
        { 0,   90, 4, { 90, 90, 90 } },
        { 50, 100, 3, { 50, 62, 75, 87, 100 } },
        { 100,  1, 4, { 1, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.offset);
        engine.velocityOffset = c.offset;
        engine.chordType = c.chordType;
        engine.getChordNotes (60, c.velocity, 2);
        std::vector<int> velocities;

        for (const auto& n : engine.getBendTargets())
            velocities.push_back (n.velocity);

        std::sort (velocities.begin(), velocities.end());
        EXPECT_EQ (velocities, c.sorted);
    }
}

// The input starts out of order, so that an ascending sort, a descending sort and an untouched
// list give three different results.
TEST_F (ChordEngineTest, OrdersStrumValuesUpDownOrShuffled)
{
    struct Case { int mode; std::vector<int> expected; };

    const std::vector<Case> cases {
        { 0, { 0, 1, 2, 3, 4 } },
        { 1, { 4, 3, 2, 1, 0 } },
        { 3, { 3, 0, 4, 1, 2 } },     // any other mode leaves the order alone
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        std::vector<int> values { 3, 0, 4, 1, 2 };
        engine.orderNotesForStrum (c.mode, values);
        EXPECT_EQ (values, c.expected);
    }

    std::set<std::vector<int>> shuffles;

    for (int i = 0; i < 20; ++i)
    {
        std::vector<int> values { 0, 1, 2, 3, 4 };
        engine.orderNotesForStrum (2, values);
        shuffles.insert (values);
        // Sorting back to 0 to 4 proves that a shuffle neither loses nor repeats a value, which
        // would leave a chord note unplayed or played twice.
        std::sort (values.begin(), values.end());
        EXPECT_EQ (values, (std::vector<int> { 0, 1, 2, 3, 4 }));
    }

    EXPECT_GT (shuffles.size(), 5u) << "every shuffle draws a new order";
}

//==============================================================================
TEST_F (ChordEngineTest, StrumSendsTheNotesAQuarterSecondApartAcrossBlocks)
{
    engine.prepare (48000.0f);
    engine.strumOffset = 100;

    struct Case { int mode; std::vector<std::string> expected; };

    const std::vector<Case> cases {
        { 0, { "100 on 60 ch2 v100", "12100 on 63 ch3 v100", "24100 on 67 ch4 v100" } },
        { 1, { "100 on 67 ch4 v100", "12100 on 63 ch3 v100", "24100 on 60 ch2 v100" } },   // each on the channel it last sounded on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        engine.strumOffsetMode = c.mode;
        const auto out = play (engine, { noteOn (100, c4), noteOff (30000, c4) }, 30100, 512);

        EXPECT_EQ (describe (only (out, isNoteOn)), c.expected);
        EXPECT_EQ (only (out, isNoteOff).size(), 3u);
    }
}

// The third note is due at 24100, but the root is released at 15000. The pending note is dropped,
// and only the two notes that have sounded get a note-off. The output then runs on to 60000, well
// past the due time, to show that nothing starts late.
TEST_F (ChordEngineTest, ReleasingTheRootBeforeTheStrumEndsLeavesTheRestSilent)
{
    engine.prepare (48000.0f);
    engine.strumOffset = 100;

    const auto out = play (engine, { noteOn (100, c4), noteOff (15000, c4) }, 60000, 333);

    EXPECT_EQ (describe (out), (std::vector<std::string> {
        "100 on 60 ch2 v100", "12100 on 63 ch3 v100", "15000 off 60 ch2", "15000 off 63 ch3" }));
    EXPECT_FALSE (engine.isSounding());
}

// Only notes are turned into chords. The release of 61 yields no output because 61 is not the
// root, though it is a key the player might have held. Other messages are described by their raw
// bytes in hex, so "b1 1 40" is controller 1 on channel 2 with value 64.
TEST_F (ChordEngineTest, EachChordNoteGetsAMemberChannelAndOtherMessagesPassAtTheirPositions)
{
    const auto out = play (engine, {
        { 5,  juce::MidiMessage::controllerEvent (2, 1, 64) },
        noteOn (10, c4),
        { 20, juce::MidiMessage::channelPressureChange (2, 90) },
        { 30, juce::MidiMessage::pitchWheel (2, 9000) },
        noteOff (40, 61),
        { 50, juce::MidiMessage::aftertouchChange (3, 60, 70) },
    }, 512);

    EXPECT_EQ (describe (out), (std::vector<std::string> {
        "5 b1 1 40", "10 on 60 ch2 v100", "10 on 63 ch3 v100", "10 on 67 ch4 v100",
        "20 d1 5a", "30 bend 9000 ch2", "50 a2 3c 46" }));

    // The next chord takes the next free member channels, round the zone.
    const auto next = play (engine, { noteOn (0, 62), noteOff (10, 62) }, 64);
    EXPECT_EQ (describe (only (next, isNoteOn)), (std::vector<std::string> {
        "0 on 62 ch5 v100", "0 on 65 ch6 v100", "0 on 68 ch7 v100" }));
    // Key 60 was never released, so the new key ends the old chord first, at the same sample. Its
    // channels 2 to 4 are still not reused at once: the new chord moves on to 5, 6 and 7.
    EXPECT_EQ (describe (only (next, isNoteOff)).front(), "0 off 60 ch2");
}

// The latest key owns the chord. The release of 60 at sample 200 therefore leaves no trace in the
// output, and the chord ends only when 62 is released at 300.
TEST_F (ChordEngineTest, ANewKeyWithoutBendRetriggersTheChord)
{
    const auto out = play (engine, { noteOn (0, c4), noteOn (100, 62), noteOff (200, c4), noteOff (300, 62) }, 400);

    EXPECT_EQ (describe (out), (std::vector<std::string> {
        "0 on 60 ch2 v100", "0 on 63 ch3 v100", "0 on 67 ch4 v100",
        "100 off 60 ch2", "100 off 63 ch3", "100 off 67 ch4",
        "100 on 62 ch5 v100", "100 on 65 ch6 v100", "100 on 68 ch7 v100",
        "300 off 62 ch5", "300 off 65 ch6", "300 off 68 ch7" }));
}

// A block of zero samples has no position at which to place a note, so the queued note must stay
// in the queue and sound at the start of the next real block.
TEST_F (ChordEngineTest, OnScreenNotesWaitThroughAnEmptyBlock)
{
    engine.noteOn (c4, 80);

    juce::MidiBuffer in, out;
    engine.processBlock (in, out, 0);
    EXPECT_TRUE (out.isEmpty());

    const auto played = play (engine, {}, 64);
    EXPECT_EQ (describe (played), (std::vector<std::string> { "0 on 60 ch2 v80", "0 on 63 ch3 v80", "0 on 67 ch4 v80" }));

    engine.noteOff (c4);
    EXPECT_EQ (only (play (engine, {}, 64), isNoteOff).size(), 3u);
    EXPECT_FALSE (engine.isSounding());
}

//==============================================================================
class ChordGlideTest : public ChordEngineTest
{
protected:
    ChordGlideTest()
    {
        engine.bendEnabled = true;
    }

    /** The pitch-bend values sent on one channel, with their times. */
    static std::vector<std::pair<int, int>> bendsOn (const Timeline& out, int channel)
    {
        std::vector<std::pair<int, int>> bends;

        for (const auto& m : out)
            if (m.message.isPitchWheel() && m.message.getChannel() == channel)
                bends.emplace_back (m.time, m.message.getPitchWheelValue());

        return bends;
    }
};

// At 44.1 kHz a 50 ms ramp is 2205 samples with an update every 32, so it takes 69 updates, the
// last at 2208 samples. An octave jump keeps the chord's shape, so all three notes share one
// target. The targets match 12 semitones at a depth of 48, a quarter of the range: 8192 + 2047 =
// 10239 upwards, and 8192 - 2048 = 6144 downwards, since there are 8191 steps above the centre and
// 8192 below.
TEST_F (ChordGlideTest, ASecondKeyGlidesEveryNoteInRampsOfFiftyMilliseconds)
{
    struct Case { int secondKey, target; };

    for (const auto& c : { Case { 72, 10239 }, Case { 48, 6144 } })
    {
        SCOPED_TRACE (c.secondKey);
        const auto out = play (engine, { noteOn (0, c4), noteOn (1000, c.secondKey), noteOff (6000, c.secondKey) }, 6100, 128);

        EXPECT_EQ (only (out, isNoteOn).size(), 3u) << "a glide sends no new note";

        for (const auto& on : only (out, isNoteOn))
        {
            const auto bends = bendsOn (out, on.message.getChannel());
            ASSERT_EQ (bends.size(), 70u) << "69 updates, then the centre after the note-off";

            for (size_t k = 0; k < 69; ++k)
                EXPECT_EQ (bends[k].first, 1000 + 32 * (int) (k + 1));

            EXPECT_NE (bends[67].second, c.target);
            EXPECT_EQ (bends[68].second, c.target) << "the 69th update lands on the target";
            // The comparison turns with the direction of the glide. Equal neighbours are accepted,
            // so a slow ramp may repeat a value but must not turn back.
            EXPECT_TRUE (std::is_sorted (bends.begin(), bends.begin() + 69,
                                         [&] (auto& a, auto& b) { return c.target > 8192 ? a.second < b.second : a.second > b.second; }));
            EXPECT_EQ (bends[69], std::make_pair (6000, 8192));
        }

        // Each note-off is followed by the centre on its channel.
        const auto lines = describe (out);
        std::vector<std::string> release;

        for (const auto& on : only (out, isNoteOn))
        {
            const auto channel = std::to_string (on.message.getChannel());
            release.push_back ("6000 off " + std::to_string (on.message.getNoteNumber()) + " ch" + channel);
            release.push_back ("6000 bend 8192 ch" + channel);
        }

        // Three notes with two messages each make the last six lines. Centring after the note-off
        // keeps the pitch from jumping while the note is still held.
        EXPECT_EQ (std::vector<std::string> (lines.end() - 6, lines.end()), release);
        EXPECT_FALSE (engine.isSounding());
    }
}

// A channel is centred at release only if it was bent, so a chord that did not glide ends with
// note-offs alone.
TEST_F (ChordGlideTest, WithoutAGlideNoBendIsSentAndAnOtherKeysReleaseDoesNothing)
{
    const auto out = play (engine, { noteOn (0, c4), noteOff (100, 61), noteOff (200, c4) }, 300);

    EXPECT_TRUE (only (out, isBend).empty());
    EXPECT_EQ (only (out, isNoteOff).size(), 3u);
    EXPECT_EQ (only (out, isNoteOff).front().time, 200);
}

// After the glide the root is 62, although the notes sent were those of 60. The release is matched
// against the current root, so letting go of 60 ends nothing.
TEST_F (ChordGlideTest, ReleasingAnEarlierKeyKeepsTheGlidedChord)
{
    const auto out = play (engine, { noteOn (0, c4), noteOn (100, 62), noteOff (200, c4) }, 3000);

    EXPECT_TRUE (only (out, isNoteOff).empty());
    EXPECT_EQ (engine.getCurrentRoot(), 62);
    EXPECT_TRUE (engine.isSounding());
}

TEST_F (ChordGlideTest, BendValuesStayWithinFourteenBitsAndADepthOfZeroStaysCentred)
{
    // At depth 2 an octave asks for six times the range and is held at 16383 or 0. A depth of 0
    // has no range to divide by and gives the centre, as does pressing the same key again.
    struct Case { int depth, secondKey, target; };

    const std::vector<Case> cases {
        { 2,  72, 16383 },
        { 2,  48, 0 },
        { 0,  72, 8192 },
        { 48, 60, 8192 },
        { 1,  62, 16383 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "depth " << c.depth << ", key " << c.secondKey);
        // The depth is set before the notes because the target is worked out when the second key
        // arrives.
        midiManager().setMpePitchBendDepth (c.depth);
        const auto out = play (engine, { noteOn (0, c4), noteOn (10, c.secondKey) }, 5000);

        ASSERT_FALSE (engine.getBendRamps().empty());
        EXPECT_EQ (engine.getBendRamps().front().target, (float) c.target);

        const auto bends = bendsOn (out, only (out, isNoteOn).front().message.getChannel());
        // When the target is the centre there may be nothing to send, so an empty list is accepted
        // too.
        EXPECT_TRUE (bends.empty() || bends.back().second == c.target);

        // Ends the chord before the next case. Otherwise its first key would glide from this chord
        // instead of starting a new one.
        play (engine, { noteOff (0, c.secondKey) }, 1);
        EXPECT_TRUE (engine.getBendRamps().empty());
    }
}

// The first call stops 1000 samples into a ramp of 2205. Going back to 60 then aims at the centre,
// starting from the value reached so far and with a full ramp length again, so the pitch does not
// jump.
TEST_F (ChordGlideTest, ANewKeyRetargetsTheRampsFromWhereTheyStand)
{
    play (engine, { noteOn (0, c4), noteOn (100, 72) }, 1100);
    const auto midway = engine.getBendRamps().front().current;
    EXPECT_GT (midway, 8192.0f);
    EXPECT_LT (midway, 10239.0f);

    // One sample is too short to reach the first update at 32, so the ramp is seen just as the new
    // key set it.
    play (engine, { noteOn (0, c4) }, 1);
    const auto& ramp = engine.getBendRamps().front();
    EXPECT_EQ (ramp.target, 8192.0f);
    EXPECT_EQ (ramp.samplesLeft, 2205);
    EXPECT_FLOAT_EQ (ramp.increment, (8192.0f - ramp.current) / 2205.0f);
}

// Each unit of bend amount adds 50 ms. An amount of 10 is 500 ms, or 24000 samples at 48 kHz, and
// 100 is five seconds, or 220500 samples at 44.1 kHz.
TEST_F (ChordGlideTest, GlideLengthFollowsTheBendAmount)
{
    struct Case { int amount; float rate; int length; };

    for (const auto& c : { Case { 1, 44100.0f, 2205 }, Case { 10, 48000.0f, 24000 }, Case { 100, 44100.0f, 220500 } })
    {
        SCOPED_TRACE (c.amount);
        engine.prepare (c.rate);
        engine.bendAmount = c.amount;
        play (engine, { noteOn (0, c4), noteOn (1, 62) }, 2);

        EXPECT_EQ (engine.getBendRamps().front().length, c.length);
        play (engine, { noteOff (0, 62) }, 1);
    }
}

TEST_F (ChordGlideTest, AChordTypeWithFewerNotesMovesTheExtraNotesWithTheChord)
{
    engine.chordType = 3;   // Major9: five notes
    engine.scale = 0;
    play (engine, { noteOn (0, c4) }, 1);

    engine.chordType = 0;   // Major Scale: three notes
    play (engine, { noteOn (0, 62) }, 1);

    // The new type supplies targets for three notes only. The other two, 71 and 74, still sound
    // and move by the root's step of 2 to 73 and 76, so no sounding note is left behind without a
    // ramp.
    EXPECT_EQ (notesOf (engine.getBendTargets()), (std::vector<int> { 62, 66, 69, 73, 76 }));
    EXPECT_EQ (engine.getBendRamps().size(), 5u);
}

// The change of setting acts when the next key arrives. The note-off then carries 60, the number
// that was sent at the start, and not 72, the pitch it had been bent to. The centre follows, so
// that a later note on that channel starts in tune.
TEST_F (ChordGlideTest, SwitchingBendOffCentresTheGlidedChannelsAtTheNextKey)
{
    const auto glided = play (engine, { noteOn (0, c4), noteOn (10, 72) }, 4000);
    const auto firstChannel = only (glided, isNoteOn).front().message.getChannel();

    engine.bendEnabled = false;
    const auto out = play (engine, { noteOn (0, 64), noteOff (3000, 64) }, 4000);

    EXPECT_EQ (describe (out).front(), "0 off 60 ch" + std::to_string (firstChannel));
    EXPECT_EQ (describe (out)[1], "0 bend 8192 ch" + std::to_string (firstChannel));
    EXPECT_EQ (only (out, isBend).size(), 3u) << "only the three centres; no ramp runs on";
    EXPECT_TRUE (engine.getBendRamps().empty());
}

// The second note is due at 1102, about 1000 samples into the glide that began at 100. Its ramp
// runs while it is silent, but the value is sent only when the note starts, and lies between the
// centre and the target.
TEST_F (ChordGlideTest, ANoteStrummedDuringAGlideStartsWhereItsRampStands)
{
    engine.strumOffset = 10;    // 1102 samples apart at 44.1 kHz
    const auto out = play (engine, { noteOn (0, c4), noteOn (100, 72), noteOff (4000, 72) }, 4100, 256);

    const auto ons = only (out, isNoteOn);
    ASSERT_EQ (ons.size(), 3u);
    const auto lateChannel = ons[1].message.getChannel();
    const auto bends = bendsOn (out, lateChannel);

    ASSERT_FALSE (bends.empty());
    EXPECT_EQ (bends.front().first, ons[1].time) << "no bend on its channel before it sounds";
    EXPECT_GT (bends.front().second, 8192);
    EXPECT_LT (bends.front().second, 10239);

    // It is sent just before the note-on.
    const auto it = std::find_if (out.begin(), out.end(), [&] (auto& m) { return m.message.isNoteOn() && m.message.getChannel() == lateChannel; });
    // Checked first because the next line looks at the message before this one. The bend has to
    // come before the note-on, or the note would begin at the wrong pitch.
    ASSERT_NE (it, out.begin());
    EXPECT_TRUE ((it - 1)->message.isPitchWheel());
}

//==============================================================================
TEST_F (ChordEngineTest, StoredFormHoldsElevenIntegerAttributesInOrder)
{
    engine.enabled = true;
    engine.key = 2;
    engine.scale = 1;
    engine.chordType = 51;
    engine.octaveOffset = 3;
    engine.inversion = 0;
    engine.velocityOffset = 40;
    engine.strumOffset = 25;
    engine.strumOffsetMode = 2;
    engine.bendEnabled = true;
    engine.bendAmount = 7;

    juce::XmlElement element ("Chords");
    engine.toXml (element);

    EXPECT_EQ (element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<Chords enabled=\"1\" key=\"2\" scale=\"1\" chordType=\"51\" octaveOffset=\"3\" inversion=\"0\" "
               "velocityOffset=\"40\" strumOffset=\"25\" strumOffsetMode=\"2\" bendEnabled=\"1\" bendAmount=\"7\"/>");

    QBChordEngine other (&processor->getManager());
    SettingsSpy spy;
    other.addListener (&spy);
    other.loadFromXml (&element);

    juce::XmlElement copy ("Chords");
    other.toXml (copy);
    // Passing false makes the order of the attributes count in the comparison.
    EXPECT_TRUE (copy.isEquivalentTo (&element, false));
    EXPECT_EQ (spy.calls, 11) << "one notification per changed value";

    spy.calls = 0;
    other.loadFromXml (&element);
    other.loadFromXml (nullptr);
    EXPECT_EQ (spy.calls, 0) << "nothing changed";
    // The spy is destroyed before the engine, so it is removed first and the engine is not left
    // with a pointer to a dead listener.
    other.removeListener (&spy);
}

// A missing attribute reads as 0 and not as the default, which matters for the scale and the
// inversion, whose defaults are both 2. Text that is not a number also reads as 0. Values too high
// or too low go to the nearest end of the range, so scale 42 becomes 41.
TEST_F (ChordEngineTest, MissingAttributesReadAsZeroAndDamagedValuesAreHeldInRange)
{
    struct Case { const char* xml; const char* attribute; int expected; };

    const std::vector<Case> cases {
        { "<Chords key=\"3\"/>",            "scale",            0 },
        { "<Chords key=\"3\"/>",            "inversion",        0 },
        { "<Chords key=\"3\"/>",            "chordType",        0 },
        { "<Chords key=\"30\"/>",           "key",              11 },
        { "<Chords scale=\"42\"/>",         "scale",            41 },
        { "<Chords chordType=\"99\"/>",     "chordType",        51 },
        { "<Chords chordType=\"-1\"/>",     "chordType",        0 },
        { "<Chords key=\"-5\"/>",           "key",              0 },
        { "<Chords inversion=\"9\"/>",      "inversion",        4 },
        { "<Chords strumOffset=\"1000000000\"/>", "strumOffset", 100 },
        { "<Chords bendAmount=\"-20\"/>",   "bendAmount",       0 },
        { "<Chords strumOffsetMode=\"7\"/>", "strumOffsetMode", 2 },
        { "<Chords key=\"abc\"/>",          "key",              0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        // A new engine for each case keeps a value loaded by an earlier row from passing as the
        // result of this one.
        QBChordEngine loaded (&processor->getManager());
        const auto element = juce::parseXML (c.xml);
        loaded.loadFromXml (element.get());

        juce::XmlElement stored ("Chords");
        loaded.toXml (stored);
        EXPECT_EQ (stored.getIntAttribute (c.attribute), c.expected);
    }
}

//==============================================================================
class ChordLayerTest : public ChordEngineTest
{
protected:
    ChordLayerTest()
    {
        processor->setRateAndBufferSizeDetails (44100.0, 512);
        processor->prepareToPlay (44100.0, 512);
        buffer.setSize (2, 512);
        layerChords().enabled = true;
        layerChords().setRandomSeed (3);
    }

    // Runs while the processor still exists, since base class members are destroyed after this
    // body.
    ~ChordLayerTest() override { processor->releaseResources(); }

    QBLayer& layer()                { return processor->getManager().getLayer (0); }
    QBChordEngine& layerChords()    { return layer().getChordEngine(); }

    Timeline playLayer (const Timeline& input, int length)
    {
        return playInBlocks (input, length, 512, [this] (juce::MidiBuffer& in, juce::MidiBuffer& out, int n)
        {
            buffer.clear();
            // The view refers to the first n samples of the shared buffer without copying them, so
            // a shorter last block needs no new buffer.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
            layer().processBlock (view, in, out);
        });
    }

    juce::AudioBuffer<float> buffer;
};

// Without glide the second key retriggers, giving two chords and six note-ons. With glide it bends
// the first chord, so there are three, and 4096 samples are enough for the ramp to finish.
// Switching off releases the sounding chord at sample 0 and centres the three channels only where
// they were bent.
TEST_F (ChordLayerTest, DisablingWhileAChordSoundsReleasesItAtTheNextBlock)
{
    struct Case { bool glide; int bends; };

    for (const auto& c : { Case { false, 0 }, Case { true, 3 } })
    {
        SCOPED_TRACE (c.glide);
        layerChords().enabled = true;
        layerChords().bendEnabled = c.glide;
        const auto on = playLayer ({ noteOn (0, c4), noteOn (10, 67) }, 4096);
        ASSERT_EQ (only (on, isNoteOn).size(), c.glide ? 3u : 6u);

        layerChords().enabled = false;
        const auto off = playLayer ({ noteOn (100, 72), noteOff (200, 72) }, 1024);

        // Leaves out 72, whose release at 200 belongs to the key played after the switch-off and
        // not to the chord.
        const auto offs = only (off, [] (auto& m) { return m.isNoteOff() && m.getNoteNumber() != 72; });
        EXPECT_EQ (offs.size(), 3u);

        for (const auto& m : offs)
            EXPECT_EQ (m.time, 0);

        EXPECT_EQ (only (off, [] (auto& m) { return m.isPitchWheel() && m.getPitchWheelValue() == 8192; }).size(), (size_t) c.bends);
        EXPECT_EQ (describe (only (off, isNoteOn)), (std::vector<std::string> { "100 on 72 ch2 v100" }))
            << "the played note passes unchanged once the generator is off";
        EXPECT_FALSE (layerChords().isSounding());

        // A further run must be silent, or the release would be repeated in later blocks.
        EXPECT_TRUE (playLayer ({}, 1024).empty()) << "released once";
    }
}

// The generator comes before the arpeggiator, which therefore holds the three chord notes for one
// played key. The list is sorted because only its contents matter here, not the order in which the
// notes arrived.
TEST_F (ChordLayerTest, TheArpeggiatorTakesTheChordInsteadOfThePlayedKey)
{
    auto& arp = layer().getArpEngine();
    arp.setActive (true, false);

    playLayer ({ noteOn (0, c4) }, 512);
    auto held = arp.getHeldNotes();
    std::sort (held.begin(), held.end());
    EXPECT_EQ (held, (std::vector<int> { 60, 63, 67 }));

    // The root's release ends the chord, and with it every key the arpeggiator holds.
    playLayer ({ noteOff (0, c4) }, 512);
    EXPECT_TRUE (arp.getHeldNotes().empty());

    arp.setActive (false, false);
}

} // namespace
