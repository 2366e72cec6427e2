/*
 * Drives the delay with impulses, sines and bursts and measures where the echoes land, in samples.
 * The fixture's processor owns the playhead, and the delay reaches its tempo through the manager,
 * so a test can change the tempo after building the delay and see the effect follow. Times come
 * either from milliseconds or from note divisions of the tempo, and both are limited by the dotted
 * whole note and by lines of twelve seconds. The later tests change time or tempo while the delay
 * exists, and check that the sound stays continuous, bounded and free of allocations.
 */
#include "engine/effects/QBDelay.h"

#include "EffectSignals.h"
#include "EffectTestSupport.h"

#include "core/QBManager.h"
#include "core/QBPlayhead.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "support/AllocationCounter.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace effectsignals;

constexpr int blockSize = 512;
// 50 ms are 2400 samples at 48 kHz and 2205 at 44.1 kHz, so 3000 is late enough for both rates
// used here. A test at more than 60 kHz would need a later impulse.
constexpr int impulseAt = 3000;   // after the glides of the first update (the mix takes 50 ms)

using Attributes = std::initializer_list<std::pair<const char*, juce::String>>;

/** The indices after the impulse where a channel carries more than `threshold`. */
std::vector<int> echoes (const juce::AudioBuffer<float>& output, int channel, float threshold = 0.05f)
{
    // The search starts one sample after the impulse, which leaves out the dry signal, and the
    // results are delays rather than buffer positions. An echo smeared over two samples above the
    // threshold would give two entries, so comparing with a one-element list also checks that it
    // falls on a single sample.
    std::vector<int> found;

    for (int i = impulseAt + 1; i < output.getNumSamples(); ++i)
        if (std::abs (output.getSample (channel, i)) > threshold)
            found.push_back (i - impulseAt);

    return found;
}

class QBDelayTest : public ::testing::Test
{
protected:
    QBPlayhead& playhead()      { return processor->getPlayhead(); }

    /** A delay of the processor's manager, prepared at `sampleRate` after the tempo is set. */
    std::unique_ptr<QBDelay> makeDelay (double sampleRate, double bpm, Attributes attributes)
    {
        // The sample rate is assigned directly, so the lengths are recomputed once rate and tempo
        // are both in place. Later changes of tempo alone need only setTempo.
        playhead().sampleRate = sampleRate;
        playhead().setTempo (bpm, true);
        playhead().recomputeLengths();

        // The delay is given a pointer to a manager that belongs to the processor. The tests keep
        // the delay in a local variable, so it is gone before the fixture destroys the processor.
        auto delay = std::make_unique<QBDelay> (&processor->getManager());
        prepare (*delay, sampleRate, blockSize);
        delay->updateParameters (makeSlot (effectDelay, attributes));
        return delay;
    }

    /** An impulse on both channels through the delay, long enough for echoes `longest` late. */
    static juce::AudioBuffer<float> impulseResponse (QBDelay& delay, int longest)
    {
        // The signal runs one block past the longest expected echo, so an echo that comes somewhat
        // late is still seen and reported at its actual position.
        return processed (delay, makeImpulse (2, impulseAt + longest + blockSize, impulseAt), blockSize);
    }

    // Members are constructed in this order and destroyed in reverse: the program kind and JUCE
    // must be set up before the processor is created and must outlast it.
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor { createProcessor() };
};

TEST_F (QBDelayTest, TheLongestDelayIsADottedWholeNoteOfTheTempoWithinTwelveSeconds)
{
    const auto delay = makeDelay (44100.0, 120.0, {});
    EXPECT_DOUBLE_EQ (playhead().samplesPerBar, 88200.0);
    // A dotted whole note is one and a half bars: 1.5 * 88200 = 132300.
    EXPECT_EQ (delay->getMaximumDelay(), 132300);
    EXPECT_FLOAT_EQ (delay->getLeftTimeInSamples(), 22050.0f) << "\"1/4\"";
    EXPECT_FLOAT_EQ (delay->getRightTimeInSamples(), 44100.0f) << "\"1/2\"";

    // The delay is not prepared or updated again; the limit follows the playhead. At 90 BPM a beat
    // is 29400 samples, and six beats are 176400.
    playhead().setTempo (90.0, true);
    EXPECT_EQ (delay->getMaximumDelay(), 176400);

    // The lines hold the dotted whole note of 30 BPM, the slowest within twelve seconds.
    EXPECT_EQ (QBDelay::capacityFor (44100), 529200);
    // A beat is now two seconds, so six beats are exactly the twelve seconds of the lines.
    playhead().setTempo (30.0, true);
    EXPECT_EQ (delay->getMaximumDelay(), 529200);
}

TEST_F (QBDelayTest, EchoesArriveAtTheTimeOrDivisionAsked)
{
    struct Case
    {
        const char* what;
        double sampleRate, bpm;
        Attributes attributes;
        // In samples after the impulse, on both channels.
        int expected;
    };

    // A free time is also held to the dotted whole note: at 400 BPM that is 6 * 7200 = 43200
    // samples, short of the 48000 asked, while at 300 BPM it is 57600 and the time fits. Divisions
    // are limited to 0 to 21, and halves round to the even neighbour: 6.5 to 6 (1.5 beats) but 7.5
    // to 8 (two thirds of a beat). SYNC_RATE_LEFT wins over RATE_LEFT when both are present.
    const Case cases[] {
        { "1000 ms, free, at 300 BPM",      48000.0, 300.0, { { "SYNC", "0" }, { "TIME_LEFT", "1000" } }, 48000 },
        { "1000 ms limited at 400 BPM",     48000.0, 400.0, { { "SYNC", "0" }, { "TIME_LEFT", "1000" } }, 43200 },
        { "\"1/4\" at 120 BPM, 44.1 kHz",   44100.0, 120.0, { { "RATE_LEFT", "7" } }, 22050 },
        { "division 21 is a beat",          48000.0, 100.0, { { "RATE_LEFT", "21" } }, 28800 },
        { "above 21 stays a beat",          48000.0, 120.0, { { "RATE_LEFT", "40" } }, 24000 },
        { "below 0 is \"1/1D\", the longest", 48000.0, 120.0, { { "RATE_LEFT", "-3" } }, 144000 },
        { "6.5 rounds to 6, \"1/4D\"",      48000.0, 120.0, { { "RATE_LEFT", "6.5" } }, 36000 },
        { "7.5 rounds to 8, \"1/4T\"",      48000.0, 120.0, { { "RATE_LEFT", "7.5" } }, 16000 },
        { "SYNC_RATE_LEFT 5 over RATE_LEFT 2", 48000.0, 120.0, { { "SYNC_RATE_LEFT", "5" }, { "RATE_LEFT", "2" } }, 24000 },
        { "SYNC_RATE_LEFT 15 is \"1/4\"",   48000.0, 120.0, { { "SYNC_RATE_LEFT", "15" }, { "RATE_LEFT", "2" } }, 24000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // No feedback, no spread and a full echo level leave one echo of height 1 on both
        // channels. An initializer_list cannot be extended, so the case's attributes are joined to
        // these in a vector; they come last and would replace a value of the same name.
        std::vector<std::pair<const char*, juce::String>> attributes { { "FEEDBACK", "0" }, { "SPREAD", "0" }, { "DRY_WET", "1" } };
        attributes.insert (attributes.end(), c.attributes.begin(), c.attributes.end());

        auto delay = makeDelay (c.sampleRate, c.bpm, {});
        juce::XmlElement slot = makeSlot (effectDelay);

        for (const auto& [name, value] : attributes)
            slot.setAttribute (name, value);

        // This second update replaces the defaults given by makeDelay before any audio has run.
        delay->updateParameters (slot);
        const auto output = impulseResponse (*delay, c.expected);

        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ (echoes (output, channel), std::vector<int> { c.expected }) << "channel " << channel;
            EXPECT_NEAR (output.getSample (channel, impulseAt + c.expected), 1.0f, 1.0e-4f);
        }
    }
}

TEST_F (QBDelayTest, TheStandaloneProgramNeverSyncs)
{
    // Takes effect over the fixture's plug-in setting, although the processor was already created
    // under that one.
    const QBProgramKind::ScopedOverride standalone { true };
    const auto delay = makeDelay (48000.0, 120.0, { { "SYNC", "1" }, { "TIME_LEFT", "250" }, { "RATE_LEFT", "7" },
                                                    { "FEEDBACK", "0" }, { "SPREAD", "0" }, { "DRY_WET", "1" } });
    EXPECT_FALSE (delay->isSynced());
    // 250 ms are 12000 samples, whereas a synced "1/4" would be 24000. The response is long enough
    // to show either.
    EXPECT_EQ (echoes (impulseResponse (*delay, 24000), 0), std::vector<int> { 12000 });
}

TEST_F (QBDelayTest, SpreadSendsTheRightTimeToTheRightChannel)
{
    // Left 20 ms (960 samples), right 40 ms (1920).
    struct Case { const char* spread; std::vector<int> left, right; };

    // Expected echo positions per channel. The response of 3000 samples reaches beyond both times,
    // so an echo of the wrong line would appear in the list as well.
    const Case cases[] {
        { "0", { 960 }, { 960 } },          // the left echo on both channels; line B idle
        { "1", { 960 }, { 1920 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("SPREAD ") + c.spread);
        const auto delay = makeDelay (48000.0, 120.0, { { "SYNC", "0" }, { "TIME_LEFT", "20" }, { "TIME_RIGHT", "40" },
                                                        { "FEEDBACK", "0" }, { "SPREAD", c.spread }, { "DRY_WET", "1" } });
        const auto output = impulseResponse (*delay, 3000);
        EXPECT_EQ (echoes (output, 0), c.left);
        EXPECT_EQ (echoes (output, 1), c.right);
    }
}

TEST_F (QBDelayTest, FeedbackRepeatsTheEchoAtItsLevel)
{
    const auto delay = makeDelay (48000.0, 120.0, { { "SYNC", "0" }, { "TIME_LEFT", "10" }, { "FEEDBACK", "0.5" },
                                                    { "SPREAD", "0" }, { "DRY_WET", "1" } });
    const auto output = impulseResponse (*delay, 2000);
    // The fifth echo, at 2400, is inside the buffer but has only 0.0625 of the level. The default
    // threshold of 0.05 would list it; 0.1 ends the list after the fourth, at 0.125.
    ASSERT_EQ (echoes (output, 0, 0.1f), (std::vector<int> { 480, 960, 1440, 1920 }));

    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR (output.getSample (0, impulseAt + 480 * k), std::pow (0.5f, (float) (k - 1)), 1.0e-4f) << "echo " << k;
}

TEST_F (QBDelayTest, WithoutDryWetTheEchoesComeInAtATenth)
{
    const auto delay = makeDelay (48000.0, 120.0, { { "SYNC", "0" }, { "TIME_LEFT", "10" }, { "FEEDBACK", "0" }, { "SPREAD", "0" } });
    const auto output = impulseResponse (*delay, 1000);
    // The dry level stays at 1 next to an echo of 0.1, so the default is not a crossfade, which
    // would lower the dry signal to 0.9.
    EXPECT_NEAR (output.getSample (0, impulseAt), 1.0f, 1.0e-6f) << "the dry signal at full level";
    EXPECT_NEAR (output.getSample (0, impulseAt + 480), 0.1f, 1.0e-5f);
}

TEST_F (QBDelayTest, ResetClearsBothLines)
{
    const auto delay = makeDelay (48000.0, 120.0, { { "SYNC", "0" }, { "TIME_LEFT", "20" }, { "TIME_RIGHT", "40" },
                                                    { "FEEDBACK", "0.5" }, { "SPREAD", "1" }, { "DRY_WET", "1" } });
    auto signal = makeImpulse (2, impulseAt + 4000, impulseAt);
    juce::MidiBuffer midi;
    // Ends 100 samples after the impulse: both lines hold it by then, but the first echo is not
    // due until 960.
    juce::AudioBuffer<float> head (signal.getArrayOfWritePointers(), 2, 0, impulseAt + 100);
    delay->processBlock (head, midi);
    delay->reset();

    // The input here is silent. Without the reset the echoes would come out 860 and 1820 samples
    // into this stretch, so it must be exactly zero.
    juce::AudioBuffer<float> rest (signal.getArrayOfWritePointers(), 2, impulseAt + 100, 3900);
    delay->processBlock (rest, midi);

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ (signal.getMagnitude (channel, impulseAt + 100, 3900), 0.0f) << "channel " << channel;
}

TEST_F (QBDelayTest, TimeChangesGlideWithoutAJump)
{
    const auto delay = makeDelay (48000.0, 120.0, { { "SYNC", "0" }, { "TIME_LEFT", "10" }, { "FEEDBACK", "0" },
                                                    { "SPREAD", "0" }, { "DRY_WET", "1" } });
    // 48000 samples are 200 whole periods of 200 Hz, so playing the same signal twice makes no
    // step at the seam that could be taken for one of the delay's.
    const auto input = makeSine (200.0, 48000.0, 48000, 0.5f, 2);
    auto output = processed (*delay, input, blockSize);
    // Moves the echo from 480 to 1440 samples while the line is full of signal; the next pass
    // starts with the glide.
    delay->updateParameters (makeSlot (effectDelay, { { "SYNC", "0" }, { "TIME_LEFT", "30" }, { "FEEDBACK", "0" },
                                                         { "SPREAD", "0" }, { "DRY_WET", "1" } }));
    output = processed (*delay, input, blockSize);

    // Dry plus echo: a sine of at most 1 changes by less than 0.03 per sample at 200 Hz; a
    // jump of the read position would step by up to 2.
    float largestStep = 0.0f;

    // The first 100 ms after the change, where a jump of the read position would show.
    for (int i = 1; i < 4800; ++i)
        largestStep = juce::jmax (largestStep, std::abs (output.getSample (0, i) - output.getSample (0, i - 1)));

    EXPECT_LT (largestStep, 0.05f);
}

TEST_F (QBDelayTest, AnUnmusicallySlowTempoKeepsTheLinesBounded)
{
    const auto delay = makeDelay (48000.0, 120.0, {});

    // At 1 BPM a dotted whole note would last six minutes. The lines were sized when the delay was
    // prepared at 120 BPM, so the maximum has to stay at their twelve seconds.
    for (const auto bpm : { 1.0, 0.01 })
    {
        playhead().setTempo (bpm, true);
        EXPECT_EQ (delay->getMaximumDelay(), (int) (QBDelay::longestDelaySeconds * 48000.0)) << bpm << " BPM";
    }

    // Every division is held to the lines.
    delay->updateParameters (makeSlot (effectDelay, { { "RATE_LEFT", "0" }, { "FEEDBACK", "0" }, { "SPREAD", "0" }, { "DRY_WET", "1" } }));
    const auto output = impulseResponse (*delay, delay->getMaximumDelay());
    EXPECT_EQ (echoes (output, 0), std::vector<int> { delay->getMaximumDelay() });
}

TEST_F (QBDelayTest, AJumpToAMuchSlowerTempoKeepsTheLinesAndMovesTheEchoesWithoutAllocating)
{
    // RATE_LEFT 4 is "1/2", one second at this tempo.
    const auto delay = makeDelay (48000.0, 120.0, { { "FEEDBACK", "0" }, { "SPREAD", "0" }, { "DRY_WET", "1" }, { "RATE_LEFT", "4" } });

    // "1/2" at 20 BPM is six seconds; "1/1D" would be eighteen, beyond the lines.
    playhead().setTempo (20.0, true);
    ASSERT_EQ (delay->getMaximumDelay(), QBDelay::capacityFor (48000));

    // Starts at 1 so that the check fails unless the thread really stores its count.
    std::size_t allocations = 1;
    // The echo is due at sample 3000 + 288000 = 291000, within the 300000.
    auto signal = makeImpulse (2, 300000, impulseAt);

    std::thread audioThread ([&]
    {
        // The delay and the signal exist before counting starts. An empty MidiBuffer and a
        // two-channel AudioBuffer that refers to existing data do not allocate, so a count above
        // zero would come from processBlock.
        const ScopedAllocationCounter counter;
        juce::MidiBuffer midi;

        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, signal.getNumSamples() - start));
            delay->processBlock (block, midi);
        }

        allocations = counter.count();
    });

    // The count and the signal are written on the other thread and may be read only after the
    // join.
    audioThread.join();
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (echoes (signal, 0), std::vector<int> { 288000 }) << "\"1/2\" at 20 BPM";
}

/** The energy of a channel over `length` samples from `start`. */
double energy (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    const auto* data = buffer.getReadPointer (channel, start);
    double sum = 0.0;

    for (int i = 0; i < length; ++i)
        sum += (double) data[i] * (double) data[i];

    return sum;
}

/** A 40 ms burst of 200 Hz under a Hann window, at `at`. */
juce::AudioBuffer<float> makeBurst (double sampleRate, int numSamples, int at)
{
    juce::AudioBuffer<float> signal (2, numSamples);
    signal.clear();
    const auto length = (int) (sampleRate * 0.04);

    for (int i = 0; i < length; ++i)
    {
        // The window is zero at both ends, so the burst starts and stops without a click that
        // would add energy of its own. The caller has to leave room for the whole burst after
        // `at`.
        const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / length);
        const auto value = (float) (0.5 * window * std::sin (juce::MathConstants<double>::twoPi * 200.0 * i / sampleRate));

        for (int c = 0; c < 2; ++c)
            signal.setSample (c, at + i, value);
    }

    return signal;
}

TEST_F (QBDelayTest, AHostRampingItsTempoEveryBlockNeverSilencesTheEchoes)
{
    // A burst echoed every quarter note with full feedback: at a steady tempo every window of
    // a beat holds one echo at the burst's level. The host then ramps from 120 to 126 BPM over
    // a second, one step per block, and holds 126.
    constexpr double rate = 44100.0;
    const auto delay = makeDelay (rate, 120.0, { { "RATE_LEFT", "7" }, { "FEEDBACK", "1" }, { "SPREAD", "0" }, { "DRY_WET", "1" } });
    auto signal = makeBurst (rate, (int) (rate * 3.5), impulseAt);

    const auto rampStart = (int) rate, rampLength = (int) rate;
    juce::MidiBuffer midi;

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        // The tempo moves before the block is processed, by about 0.07 BPM per block of 512
        // samples, and jmin holds it at 126 once the second is over.
        if (start >= rampStart)
            playhead().setTempo (120.0 + 6.0 * juce::jmin (1.0, (double) (start - rampStart) / rampLength), true);

        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, signal.getNumSamples() - start));
        delay->processBlock (block, midi);
    }

    // The first echo alone, then every window of a beat to the end: never below half the level
    // (a quarter of the energy).
    const auto beat = 22050;
    // Starting half a beat after the burst leaves out the dry signal. The window runs from 14025
    // to 36075 and contains only the echo at 25050, which ends before the ramp begins at 44100.
    const auto firstEcho = energy (signal, 0, impulseAt + beat / 2, beat);
    // The loop below compares with a fraction of this energy; if the delay were silent from the
    // start, zero against zero would pass.
    ASSERT_GT (firstEcho, 1.0);

    // The windows keep the length of a beat at 120 BPM, which is longer than the spacing at 126,
    // and overlap by nine tenths, so a gap between echoes cannot slip between two of them.
    for (int start = impulseAt + beat / 2; start + beat <= signal.getNumSamples(); start += beat / 10)
        ASSERT_GE (energy (signal, 0, start, beat), 0.25 * firstEcho) << "the beat from sample " << start;

    // By the end the echoes come every quarter note of 126 BPM: 21000 samples apart.
    EXPECT_FLOAT_EQ (delay->getLeftTimeInSamples(), 21000.0f);
    const auto end = signal.getNumSamples();
    // The position of the largest absolute sample in [from, to); the earliest one wins a tie.
    const auto lastPeak = [&signal] (int from, int to)
    {
        int at = from;

        for (int i = from; i < to; ++i)
            if (std::abs (signal.getSample (0, i)) > std::abs (signal.getSample (0, at)))
                at = i;

        return at;
    };

    // The last 21000 samples span one echo period. The echo before is searched within 2000 samples
    // of where it should be, wide enough to measure a wrong spacing instead of assuming the right
    // one.
    const auto latest = lastPeak (end - 21000, end);
    const auto before = lastPeak (latest - 21000 - 2000, latest - 21000 + 2000);
    EXPECT_NEAR (latest - before, 21000, 2);
}

} // namespace
