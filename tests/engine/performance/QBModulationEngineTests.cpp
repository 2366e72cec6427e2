/*
 * Drives a modulation engine through a test fixture and checks what it computes, when it moves and
 * whom it tells. Shape values are first read straight from a phase. Blocks are then processed,
 * with the phase coming either from the host position (synced) or from the engine's own running
 * phase (free), to check position, step and target values. An engine moves only once it has a
 * target, so the tests that process blocks add one first. Later tests count sequencer passes,
 * compare listener calls and host reports for the same setter, and measure allocations during
 * processing.
 */
#include "ModulationTestSupport.h"

#include "core/QBExposedParameter.h"
#include "support/AllocationCounter.h"

#include <array>
#include <cmath>
#include <thread>

namespace
{

using Shape = QBModulationShapeTypes;
using Motion = QBModulationMotion;

constexpr float peak = 1.0264235f;               // the triangle's and the saws' top
// Four bars of four beats are 16 beats of half a second each, so 8 s x 44100 = 352800 samples.
constexpr juce::int64 samplesPerLoop = 352800;   // loop "4" at 120 BPM and 44.1 kHz
// A loop holds four cycles, so one cycle is 88200 samples, or two seconds. Host positions in the
// synced tests are built from this.
constexpr juce::int64 samplesPerCycle = samplesPerLoop / 4;

using ModulationEngineTest = ModulationTest;

//==============================================================================
TEST_F (ModulationEngineTest, ShapesAtKnownPhases)
{
    struct Case
    {
        const char* what;
        Shape shape;
        Motion motion;
        // The phase counted in cycles: the whole part is the cycle and the fraction is the place
        // within it. 1.25 is a quarter into the second cycle, which ping-pong reads backward.
        float x;
        float expected;
    };

    // Reversing reads the shape at 1 - x, so the reversed square at 0.25 is read at 0.75, in its
    // high half. The sine rows would give -1 if the sine followed the motion, because the mirrored
    // place of 0.25 is 0.75.
    const Case cases[] {
        { "square starts low",              Shape::Square,      Motion::Loop,     0.0f,   -1.0f },
        { "square's second half is high",   Shape::Square,      Motion::Loop,     0.5f,   1.0f },
        { "square reversed",                Shape::Square,      Motion::Reverse,  0.25f,  1.0f },
        { "triangle's peak",                Shape::Triangle,    Motion::Loop,     0.5f,   peak },
        { "triangle's bottom",              Shape::Triangle,    Motion::Loop,     0.0f,   -1.0f },
        { "saw's bottom",                   Shape::Saw,         Motion::Loop,     0.0f,   -1.0f },
        { "saw's top, reversed at 0",       Shape::Saw,         Motion::Reverse,  0.0f,   peak },
        { "inverted saw starts at 1",       Shape::InvertedSaw, Motion::Loop,     0.0f,   1.0f },
        { "inverted saw's bottom",          Shape::InvertedSaw, Motion::Reverse,  0.0f,   -peak },
        { "inverted saw at half way",       Shape::InvertedSaw, Motion::Loop,     0.5f,   1.0f - (peak + 1.0f) / 2.0f },
        { "sine at a quarter",              Shape::Sine,        Motion::Loop,     0.25f,  1.0f },
        { "sine at a quarter, reversed",    Shape::Sine,        Motion::Reverse,  0.25f,  1.0f },
        { "sine at a quarter, ping-pong",   Shape::Sine,        Motion::PingPong, 1.25f,  1.0f },
    };

    for (const auto& c : cases)
    {
        // Names the failing row, since all the rows share one expectation.
        SCOPED_TRACE (c.what);
        engine().setSelectedShapeType (c.shape, false);
        engine().setMotion (c.motion, false);
        EXPECT_NEAR (engine().getShapeValue (c.x), c.expected, 1.0e-5f);
    }
}

TEST_F (ModulationEngineTest, SawRisesOrFallsWithTheMotionAndTheSineIgnoresIt)
{
    engine().setSelectedShapeType (Shape::Saw, false);

    // Over four cycles: whether each cycle's saw rises, for each motion.
    const std::pair<Motion, std::array<bool, 4>> cases[] {
        { Motion::Loop,     { true, true, true, true } },
        { Motion::Reverse,  { false, false, false, false } },
        { Motion::PingPong, { true, false, true, false } },
    };

    for (const auto& [motion, rises] : cases)
    {
        engine().setMotion (motion, false);

        // The points 0.1 and 0.9 lie inside the cycle, away from the jump at its ends, so
        // comparing them gives the direction of the whole ramp.
        for (int cycle = 0; cycle < 4; ++cycle)
        {
            const auto early = engine().getShapeValue ((float) cycle + 0.1f);
            const auto late = engine().getShapeValue ((float) cycle + 0.9f);
            EXPECT_EQ (late > early, rises[(size_t) cycle]) << "motion " << (int) motion << ", cycle " << cycle;
            // The saw has to stay between -1 and the peak in either direction; mirroring the phase
            // must not widen the range.
            EXPECT_GE (juce::jmin (early, late), -1.0f);
            EXPECT_LE (juce::jmax (early, late), peak);
        }
    }

    engine().setSelectedShapeType (Shape::Sine, false);

    // A step of 0.37 does not divide a cycle, so the eleven phases from 0 to 3.7 fall on different
    // places in all four cycles, the ones ping-pong reads backward included.
    for (float x = 0.0f; x < 4.0f; x += 0.37f)
    {
        engine().setMotion (Motion::Loop, false);
        const auto loop = engine().getShapeValue (x);

        for (const auto motion : { Motion::PingPong, Motion::Reverse })
        {
            engine().setMotion (motion, false);
            // The comparison is exact on purpose: the motion must not touch the sine's phase, not
            // even by a rounding error.
            EXPECT_EQ (engine().getShapeValue (x), loop) << x;
        }
    }
}

TEST_F (ModulationEngineTest, TheSequencerPlaysTheStepUnderThePhase)
{
    engine().setSelectedShapeType (Shape::Sequencer, false);

    // Every step gets its own value, so a result tells which step was read. Dividing by 40 keeps
    // the highest one, 31 / 40, below 1.
    for (int step = 0; step < QBModulationEngine::numSequencerSteps; ++step)
        engine().setSequencerStepValue (step, (float) step / 40.0f);

    // With four steps, phase 0.99 gives 0.99 x 4 = 3.96, which is step 3, and 0.3 gives 1.2, which
    // is step 1. A stored value v from 0 to 1 comes out as 2v - 1, so step 3 with 0.075 gives
    // -0.85.
    engine().setSequencerLenghtStepsNumber (4);
    EXPECT_FLOAT_EQ (engine().getShapeValue (0.99f), 2.0f * (3.0f / 40.0f) - 1.0f);
    EXPECT_FLOAT_EQ (engine().getShapeValue (0.3f), 2.0f * (1.0f / 40.0f) - 1.0f);

    // Phase 0 read backward is place 1.0, and 1.0 x 4 would be step 4, one past the last step in
    // use. The index has to stop at 3.
    engine().setMotion (Motion::Reverse, false);
    EXPECT_FLOAT_EQ (engine().getShapeValue (0.0f), 2.0f * (3.0f / 40.0f) - 1.0f) << "the last step, clamped";

    engine().setMotion (Motion::Loop, false);
    engine().setSequencerLenghtStepsNumber (32);
    EXPECT_FLOAT_EQ (engine().getShapeValue (0.0f), -1.0f);
}

//==============================================================================
TEST_F (ModulationEngineTest, ASyncedEngineFollowsTheHostPositionOverFourCyclesALoop)
{
    ASSERT_TRUE (engine().isSyncActive()) << "a plug-in's engine starts synced";
    // The sample positions below hold only if the playhead's loop has this length, so a different
    // length ends the test here.
    ASSERT_EQ (playhead().barLengths[(size_t) QBLoopLength::four], (double) samplesPerLoop);
    engine().addModulationToParamsList ("VOLUME MASTER", {}, false);
    engine().setMotion (Motion::PingPong, false);

    // The folded position shows the phase: forward on cycles 0 and 2, backward on 1 and 3.
    const std::pair<juce::int64, float> cases[] {
        { 0,                                     0.0f },
        { samplesPerCycle / 2,                   0.5f },
        { samplesPerCycle,                       0.0f },    // phase 1.0
        { samplesPerCycle + samplesPerCycle / 4, 0.75f },   // phase 1.25, backward
        { 3 * samplesPerCycle / 2 + samplesPerLoop, 0.5f }, // the next loop
        { samplesPerLoop + samplesPerCycle / 4,  0.25f },
    };

    // The host position is taken modulo the loop and divided by the cycle. The fifth row is
    // 485100: less one loop of 352800 that leaves 132300, which is phase 1.5 and folds to 0.5. The
    // third row pins the boundary, where phase 1.0 itself reads as 0.
    for (const auto& [hostPosition, position] : cases)
    {
        processAt (engine(), hostPosition);
        EXPECT_NEAR (engine().getPosition(), position, 1.0e-6f) << "at " << hostPosition;
    }

    engine().setMotion (Motion::Reverse, false);
    processAt (engine(), samplesPerCycle);
    EXPECT_FLOAT_EQ (engine().getPosition(), 1.0f) << "phase 1.0 exactly, read backward";
    // getPhase() returns only the phase of the free-running mode. In sync the place comes from the
    // host position and shows in getPosition() instead.
    EXPECT_EQ (engine().getPhase(), 0.0f) << "the free phase stands while synced";
}

// A free engine takes its phase from its rate, 1 Hz here by default, and wraps after four cycles
// rather than after one. That gives 4 x 44100 = 176400 samples.
TEST_F (ModulationEngineTest, AFreshFreeEngineStartsAgainAfterFourCycles)
{
    engine().setSyncActive (false, false);
    engine().addModulationToParamsList ("VOLUME MASTER", {}, false);
    ASSERT_FLOAT_EQ (engine().getPhaseIncrement(), 1.0f / 44100.0f);

    juce::int64 samples = 0;
    auto previous = engine().getPhase();

    // The limit of 705600 samples is four times the expected length, so an engine that never wraps
    // ends the loop and fails below instead of hanging.
    while (samples < 2 * samplesPerLoop)
    {
        // Blocks of one sample show the wrap on the very sample where it happens.
        process (engine(), 1);
        ++samples;

        if (engine().getPhase() < previous)
            break;

        previous = engine().getPhase();
    }

    // The wrap puts the phase back to exactly 0 and carries no remainder over.
    EXPECT_EQ (engine().getPhase(), 0.0f);
    // The margin of 1% is 1764 samples and leaves room for rounding in the many small increments.
    EXPECT_NEAR ((double) samples, 4.0 * 44100.0, 0.01 * 4.0 * 44100.0);
}

TEST_F (ModulationEngineTest, WithoutTargetsOrWithBypassAllNothingMoves)
{
    engine().setSyncActive (false, false);
    engine().setSelectedShapeType (Shape::Sequencer, false);
    engine().setInfinityActive (true, false);
    // Without a target the block leaves the phase at 0, although the engine is free and has a
    // rate.
    process (engine(), 64);   // no target yet
    EXPECT_EQ (engine().getPhase(), 0.0f);
    EXPECT_EQ (engine().getPosition(), 0.0f);

    engine().addModulationToParamsList ("VOLUME MASTER", {}, false);
    // At 1 Hz, 1000 samples move the phase to about 0.023, which is clearly above 0 and far from a
    // wrap.
    process (engine(), 1000);
    const auto phase = engine().getPhase();
    const auto position = engine().getPosition();
    const auto value = valueOf (engine(), 0);
    ASSERT_GT (phase, 0.0f);

    // Bypassing everything freezes the engine where it is: phase, position and the target's last
    // value all stay, and none of them goes back to a start value.
    engine().setBypassAllActive (true);
    process (engine(), 1000);
    EXPECT_EQ (engine().getPhase(), phase);
    EXPECT_EQ (engine().getPosition(), position);
    EXPECT_EQ (valueOf (engine(), 0), value);

    engine().setBypassAllActive (false);
    // Removing the targets freezes the phase as well, without resetting it. The target's value is
    // not compared again, since there is no target 0 left to read.
    engine().removeAllModulations();
    process (engine(), 1000);
    EXPECT_EQ (engine().getPhase(), phase);
    EXPECT_EQ (engine().getPosition(), position);
}

// The engine is synced here, so the host position alone decides the square's half: half a cycle in
// gives 1, position 0 gives -1.
TEST_F (ModulationEngineTest, TargetsTakeTheShapeAtTheBlocksLastSampleUnlessBypassed)
{
    engine().setSelectedShapeType (Shape::Square, false);
    engine().addModulationToParamsList ("VOLUME MASTER", {}, false);
    // The third field is the target's bypass. This target stays in the list at index 1 but is not
    // written.
    engine().addModulationToParamsList ("PAN MASTER", { 0.0f, 0.0f, true }, false);
    ASSERT_EQ (valueOf (engine(), 0), QBModulationParameter::initialValue);

    processAt (engine(), samplesPerCycle / 2);
    EXPECT_EQ (valueOf (engine(), 0), 1.0f);
    EXPECT_EQ (valueOf (engine(), 1), QBModulationParameter::initialValue) << "a bypassed target keeps its value";

    processAt (engine(), 0);
    EXPECT_EQ (valueOf (engine(), 0), -1.0f);
}

// Both engines run equally far and both are retriggered, so the setting on engine 0 is the only
// difference between them.
TEST_F (ModulationEngineTest, ARetriggerRestartsOnlyAFreeEngineThatAsksForIt)
{
    for (int i = 0; i < 2; ++i)
    {
        engine (i).setSyncActive (false, false);
        engine (i).addModulationToParamsList ("VOLUME MASTER", {}, false);
        process (engine (i), 1000);
    }

    engine (0).setRetriggerActive (true, false);
    // Read before the retrigger, because engine 1 must keep exactly this phase.
    const auto untouched = engine (1).getPhase();

    for (int i = 0; i < 2; ++i)
        engine (i).retrigger();

    EXPECT_EQ (engine (0).getPhase(), 0.0f);
    EXPECT_EQ (engine (1).getPhase(), untouched);
}

//==============================================================================
/** A synced sequencer with infinity on; blocks put the host on a chosen step of the first cycle. */
class ModulationInfinityTest : public ModulationTest
{
protected:
    // The target is needed for the engine to process at all, and layer 1 is selected because
    // passes count only while the selected layer sounds.
    ModulationInfinityTest()
    {
        engine().addModulationToParamsList ("VOLUME MASTER", {}, false);
        engine().setSelectedShapeType (Shape::Sequencer, false);
        engine().setInfinityActive (true, false);
        manager().setSelectedLayer (1);
    }

    // Plays one block in the middle of a step, with layer 1 sounding or silent for that block
    // alone. Step 5 is 88200 x 5.5 / 32, about 15159 samples, so rounding cannot slip into a
    // neighbouring step. The formula assumes a sequence of 32 steps.
    void playStep (int step, bool sounding)
    {
        setLayerSounding (1, sounding);
        processAt (engine(), (juce::int64) ((double) samplesPerCycle * ((double) step + 0.5) / 32.0));
        // Silences the layer again, so that no block inherits the sound of the one before it.
        setLayerSounding (1, false);

        // The step is checked only for the sequencer, as one test plays these blocks with a saw. A
        // failed assertion leaves this method but not the calling test.
        if (engine().getSelectedShapeType() == Shape::Sequencer)
            ASSERT_EQ (engine().getCurrentStep(), step);
    }

    // Returns a copy of all the steps, so a snapshot taken earlier can be compared after the
    // engine has changed its own.
    std::array<float, QBModulationEngine::numSequencerSteps> steps()
    {
        std::array<float, QBModulationEngine::numSequencerSteps> values {};

        for (int i = 0; i < (int) values.size(); ++i)
            values[(size_t) i] = engine().getSequencerStepValue (i);

        return values;
    }
};

TEST_F (ModulationInfinityTest, TheSequenceChangesOnTheCountedReturnToStepZeroThatFindsTheLayerSounding)
{
    engine().setInfinityCounter (2, false);
    const auto initial = steps();
    ModulationListenerSpy spy;
    // Added after the counter is set, so the counter's own notification is not in the list checked
    // at the end.
    engine().addListener (&spy);

    // The last two fields are the state expected after the block, with changed measured against
    // the initial steps. A pass is an arrival at step 0 from another step while the layer sounds,
    // so a block elsewhere has to come before each return. The first row sounds but is not on step
    // 0, so it counts nothing.
    const struct { int step; bool sounding; juce::uint8 passes; bool changed; } blocks[] {
        { 5, true,  0, false },
        { 0, false, 0, false },   // a silent return does not count
        { 9, false, 0, false },
        { 0, true,  1, false },
        { 0, true,  1, false },   // still the same pass
        { 31, false, 1, false },
        { 0, true,  0, true },    // the second counted pass: new steps, count again from 0
    };

    for (const auto& b : blocks)
    {
        playStep (b.step, b.sounding);
        EXPECT_EQ (engine().getPassCount(), b.passes) << "step " << b.step;
        EXPECT_EQ (steps() != initial, b.changed) << "step " << b.step;
    }

    const auto randomised = steps();

    for (size_t i = 0; i < initial.size(); ++i)
    {
        EXPECT_NE (randomised[i], initial[i]) << "every step changes, those beyond the step count too: " << i;
        // Random values stay from 0 up to but not including 1, within the range a step may hold.
        EXPECT_GE (randomised[i], 0.0f);
        EXPECT_LT (randomised[i], 1.0f);
    }

    // Replacing the whole sequence gives one notification, not one for each step, and the earlier
    // blocks give none.
    EXPECT_EQ (spy.calls, std::vector<std::string> { "sequence" });
    engine().removeListener (&spy);
}

TEST_F (ModulationInfinityTest, AnotherLayerOrAnotherShapeDoesNotCount)
{
    // With a counter of 1 a single counted pass would already change the steps, so unchanged steps
    // show that nothing was counted.
    engine().setInfinityCounter (1, false);
    const auto initial = steps();

    manager().setSelectedLayer (2);
    playStep (4, true);
    playStep (0, true);
    EXPECT_EQ (steps(), initial) << "layer 2 is selected, layer 1 sounds";

    // Selects the sounding layer again, which leaves the shape as the only reason not to count.
    manager().setSelectedLayer (1);
    engine().setSelectedShapeType (Shape::Saw, false);
    playStep (4, true);
    playStep (0, true);
    EXPECT_EQ (steps(), initial) << "only the sequencer counts passes";
}

// The count goes up first and is then compared for equality with the counter. With a counter of 0
// the first pass gives 1, which does not match. Only pass 256 wraps the eight-bit count from 255
// to 0 and changes the sequence.
TEST_F (ModulationInfinityTest, ACounterOfZeroWaitsForTheCountToWrapAfter255)
{
    engine().setInfinityCounter (0, false);
    const auto initial = steps();

    for (int pass = 1; pass <= 255; ++pass)
    {
        // Leaves step 0 silently, so that the next block is a new return and counts once.
        playStep (7, false);
        playStep (0, true);
    }

    EXPECT_EQ (engine().getPassCount(), 255);
    EXPECT_EQ (steps(), initial);

    playStep (7, false);
    playStep (0, true);
    EXPECT_NE (steps(), initial);
    EXPECT_EQ (engine().getPassCount(), 0);
}

TEST_F (ModulationInfinityTest, ChangingTheInfinitySettingsStartsTheCountAgain)
{
    engine().setInfinityCounter (3, false);
    playStep (6, false);
    playStep (0, true);
    ASSERT_EQ (engine().getPassCount(), 1);

    engine().setInfinityCounter (4, false);
    EXPECT_EQ (engine().getPassCount(), 0);

    // Counts a pass again before infinity is switched off, so that the zero below comes from the
    // switch and not from the counter change above.
    playStep (6, false);
    playStep (0, true);
    engine().setInfinityActive (false, false);
    EXPECT_EQ (engine().getPassCount(), 0);
}

//==============================================================================
TEST_F (ModulationEngineTest, SettersNotifyOnlyAChangeAndReportItToTheHost)
{
    ModulationListenerSpy spy;
    engine().addListener (&spy);

    struct Row
    {
        const char* what;
        std::function<void()> set;
        const char* notification;
        // The shape is kind 5, so for engine 0 its index is 58 + 4 x 5 + 0 = 78.
        int parameterIndex;   // 58 + 4 x kind + engine
        // The value the host receives, scaled to the range 0 to 1. A choice is reported at the
        // middle of its slot: shape 3 of 6 is (3 + 0.5) / 6, about 0.583, which stays clear of the
        // borders between slots.
        float reported;
    };

    const Row rows[] {
        { "shape",     [this] { engine().setSelectedShapeType (Shape::Saw, false); },  "shape 3",     78, 3.5f / 6.0f },
        { "sync",      [this] { engine().setSyncActive (false, false); },              "sync 0",      58, 0.0f },
        { "loop",      [this] { engine().setLoopLengthRate (QBLoopLength::half, false); }, "loop 3",  70, 3.5f / 9.0f },
        { "rate",      [this] { engine().setFrequency (40.05f, false); },              "rate 40.05",  66, 0.5f },
        { "retrigger", [this] { engine().setRetriggerActive (true, false); },          "retrigger 1", 62, 1.0f },
        { "motion",    [this] { engine().setMotion (Motion::Reverse, false); },        "motion 2",    74, 2.5f / 3.0f },
        { "infinity",  [this] { engine().setInfinityActive (true, false); },           "infinity 1",  82, 1.0f },
        { "counter",   [this] { engine().setInfinityCounter (16, false); },            "counter 16",  86, 0.25f },
    };

    // The rows share one engine and run in order, but each changes a different setting, so a row
    // always starts from a value that differs from the one it sets.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto& parameter = *processor->getParameters()[row.parameterIndex];
        HostReportSpy reports;
        parameter.addListener (&reports);
        // Drops the calls of earlier rows, since the comparison below expects exactly one entry.
        spy.calls.clear();

        row.set();
        EXPECT_EQ (spy.calls, std::vector<std::string> { row.notification });
        // Must hold before the first value is read, as an empty list has no element 0.
        ASSERT_EQ (reports.values.size(), 1u);
        EXPECT_NEAR (reports.values[0], row.reported, 1.0e-6f);

        // The same value again: nothing at all.
        row.set();
        EXPECT_EQ (spy.calls.size(), 1u);
        EXPECT_EQ (reports.values.size(), 1u);

        // The spy lives only for this row, so it has to leave the parameter before it is
        // destroyed.
        parameter.removeListener (&reports);
    }

    engine().removeListener (&spy);
}

// The host gets the rate as a scaled value, and converting that back could differ in the last
// digits. The exact comparison makes sure the engine keeps the hertz it was given. The engine is
// still synced here, so the increment follows the rate even when it is not in use.
TEST_F (ModulationEngineTest, TheRateComesBackFromItsHostReportUnchanged)
{
    for (const auto hertz : { 13.3f, 0.37f, 79.99f, 1.1f })
    {
        engine().setFrequency (hertz, false);
        EXPECT_EQ (engine().getFrequency(), hertz);
        EXPECT_FLOAT_EQ (engine().getPhaseIncrement(), hertz / 44100.0f);
    }
}

TEST_F (ModulationEngineTest, TheStandaloneProgramRunsFreeWhateverItIsTold)
{
    // Has to exist before the processor is created, because the engine already starts free, and
    // has to last through the setters, which are ignored in this mode.
    const QBProgramKind::ScopedOverride standalone (true);
    auto fresh = createProcessor();
    auto& e = fresh->getManager().getModulationEngine (0);
    EXPECT_FALSE (e.isSyncActive());

    e.setSyncActive (true, false);
    e.setLoopLengthRate (QBLoopLength::one, false);
    EXPECT_FALSE (e.isSyncActive());
    EXPECT_EQ (e.getLoopLengthRate(), QBLoopLength::four);

    e.addModulationToParamsList ("VOLUME MASTER", {}, false);
    // 441 samples are 10 ms at 44.1 kHz, enough to see the engine's own phase move although sync
    // was asked for.
    block.setSize (2, 441);
    e.process (block);
    EXPECT_GT (e.getPhase(), 0.0f);
}

// Unlike the settings with a host parameter, these do not compare with the old value first:
// switching off a bypass that is already off, or writing a step's own value back, still calls the
// listeners.
TEST_F (ModulationEngineTest, SettingsWithoutAHostParameterAlwaysNotify)
{
    ModulationListenerSpy spy;
    engine().addListener (&spy);

    engine().setBypassAllActive (false);
    engine().setSequencerLenghtStepsNumber (32);
    engine().setSequencerStepValue (3, engine().getSequencerStepValue (3));
    engine().resetSequence();
    engine().randomizeSequence();

    EXPECT_EQ (spy.calls, (std::vector<std::string> { "bypass all 0", "sequence", "sequence", "sequence", "sequence" }));
    engine().removeListener (&spy);

    // The number of steps in use is held between 1 and 32: 0 becomes 1 and 200 becomes 32.
    engine().setSequencerLenghtStepsNumber (0);
    EXPECT_EQ (engine().getSequencerLengthStepsNumber(), 1);
    engine().setSequencerLenghtStepsNumber (200);
    EXPECT_EQ (engine().getSequencerLengthStepsNumber(), 32);
    engine().setSequencerStepValue (40, 0.3f);   // no such step: ignored
    // A step's value is limited to 1, so 1.7 is stored as 1.0. An index out of range is dropped
    // instead of being moved to the nearest step.
    engine().setSequencerStepValue (2, 1.7f);
    EXPECT_EQ (engine().getSequencerStepValue (2), 1.0f);
}

// A rate below zero becomes an increment of 0 and does not run the phase backward. The engine is
// free and has a target, so nothing else holds it still.
TEST_F (ModulationEngineTest, ANegativeRateStandsStill)
{
    engine().setSyncActive (false, false);
    engine().addModulationToParamsList ("VOLUME MASTER", {}, false);
    engine().setFrequency (-3.0f, false);
    process (engine(), 500);
    EXPECT_EQ (engine().getPhase(), 0.0f);
    EXPECT_EQ (engine().getPhaseIncrement(), 0.0f);
}

//==============================================================================
TEST_F (ModulationEngineTest, BlocksAndLookupsAllocateNothingEvenWhenInfinityRandomises)
{
    // Every engine moves targets; the first re-randomises its sequence on every counted pass.
    const auto keys = std::array { QBModulationEngine::makeTargetKey ("VOLUME MASTER"),
                                   QBModulationEngine::makeTargetKey ("FILTER FREQUENCY 2 (1)"),
                                   QBModulationEngine::makeTargetKey ("PAN LAYER 3") };
    // Built once out here, so that the lookup by plain name is measured without the cost of making
    // the string.
    const juce::String plainName ("DELAY FEEDBACK Master (4)");

    for (int i = 0; i < QBManager::numModulationEngines; ++i)
    {
        for (const auto& key : keys)
            engine (i).addModulationToParamsList (key.name, { 0.5f, 0.1f, false }, false);

        engine (i).addModulationToParamsList (plainName, { 0.5f, 0.1f, false }, false);
    }

    engine (0).setSelectedShapeType (Shape::Sequencer, false);
    engine (0).setInfinityActive (true, false);
    // With a counter of 1 and a sounding layer, each return to step 0 randomises the sequence,
    // which brings that work into the measured blocks.
    engine (0).setInfinityCounter (1, false);
    setLayerSounding (0, true);

    const auto runBlocks = [this, &keys, &plainName] (int numBlocks)
    {
        std::size_t allocations = 0;
        auto sum = 0.0f;

        // The blocks run on a thread of their own, as they would in a host, away from the message
        // thread that runs the test.
        std::thread audioThread ([&]
        {
            // Created inside the thread's function, so that starting the thread is not part of the
            // count.
            const ScopedAllocationCounter counter;

            // Even blocks start at sample 44100, half way through the cycle, and odd ones at
            // sample 10. A step lasts about 2756 samples, so a block of 512 from sample 10 stays
            // within step 0. Eight blocks therefore make four counted passes.
            for (int b = 0; b < numBlocks; ++b)
            {
                // Every second block returns to step 0: a new counted pass.
                playhead().samplePosition = (b % 2 == 0) ? samplesPerCycle / 2 : 10;

                for (int i = 0; i < QBManager::numModulationEngines; ++i)
                    engine (i).process (block);

                // The three keys take turns while the flag alternates. As three is odd, every key
                // is looked up with both flag values.
                for (int lookup = 0; lookup < 140; ++lookup)
                    for (int i = 0; i < QBManager::numModulationEngines; ++i)
                        sum += engine (i).getModulationValueForParameter (keys[(size_t) lookup % keys.size()], lookup % 2 == 0).value
                             + engine (i).getModulationValueForParameter (plainName, false).value;
            }

            allocations = counter.count();
        });

        // The thread writes to this function's local variables by reference, so it has to end
        // before they are read or go out of scope.
        audioThread.join();
        EXPECT_TRUE (std::isfinite (sum));
        return allocations;
    };

    // Sized before the measured runs, so that the buffer's own memory is not counted.
    block.setSize (2, 512);
    runBlocks (4);   // warm-up: the first notifications from another thread set up the message queue
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // Read after the warm-up, which has already randomised the steps, so that a difference can
    // only come from the measured blocks.
    const auto before = engine (0).getSequencerStepValue (0);
    EXPECT_EQ (runBlocks (8), 0u);
    // Without this check, zero allocations could simply mean that the randomising was never
    // reached.
    EXPECT_NE (engine (0).getSequencerStepValue (0), before) << "the counted blocks re-randomised";

    setLayerSounding (0, false);
    // Lets the messages still queued by the last blocks be delivered while the engines exist.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

} // namespace
