/*
 * Checks what the arpeggiator engine plays, sample by sample. Keys and pedal go in as MIDI through
 * play(), which runs the engine in blocks and returns events on a timeline that continues from
 * call to call; the tests compare their times, notes, velocities and channels. A few also read the
 * engine's own clock, step and note-on counts, which must agree with what was sent. Cases that
 * need time 0 and an empty engine build a new processor and reset positions. The last fixture
 * sends the same kind of input through a whole layer.
 */
#include "engine/performance/QBArpEngine.h"

#include "ArpTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

/** Records the MIDI manager's releases of a layer as "notes off <channel> <layer>". */
struct ReleaseSpy : public QBMidiManager::Listener
{
    // The recorded text is just the two numbers, such as "1 1". to_string promotes the juce::uint8
    // values to int, so they come out as digits and not as characters.
    void allNotesOffForLayer (juce::uint8 c, juce::uint8 l) override   { calls.push_back (std::to_string (c) + " " + std::to_string (l)); }
    std::vector<std::string> calls;
};

// Six steps of "1/16": the note-ons of steps 0 to 5, the last step starting at 27563.
constexpr int sixSteps = 33075;

//==============================================================================
TEST_F (ArpTest, ModesPlayTheHeldNotesInTheOrderTheyWerePressed)
{
    // Keys are deliberately not in pitch order: with 64, 60, 67 "up" must give 64 first, which a
    // version sorting by pitch would not do. All six steps are compared, so the point where the
    // order wraps or turns is covered.
    struct Case
    {
        const char* name;
        QBArpeggiatorMode mode;
        std::vector<int> keys;          // in pressing order
        std::vector<int> expected;      // note-ons of six steps
    };

    const auto noNotes = (QBArpeggiatorMode) 9;

    // Turning at the ends does not repeat the end note, so three keys cycle over 4 steps and two
    // keys over 2. By the same formula, 2 x (n - 1), one key would give a cycle of 0, which makes
    // the single key a case of its own.
    const std::vector<Case> cases {
        { "up",             QBArpeggiatorMode::up,     { 64, 60, 67 }, { 64, 60, 67, 64, 60, 67 } },
        { "down",           QBArpeggiatorMode::down,   { 64, 60, 67 }, { 67, 60, 64, 67, 60, 64 } },
        { "up-down",        QBArpeggiatorMode::upDown, { 64, 60, 67 }, { 64, 60, 67, 60, 64, 60 } },
        { "down-up",        QBArpeggiatorMode::downUp, { 64, 60, 67 }, { 67, 60, 64, 60, 67, 60 } },
        { "up-down, two",   QBArpeggiatorMode::upDown, { 62, 50 },     { 62, 50, 62, 50, 62, 50 } },
        { "down-up, one",   QBArpeggiatorMode::downUp, { 55 },         { 55, 55, 55, 55, 55, 55 } },
        { "all",            QBArpeggiatorMode::all,    { 64, 60 },     { 64, 60, 64, 60, 64, 60, 64, 60, 64, 60, 64, 60 } },
        { "beyond the six", noNotes,                   { 64, 60, 67 }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor = createProcessor();
        positions = {};
        setUp (c.mode);

        juce::MidiBuffer keys;

        for (auto key : c.keys)
            keys.addEvent (keyDown (key), 0);

        const auto events = play (sixSteps, keys);
        EXPECT_EQ (notesPlayed (events), c.expected);
        // emittedCount is the number of notes of one step. Over six steps "all" with two keys
        // plays 12 notes, giving 12 / 6 = 2, and the other modes give 1.
        EXPECT_EQ (arp().emittedCount.load(), c.mode == noNotes ? 0 : (int) (c.expected.size() / 6));
    }
}

TEST_F (ArpTest, RandomModePicksAmongTheHeldNotes)
{
    setUp (QBArpeggiatorMode::random);
    arp().setRandomSeed (7);

    // Steps are 5512.5 samples long, so 200 x 5512 = 1102400 ends just short of step 200 at
    // 1102500 and gives exactly 200 notes. An even share is about 67 per key; more than 40 is
    // asked of each, and the fixed seed keeps the result the same on every run.
    const auto played = notesPlayed (play (200 * 5512, midiOf ({ keyDown (60), keyDown (72), keyDown (65) })));
    ASSERT_EQ (played.size(), 200u);

    for (int key : { 60, 65, 72 })
        EXPECT_GT (std::count (played.begin(), played.end(), key), 40) << key;
}

TEST_F (ArpTest, StepsFollowTheRateAndSwingDelaysEverySecondStep)
{
    struct Case { int swing; std::vector<juce::int64> starts; };

    // Pairs of 11025 samples; the second step starts at 0.5 of the pair without swing and at
    // 0.5 + 25/127 (7682.78 samples) with swing 100.
    for (const auto& c : std::vector<Case> { { 0, { 0, 5513, 11025, 16538 } }, { 100, { 0, 7683, 11025, 18708 } } })
    {
        SCOPED_TRACE (c.swing);
        processor = createProcessor();
        positions = {};
        setUp (QBArpeggiatorMode::up);
        arp().setSwing (c.swing, false);

        // A start between two samples is rounded up: 5512.5 becomes 5513 and 7682.78 becomes 7683.
        // The first step of a pair stays at 11025 with or without swing, so swing does not add up
        // over time.
        const auto times = noteOnTimes (play (22050, midiOf ({ keyDown (60) })));
        EXPECT_EQ (times, c.starts);
    }
}

TEST_F (ArpTest, TheFirstNoteSoundsAtTheStartOfTheFirstBlockWithNotes)
{
    setUp (QBArpeggiatorMode::up);
    // Without keys the engine stays silent and the clock does not run on. If it did, the first key
    // at 1000 would have to wait for the next step instead of sounding at once.
    EXPECT_TRUE (play (1000).empty());

    // The key arrives late in the block; the engine reads the block's keys before it plays.
    juce::MidiBuffer late;
    late.addEvent (keyDown (60), 400);
    const auto events = play (512, late);

    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.front(), (ArpEvent { 1000, 1, true, 60, 100 }));
}

TEST_F (ArpTest, ATempoChangeActsFromTheNextBlockWithoutRestartingTheClock)
{
    setUp (QBArpeggiatorMode::up);
    // Block size equals the length, so this is one block and the tempo changes exactly between two
    // blocks.
    auto events = play (4000, midiOf ({ keyDown (60) }), 4000);
    EXPECT_EQ (noteOnTimes (events), (std::vector<juce::int64> { 0 }));

    // At 240 beats per minute the clock, at 4000, is past the second step's start (2756.25).
    manager().getPlayhead().setTempo (240.0, false);
    // Step 1 is already due when the block begins, so it sounds right at 4000 instead of being
    // dropped. The following ones keep to the grid counted from 0: 2 x 2756.25 gives 5513 and 3 x
    // 2756.25 gives 8269.
    events = play (6000, {}, 6000);
    EXPECT_EQ (noteOnTimes (events), (std::vector<juce::int64> { 4000, 5513, 8269 }));
}

//==============================================================================
TEST_F (ArpTest, ADensityRatchetsTheStepOnlyWhileTheSequencerIsOn)
{
    struct Case { int density; bool sequencerOn; size_t triggers; };

    // The density is an index and not the number of sounds: 0 to 5 stand for 1, 2, 3, 4, 6 and 8
    // triggers. The last case has the highest density but no sequencer, and must give the single
    // trigger of a plain step.
    for (const auto& c : std::vector<Case> { { 5, true, 8 }, { 4, true, 6 }, { 3, true, 4 }, { 2, true, 3 },
                                             { 1, true, 2 }, { 0, true, 1 }, { 5, false, 1 } })
    {
        SCOPED_TRACE ("density " + std::to_string (c.density) + (c.sequencerOn ? "" : ", sequencer off"));
        processor = createProcessor();
        positions = {};
        setUp (QBArpeggiatorMode::up);
        arp().setSequencerActive (c.sequencerOn, false);
        arp().setDensityForStep (0, c.density);

        // Step 1 begins at sample 5513, so a stretch of 5513 samples holds step 0 completely and
        // nothing of the next.
        const auto times = noteOnTimes (play (5513, midiOf ({ keyDown (60) })));
        ASSERT_EQ (times.size(), c.triggers);
        EXPECT_EQ (times.front(), 0) << "the first sound is the step's own trigger";

        // Evenly over the step: sub-trigger k starts k / triggers into it.
        for (size_t k = 1; k < times.size(); ++k)
            EXPECT_NEAR ((double) times[k], sixteenth * (double) k / (double) c.triggers, 1.0) << k;
    }
}

TEST_F (ArpTest, RatchetsSpreadOverTheSwungLengthOfTheirStep)
{
    setUp (QBArpeggiatorMode::up);
    arp().setSequencerActive (true, false);
    arp().setSwing (100, false);
    arp().setDensityForStep (1, 1);

    // Step 1 runs from 7683 to 11025: its second trigger halfway through that.
    const auto times = noteOnTimes (play (11025, midiOf ({ keyDown (60) })));
    const auto swingPoint = 11025.0 * (0.5 + 25.0 / 127.0);
    // Density 1 means two triggers. Step 1 begins at 7682.78, so the second lies at (7682.78 +
    // 11025) / 2 = 9353.89 and sounds at 9354; half of an unswung step would put it elsewhere.
    EXPECT_EQ (times, (std::vector<juce::int64> { 0, 7683, (juce::int64) std::ceil ((swingPoint + 11025.0) / 2.0) }));
}

TEST_F (ArpTest, TheSequencersStepSetsVelocityOctaveAndPan)
{
    struct Case { float volume; int octIndex; float pan; int velocity; int shift; };

    // Velocity is the whole part of volume x 127, so 0.5 gives 63 and 0.004 gives 0. Of the octave
    // index only the sign shows in the note: 1 and 2 both raise it by 12, -1 and -2 both lower it
    // by 12.
    const std::vector<Case> cases {
        { 1.0f,   0,  0.0f,  127, 0 },
        { 0.5f,   2, -25.0f, 63,  12 },
        { 0.5f,   1,  50.0f, 63,  12 },
        { 0.004f, -1, 10.0f, 0,  -12 },     // below 1/127: a silent note-on
        { 0.0f,   -2, -50.0f, 0, -12 },
    };

    setUp (QBArpeggiatorMode::up);
    arp().setSequencerActive (true, false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.volume);
        arp().setVolumeForStep (0, c.volume);
        arp().setOctIndexForStep (0, c.octIndex);
        arp().setPanForStep (0, c.pan);

        // A key pressed starts the sequencer at step 0 again; release and idle stop the clock.
        const auto events = play (100, midiOf ({ keyDown (60, 90) }));
        // The events of this block are thrown away, among them the note-off for the round. That
        // leaves the next round with exactly one event, its note-on at step 0.
        play (100, midiOf ({ keyUp (60) }));

        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0].note, 60 + c.shift);
        EXPECT_EQ (events[0].velocity, c.velocity);
        EXPECT_EQ (arp().currentPan, c.pan);
    }

    arp().setSequencerActive (false, false);
    const auto events = play (100, midiOf ({ keyDown (60, 90) }));
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0], (ArpEvent { events[0].time, 1, true, 60, 90 })) << "played velocity, no shift";
    EXPECT_EQ (arp().currentPan, 0.0f);
}

TEST_F (ArpTest, AFurtherKeyRestartsTheSequencerButNotTheNoteOrder)
{
    setUp (QBArpeggiatorMode::up);
    arp().setSequencerActive (true, false);
    arp().setVolumeForStep (0, 1.0f);
    arp().setVolumeForStep (1, 0.5f);
    arp().setVolumeForStep (2, 0.25f);

    // Steps 0, 1 and 2 start at 0, 5513 and 11025, so the key that follows at 12000 falls inside
    // step 2.
    auto events = play (12000, midiOf ({ keyDown (60) }));
    EXPECT_EQ (notesPlayed (events), (std::vector<int> { 60, 60, 60 }));

    // Pressed during step 2: that step runs on with step 0's data, the next plays step 1's, and
    // the pattern goes on from step index 3 over two notes.
    events = play (5000, midiOf ({ keyDown (64) }));
    ASSERT_EQ (noteOnTimes (events), (std::vector<juce::int64> { 16538 }));
    // Two counters run apart here. The note order is at index 3, and 3 modulo 2 selects the second
    // key, 64; the sequencer has restarted and is at step 1, whose volume 0.5 gives velocity 63.
    EXPECT_EQ (events.back(), (ArpEvent { 16538, 1, true, 64, 63 }));
    EXPECT_EQ (arp().currentStep.load(), 1);
}

//==============================================================================
TEST_F (ArpTest, PolyNotesEndAtTheNextTriggerMonoAndLegatoOverlapByTheGate)
{
    struct Case { QBVoiceMode voiceMode; float glide; juce::int64 gate; };

    // Gate = whole part of ((glide x 0.39999998 + 0.5) x 5512.5).
    for (const auto& c : std::vector<Case> { { QBVoiceMode::Poly, 1.0f, 0 },
                                             { QBVoiceMode::Mono, 0.0f, 2756 },
                                             { QBVoiceMode::Legato, 1.0f, 4961 } })
    {
        SCOPED_TRACE ((int) c.voiceMode);
        processor = createProcessor();
        positions = {};
        setUp (QBArpeggiatorMode::up);
        sampler().setVoiceMode (c.voiceMode, false, false);
        sampler().setGlide (c.glide, false, false);

        const auto events = play (11025, midiOf ({ keyDown (60), keyDown (64) }));

        // At one time the note-off comes first: the note it ends was made before.
        const ArpEvent first { 0, 1, true, 60, 100 }, second { 5513, 1, true, 64, 100 }, end { 5513 + c.gate, 1, false, 60, 0 };
        const auto expected = c.gate == 0 ? std::vector<ArpEvent> { first, end, second } : std::vector<ArpEvent> { first, second, end };

        ASSERT_GE (events.size(), 3u);
        EXPECT_EQ (std::vector<ArpEvent> (events.begin(), events.begin() + 3), expected);
    }
}

TEST_F (ArpTest, AMonoNoteEndsAtItsTimeInTheBlockItFallsIntoWhateverTheBlockSize)
{
    // One held note: each note-on is followed, a gate later, by the note-off owed from the
    // trigger before. At 5513 + 2756 the note-off falls into the block after its trigger.
    std::vector<std::vector<ArpEvent>> timelines;

    // The sizes run from one sample to more than a step. With 8192 the second trigger and its owed
    // note-off at 8269 lie in different blocks, so the remaining time has to be carried over.
    for (int blockSize : { 1, 17, 64, 512, 8192 })
    {
        SCOPED_TRACE (blockSize);
        processor = createProcessor();
        positions = {};
        setUp (QBArpeggiatorMode::up);
        sampler().setVoiceMode (QBVoiceMode::Mono, false, false);

        auto events = play (20000, midiOf ({ keyDown (60) }), blockSize);
        const auto release = play (12000, midiOf ({ keyUp (60) }), blockSize);
        events.insert (events.end(), release.begin(), release.end());

        // The balance is checked twice, from the events that went out and from the engine's own
        // counts. A note-off sent but not counted, or counted but not sent, shows up in one of
        // them.
        EXPECT_TRUE (unmatchedNoteOns (events).empty());
        EXPECT_EQ (arp().noteOnCount[60], 0);
        EXPECT_FALSE (arp().hasNotesOut());
        timelines.push_back (events);
    }

    // The run with block size 1 is the reference, where no event has an offset inside its block.
    // One of its events is checked by number, so that all runs being wrong in the same way would
    // still be noticed.
    EXPECT_EQ (timelines[0][2], (ArpEvent { 8269, 1, false, 60, 0 }));

    for (size_t i = 1; i < timelines.size(); ++i)
        EXPECT_EQ (timelines[i], timelines[0]);
}

TEST_F (ArpTest, TwoHeldNotesOnOneOutputNoteKeepTheCountsBalanced)
{
    setUp (QBArpeggiatorMode::all);
    arp().setSequencerActive (true, false);
    arp().setOctIndexForStep (0, 1);

    // Both land on 127 in step 0; step 1 plays them without the octave.
    const auto events = play (5600, midiOf ({ keyDown (120), keyDown (125) }));

    const std::vector<ArpEvent> expected {
        { 0,    1, true,  127, 127 },
        { 0,    1, false, 127, 0 },
        { 0,    1, true,  127, 127 },
        { 5513, 1, false, 127, 0 },
        { 5513, 1, true,  120, 127 },
        { 5513, 1, true,  125, 127 },
    };

    EXPECT_EQ (events, expected);
    EXPECT_EQ (arp().noteOnCount[127], 0);
    EXPECT_EQ (arp().noteOnCount[120], 1);
}

TEST_F (ArpTest, EveryNoteOnIsMatchedOnceTheKeysAreReleased)
{
    setUp (QBArpeggiatorMode::all, QBNoteLength::sixtyFourthTriplet);
    arp().setSequencerActive (true, false);

    for (int step = 0; step < QBArpEngine::numSteps; ++step)
    {
        // Densities repeat every 6 steps and octave indices every 5, so neighbouring steps keep
        // combining them differently. Notes then end on other pitches than those the next step
        // plays, which is where a count could go wrong.
        arp().setDensityForStep (step, step % 6);
        arp().setOctIndexForStep (step, step % 5 - 2);
    }

    auto events = play (30000, midiOf ({ keyDown (60), keyDown (72), keyDown (67), keyDown (48) }));
    const auto rest = play (2000, midiOf ({ keyUp (60), keyUp (72), keyUp (67), keyUp (48) }));
    events.insert (events.end(), rest.begin(), rest.end());

    EXPECT_GT (events.size(), 100u);
    EXPECT_TRUE (unmatchedNoteOns (events).empty());

    for (int note = 0; note < QBArpEngine::numNoteNumbers; ++note)
        ASSERT_EQ (arp().noteOnCount[(size_t) note], 0) << note;
}

//==============================================================================
TEST_F (ArpTest, ThePedalHoldsReleasedKeysUntilItIsLifted)
{
    setUp (QBArpeggiatorMode::up);
    // Events of one block act in their order: the pedal goes down before the keys come up, so both
    // notes stay, still in pressing order.
    play (100, midiOf ({ keyDown (67), keyDown (60), pedal (127), keyUp (67), keyUp (60) }));
    EXPECT_EQ (arp().getHeldNotes(), (std::vector<int> { 67, 60 }));

    // A key pressed again while the pedal holds its note goes with the pedal as well.
    play (100, midiOf ({ keyDown (72), keyUp (72), keyDown (72) }));
    EXPECT_EQ (arp().getHeldNotes(), (std::vector<int> { 67, 60, 72 }));

    // 63 is the highest value that means pedal up in MIDI. Key 72 is physically down at this
    // point, but the pedal had taken its note over, so it goes together with the others.
    play (100, midiOf ({ pedal (63) }));
    EXPECT_TRUE (arp().getHeldNotes().empty());

    // With the pedal up a released key goes at once.
    play (100, midiOf ({ keyDown (50), pedal (20), keyUp (50) }));
    EXPECT_TRUE (arp().getHeldNotes().empty());
}

TEST_F (ArpTest, ReleasingTheLastKeyInMonoOrLegatoReleasesTheLayer)
{
    ReleaseSpy spy;
    manager().getMidiManager().addListener (&spy);

    for (auto voiceMode : { QBVoiceMode::Poly, QBVoiceMode::Mono, QBVoiceMode::Legato })
    {
        SCOPED_TRACE ((int) voiceMode);
        sampler (1).setVoiceMode (voiceMode, false, false);
        setUp (QBArpeggiatorMode::up, QBNoteLength::sixteenth, 1);
        // setUp may itself cause releases, so the list is cleared after it and counts only what
        // the keys do. Every round ends with both keys up, which lets the next voice mode start
        // with nothing held on the same processor.
        spy.calls.clear();

        play (1000, midiOf ({ keyDown (60), keyDown (62) }), 512, 1);
        play (1000, midiOf ({ keyUp (60) }), 512, 1);
        EXPECT_TRUE (spy.calls.empty()) << "a key is still held";

        play (1000, midiOf ({ keyUp (62) }), 512, 1);
        // Mono and Legato give 16 calls, as many as there are MIDI channels, starting with channel
        // 1. Poly gives none, as its notes end with their own note-offs.
        EXPECT_EQ (spy.calls.size(), voiceMode == QBVoiceMode::Poly ? 0u : 16u);

        if (! spy.calls.empty())
            EXPECT_EQ (spy.calls.front(), "1 1");
    }

    manager().getMidiManager().removeListener (&spy);
}

TEST_F (ArpTest, MessagesGoOutOnTheLayersChannel)
{
    struct Case { int setting; int channel; };

    // The setting is limited to 1 to 16: 0 goes out on channel 1, and 17 and 200 on channel 16.
    for (const auto& c : std::vector<Case> { { 0, 1 }, { 5, 5 }, { 16, 16 }, { 17, 16 }, { 200, 16 } })
    {
        SCOPED_TRACE (c.setting);
        manager().getMidiManager().setOutputChannelForLayer (2, (juce::uint8) c.setting);
        setUp (QBArpeggiatorMode::up, QBNoteLength::sixteenth, 2);

        // 6000 samples hold a note-on at 0 and a note-off and note-on at 5513, which makes three
        // events. The release after it ends the last note before the channel changes, so its
        // note-off still goes out on the same channel.
        const auto events = play (6000, midiOf ({ keyDown (60) }), 512, 2);
        play (100, midiOf ({ keyUp (60) }), 512, 2);

        ASSERT_EQ (events.size(), 3u);

        for (const auto& e : events)
            EXPECT_EQ (e.channel, c.channel);
    }
}

TEST_F (ArpTest, IdleBlocksStopTheClockAndEndTheLastNotes)
{
    setUp (QBArpeggiatorMode::up);
    play (7000, midiOf ({ keyDown (60) }));

    // The last note began at 5513 and would have lasted until 11025. With no key left it ends at
    // the start of this block instead, and clock and step index return to 0.
    const auto events = play (600, midiOf ({ keyUp (60) }));
    EXPECT_EQ (events, (std::vector<ArpEvent> { { 7000, 1, false, 60, 0 } }));
    EXPECT_EQ (arp().clockPosition, 0.0);
    EXPECT_EQ (arp().lastStepIndex, 0);

    // The clock starts again from 0 with the next key.
    EXPECT_EQ (noteOnTimes (play (6000, midiOf ({ keyDown (62) }))), (std::vector<juce::int64> { 7600, 7600 + 5513 }));
}

TEST_F (ArpTest, SteadyBlocksAndKeysAllocateNothing)
{
    // Ten keys held in "all" order at "1/64T", every step ratcheting eight times with octaves,
    // in Mono so that note-offs wait for later blocks; in every block an eleventh key goes down
    // and up again under the pedal, and the keyboard presses and releases a twelfth.
    setUp (QBArpeggiatorMode::all, QBNoteLength::sixtyFourthTriplet);
    sampler().setVoiceMode (QBVoiceMode::Mono, false, false);
    sampler().setGlide (1.0f, false, false);
    arp().setSequencerActive (true, false);

    for (int step = 0; step < QBArpEngine::numSteps; ++step)
    {
        arp().setDensityForStep (step, QBArpEngine::maxDensity);
        arp().setOctIndexForStep (step, step % 3 - 1);
    }

    juce::MidiBuffer tenKeys;

    for (int key = 50; key < 70; key += 2)
        tenKeys.addEvent (keyDown (key), 0);

    const auto everyBlock = midiOf ({ pedal (127), keyDown (80), keyUp (80), pedal (0) });
    // Starts at 1 so that the test fails if the thread ends without reaching the count.
    std::size_t allocations = 1;
    std::size_t eventsPlayed = 0;

    std::thread audioThread ([&]
    {
        // These two blocks run before counting starts, so buffers that grow on first use have
        // their size by then. Only the steady state has to be free of allocations.
        play (512, tenKeys);
        play (512, everyBlock);

        const ScopedAllocationCounter counter;

        for (int block = 0; block < 200; ++block)
        {
            arp().noteOn (90, 100);

            // processBlock is called directly here, because play() returns a vector and would add
            // allocations of its own. The fixture's buffers are cleared and reused for the same
            // reason.
            input.clear();
            input.addEvents (everyBlock, 0, -1, 0);
            output.clear();
            arp().processBlock (input, output, 512);
            eventsPlayed += (size_t) output.getNumEvents();

            arp().noteOff (90);
        }

        allocations = counter.count();
    });

    // Joining makes the thread's writes to the two plain counters visible here, so they may not be
    // read earlier. The event count shows that the engine was really playing while nothing was
    // allocated.
    audioThread.join();
    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (eventsPlayed, 2000u);
}

//==============================================================================
/** The engine inside its layer: the layer's MIDI reaches it only while both are on. */
class ArpLayerTest : public ArpTest
{
protected:
    // The layer renders audio as well as MIDI, so the processor has to be prepared first. The rate
    // is set separately because prepareToPlay by itself does not store it in the JUCE base class.
    ArpLayerTest()
    {
        processor->setRateAndBufferSizeDetails (44100.0, 512);
        processor->prepareToPlay (44100.0, 512);
    }

    std::vector<ArpEvent> playLayer (std::initializer_list<juce::MidiMessage> keys, int numSamples = 512)
    {
        juce::AudioBuffer<float> audio (2, numSamples);
        juce::MidiBuffer layerInput = midiOf (keys), layerOutput;
        audio.clear();
        layer (0).processBlock (audio, layerInput, layerOutput);

        std::vector<ArpEvent> events;
        // Positions in the buffer count from the start of the block, and layerTime turns them into
        // times since the first call. The third block of 512 samples thus starts at 1024.
        collect (layerOutput, layerTime, numSamples, events);
        layerTime += numSamples;
        return events;
    }

    juce::int64 layerTime = 0;
};

TEST_F (ArpLayerTest, SwitchingOffReleasesTheLayerAndTheOwedNoteOffsFollowWhenSwitchedOn)
{
    setUp (QBArpeggiatorMode::up);
    EXPECT_EQ (playLayer ({ keyDown (60) }), (std::vector<ArpEvent> { { 0, 1, true, 60, 100 } }));

    arp().setActive (false, false);
    EXPECT_TRUE (arp().getHeldNotes().empty()) << "the MIDI manager's release reaches the engine's keys";
    // The held keys are gone, but the note-on already sent is still counted. This count is what
    // lets the engine send the note-off it owes once blocks reach it again.
    EXPECT_EQ (arp().noteOnCount[60], 1);

    // Off: the layer's notes pass by the engine to the sampler.
    const auto passing = playLayer ({ keyDown (64) });
    ASSERT_EQ (passing.size(), 1u);
    EXPECT_EQ (passing[0].note, 64);
    EXPECT_TRUE (arp().getHeldNotes().empty());

    arp().setActive (true, false);
    // No key is held in this block, and the engine uses it to settle the count: the note-off for
    // 60 comes at its very start, 1024.
    EXPECT_EQ (playLayer ({}), (std::vector<ArpEvent> { { 1024, 1, false, 60, 0 } }));
    EXPECT_EQ (arp().noteOnCount[60], 0);
}

TEST_F (ArpLayerTest, AnInactiveLayerLeavesTheEngineAlone)
{
    setUp (QBArpeggiatorMode::up);
    playLayer ({ keyDown (60) });
    // The clock is read after one block has moved it. It must be the same after a block with the
    // layer off, which shows that the engine was not run at all, and not merely that its notes
    // were dropped.
    const auto clock = arp().clockPosition;

    layer (0).setActive (false, false);
    EXPECT_TRUE (playLayer ({ keyDown (62) }).empty());
    EXPECT_EQ (arp().clockPosition, clock);
}

} // namespace
