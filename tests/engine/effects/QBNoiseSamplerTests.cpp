/*
 * Plays a noise generator through both of its note sources and checks the voice, the rendered
 * samples and the loading of recordings. Keys pressed on a layer's MPE instrument reach the
 * sampler as they happen; while that layer is off, notes come from the MIDI passed with a block.
 * Recordings arrive asynchronously, so makeSampler() and the tests that change the recording run
 * the message loop until the wanted index is in. The fixture's processor supplies the manager
 * whose address the samplers are given, so it has to outlive them.
 */
#include "engine/effects/QBNoiseSampler.h"

#include "EffectSignals.h"
#include "EffectTestSupport.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/effects/QBNoiseVoice.h"
#include "engine/sampler/QBLayer.h"
#include "support/AllocationCounter.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace
{

using namespace effectsignals;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using Attributes = std::initializer_list<std::pair<const char*, juce::String>>;

// Runs the message loop until `index` is the loaded recording, and returns whether that happened.
// A test that needs the new sound must wait for this first, since updateParameters() can return
// before the load is done.
bool waitForRecording (const QBNoiseSampler& sampler, int index)
{
    return runMessageLoopUntil ([&] { return sampler.getLoadedRecording() == index; });
}

class QBNoiseSamplerTest : public ::testing::Test
{
protected:
    QBManager& manager()                            { return processor->getManager(); }
    juce::MPEInstrument& instrument (int layer)     { return manager().getMidiManager().getLayerInstrument (layer); }

    /** A noise generator of a chain (layer 0 to 3, 255 the master), prepared, recording 0 in. */
    std::unique_ptr<QBNoiseSampler> makeSampler (juce::uint8 layer, Attributes attributes = {}, double rate = sampleRate)
    {
        auto sampler = std::make_unique<QBNoiseSampler> (&manager(), layer);
        prepare (*sampler, rate, blockSize);
        sampler->updateParameters (makeSlot (effectNoise, attributes));
        // EXPECT, since ASSERT only works in functions that return void: a failed load is
        // reported, but the sampler is still returned.
        EXPECT_TRUE (waitForRecording (*sampler, 0));
        return sampler;
    }

    /** Keys on the layer's MPE instrument, each on a member channel of its own. */
    void press (int layer, int key)      { instrument (layer).noteOn (2 + key % 12, key, juce::MPEValue::from7BitInt (100)); }
    // The channel must be worked out as in press(), or the instrument finds no note to release. 2
    // + key % 12 gives channels 2 to 13: key 60 uses 2, 62 uses 4 and 64 uses 6, while keys an
    // octave apart would share one.
    void lift (int layer, int key)       { instrument (layer).noteOff (2 + key % 12, key, juce::MPEValue::from7BitInt (0)); }

    /** One block of `input` (silence when 0) with `midi`; what came out. */
    static juce::AudioBuffer<float> render (QBNoiseSampler& sampler, const juce::MidiBuffer& midi = {}, float input = 0.0f)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), input, blockSize);

        // processBlock() takes the MIDI buffer by non-const reference, so it gets a copy and the
        // caller's notes stay as they are.
        auto copy = midi;
        sampler.processBlock (buffer, copy);
        return buffer;
    }

    static juce::MidiBuffer noteOn (int key)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
        return midi;
    }

    static float level (const juce::AudioBuffer<float>& block)     { return block.getRMSLevel (0, 0, block.getNumSamples()); }

    // The order matters: members are built from the top and destroyed from the bottom, so the
    // processor is created with the override and JUCE in place, and is gone before either of them
    // ends.
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor { createProcessor() };
};

//==============================================================================
TEST_F (QBNoiseSamplerTest, AKeyOnTheActiveLayerStartsTheNoiseUnderItsEnvelopeAndItsReleaseFadesIt)
{
    // A 1 s attack and a 0.2 s release (both straight lines), on white noise, measured over
    // four blocks at a time.
    const auto sampler = makeSampler (0, { { "ATTACK", "0.25" }, { "RELEASE", "0.019" }, { "VOLUME", "1" } });
    const auto levelOfFourBlocks = [&]
    {
        // Four blocks are 2048 samples, about 43 ms. The four steps measured after the key press
        // cover some 171 ms of the 1 s attack, so the envelope is still rising at the last one.
        auto sum = 0.0f;

        for (int block = 0; block < 4; ++block)
            sum += level (render (*sampler));

        return sum;
    };

    EXPECT_EQ (levelOfFourBlocks(), 0.0f) << "no note, no noise";

    press (0, 60);
    auto previous = 0.0f;

    for (int step = 0; step < 4; ++step)
    {
        const auto now = levelOfFourBlocks();
        // On a straight ramp from 0 the levels of the steps go as 1 : 3 : 5 : 7, so the smallest
        // growth is 7 / 5 = 1.4. The limit of 1.2 leaves room for the noise's own fluctuation.
        EXPECT_GT (now, previous * 1.2f) << "rising through the attack, step " << step;
        previous = now;
    }

    lift (0, 60);
    EXPECT_FALSE (sampler->getVoice().isKeyDown());
    previous = levelOfFourBlocks();

    for (int step = 0; step < 3; ++step)
    {
        const auto now = levelOfFourBlocks();
        EXPECT_LT (now, previous) << "falling through the release, step " << step;
        previous = now;
    }

    // The fifth group since the key was lifted: 5 x 2048 samples are 213 ms, just past the 0.2 s
    // release, so the next group must be exactly silent.
    levelOfFourBlocks();
    EXPECT_EQ (levelOfFourBlocks(), 0.0f) << "silent after the release";
}

TEST_F (QBNoiseSamplerTest, TwoKeysShareTheOneVoice)
{
    const auto sampler = makeSampler (0);
    auto& voice = sampler->getVoice();

    press (0, 60);
    press (0, 64);
    render (*sampler);
    EXPECT_EQ (voice.getCurrentlyPlayingNote(), 64) << "the second key takes the voice over";

    // The voice answers only to the latest key. If lifting 60 ended it, letting go of an old key
    // after pressing a new one would cut the new note.
    lift (0, 60);
    EXPECT_TRUE (voice.isKeyDown()) << "the first key's release finds nothing under its number";

    lift (0, 64);
    EXPECT_FALSE (voice.isKeyDown());
}

TEST_F (QBNoiseSamplerTest, TheOutputIsTheRecordingAtHalfTheVolumeOnTopOfTheSignal)
{
    const auto sampler = makeSampler (0, { { "VOLUME", "1" } });
    press (0, 60);
    // The test does not assume that a note begins at frame 0, so the position is read between the
    // key press and the block that moves it.
    const auto start = sampler->getVoice().getPosition();
    const auto output = render (*sampler, {}, 0.25f);

    // With recording and output both at 48 kHz and no tuning, output sample i comes from frame
    // start + i, wrapped at the end of the loop. Volume 1 contributes a half: a recorded 0.4 over
    // the input of 0.25 gives 0.25 + 0.5 x 0.4 = 0.45.
    const auto sound = sampler->getSound();
    ASSERT_NE (sound, nullptr);

    // No attack, and a decay from 1 to a sustain of 1: the envelope stays at 1.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (output.getSample (c, i),
                         0.25f + 0.5f * sound->getSamples().getSample (c, ((int) start + i) % sound->getLength()), 1.0e-6f)
                << "channel " << c << ", sample " << i;
}

TEST_F (QBNoiseSamplerTest, TuneAndRatesSetHowFastTheLoopMoves)
{
    struct Case { const char* tune; double outputRate; double ratio; };

    // The ratio is 2^(semitones / 12) x recording rate / output rate: 12 semitones at equal rates
    // double the speed, and a 48 kHz recording played at 44.1 kHz moves at about 1.088. A TUNE of
    // 100 counts as 48, giving 2^4 = 16.
    const Case cases[] {
        { "12", 48000.0, 2.0 },
        { "0", 44100.0, 48000.0 / 44100.0 },
        { "-12", 48000.0, 0.5 },
        { "0.9", 48000.0, 1.0 },     // whole semitones: 0
        { "100", 48000.0, 16.0 },    // held to four octaves
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("TUNE ") + c.tune + " at " + std::to_string (c.outputRate));
        const auto sampler = makeSampler (0, { { "TUNE", c.tune } }, c.outputRate);
        press (0, 60);
        render (*sampler);
        const auto before = sampler->getVoice().getPosition();
        render (*sampler);
        const auto length = (double) sampler->getSound()->getLength();

        EXPECT_NEAR (sampler->getVoice().getPitchRatio(), c.ratio, 1.0e-9);
        // Adding the length keeps the distance positive when the loop wrapped during the block. In
        // a loop of 10000 frames at ratio 2, going from 9500 to 524 gives 524 - 9500 + 10000 =
        // 1024 = 2 x 512. The remainder on the right covers a block that moves further than one
        // whole loop.
        EXPECT_NEAR (std::fmod (sampler->getVoice().getPosition() - before + length, length), std::fmod (c.ratio * blockSize, length), 1.0e-6);
        lift (0, 60);
    }
}

TEST_F (QBNoiseSamplerTest, EnvelopeValuesBecomeSecondsAndALevel)
{
    struct Case { Attributes attributes; juce::ADSR::Parameters expected; };

    // At 1, ATTACK stands for 4 s, DECAY for 1 s and RELEASE for 10 s, while SUSTAIN is the level
    // itself. A release of 0 gives 10 ms rather than no time at all, as does a missing release or
    // decay.
    const Case cases[] {
        { {}, { 0.0f, 0.01f, 1.0f, 0.01f } },
        { { { "RELEASE", "1" } }, { 0.0f, 0.01f, 1.0f, 10.0f } },
        { { { "RELEASE", "0" } }, { 0.0f, 0.01f, 1.0f, 0.01f } },
        { { { "ATTACK", "1" }, { "DECAY", "1" }, { "SUSTAIN", "0.3" } }, { 4.0f, 1.0f, 0.3f, 0.01f } },
    };

    for (const auto& c : cases)
    {
        const auto sampler = makeSampler (0, c.attributes);
        const auto& actual = sampler->getVoice().getEnvelopeParameters();
        EXPECT_FLOAT_EQ (actual.attack, c.expected.attack);
        EXPECT_FLOAT_EQ (actual.decay, c.expected.decay);
        EXPECT_FLOAT_EQ (actual.sustain, c.expected.sustain);
        EXPECT_FLOAT_EQ (actual.release, c.expected.release);
    }
}

TEST_F (QBNoiseSamplerTest, AFullReleaseSoundsForTenSeconds)
{
    const auto sampler = makeSampler (0, { { "RELEASE", "1" } });
    press (0, 60);
    render (*sampler);
    lift (0, 60);

    // The envelope counts at the recording's 48 kHz, as the output does here.
    const auto blocksIn = [] (double seconds) { return (int) (seconds * sampleRate / blockSize); };

    // The count is cut to whole blocks: 9.9 s gives 928. With the block checked next and 18 more
    // for the 0.2 s, 947 blocks make 10.1 s, just past the end of the release.
    for (int block = 0; block < blocksIn (9.9); ++block)
        render (*sampler);

    EXPECT_TRUE (sampler->getVoice().isEnvelopeActive());
    EXPECT_GT (level (render (*sampler)), 0.0f);

    for (int block = 0; block < blocksIn (0.2); ++block)
        render (*sampler);

    EXPECT_FALSE (sampler->getVoice().isEnvelopeActive());
    EXPECT_EQ (level (render (*sampler)), 0.0f);
}

TEST_F (QBNoiseSamplerTest, ANoiseOutsideTheRecordingsKeepsTheSoundButIsStored)
{
    const auto sampler = makeSampler (0);
    const auto first = sampler->getSound();

    for (const auto* outside : { "15", "-1" })
    {
        sampler->updateParameters (makeSlot (effectNoise, { { "NOISE", outside } }));
        // Nothing should change here, so there is no condition to wait for; 20 ms of message loop
        // give an unwanted load the chance to show up.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (sampler->getNoiseType(), juce::String (outside).getIntValue());
        EXPECT_EQ (sampler->getLoadedRecording(), 0);
        // Comparing the pointers shows that the same sound object is still in use, not a reloaded
        // copy of recording 0.
        EXPECT_EQ (sampler->getSound(), first);
    }

    sampler->updateParameters (makeSlot (effectNoise, { { "NOISE", "0" } }));
    EXPECT_EQ (sampler->getNoiseType(), 0);

    sampler->updateParameters (makeSlot (effectNoise, { { "NOISE", "12" }, { "TUNE", "3" }, { "VOLUME", "0.25" } }));
    ASSERT_TRUE (waitForRecording (*sampler, 12));
    const auto sound = sampler->getSound();
    // The recording is decoded a second time, from the two values getRecording() gives, to have a
    // length to compare with.
    EXPECT_EQ (sound->getLength(), QBNoiseSound (QBNoiseSampler::getRecording (12).first, QBNoiseSampler::getRecording (12).second).getLength());
    EXPECT_EQ (sound->getTune(), 3) << "the new sound takes the slot's values";
    EXPECT_FLOAT_EQ (sound->getVolume(), 0.25f);
}

TEST_F (QBNoiseSamplerTest, AVoiceKeepsItsRecordingUntilItsNextNote)
{
    const auto sampler = makeSampler (0, { { "VOLUME", "1" } });
    press (0, 60);
    render (*sampler);

    sampler->updateParameters (makeSlot (effectNoise, { { "NOISE", "6" }, { "VOLUME", "1" } }));
    ASSERT_TRUE (waitForRecording (*sampler, 6));
    // Key 60 is still held, and its note goes on with the recording it began with although the
    // sampler already has the next one.
    EXPECT_NE (sampler->getVoice().getCurrentlyPlayingSound().get(), sampler->getSound().get());

    press (0, 62);
    // No block is rendered in between: the key press itself makes the voice take the new sound.
    EXPECT_EQ (sampler->getVoice().getCurrentlyPlayingSound().get(), sampler->getSound().get());
}

TEST_F (QBNoiseSamplerTest, WhileItsLayerIsOffTheBlocksMidiPlaysAndTheInstrumentOnlyReleases)
{
    // The chain gives its effects no MIDI, so this path is only reached on the node itself.
    const auto sampler = makeSampler (0);
    manager().getLayer (0).setActive (false, false);

    press (0, 60);
    EXPECT_EQ (level (render (*sampler)), 0.0f) << "an instrument key starts nothing";
    lift (0, 60);

    EXPECT_GT (level (render (*sampler, noteOn (60))), 0.0f) << "a note in the block does";
    EXPECT_TRUE (sampler->getVoice().isKeyDown());

    lift (0, 60);   // released on the instrument: the note-off still arrives
    // MPEInstrument tells its listeners of a release only for a note it holds, so the key goes
    // down once more. That starts nothing while the layer is off, but the lift that follows ends
    // the note that came from the block.
    press (0, 60);
    lift (0, 60);
    EXPECT_FALSE (sampler->getVoice().isKeyDown());
}

TEST_F (QBNoiseSamplerTest, TheMasterFollowsLayerOneAndNeverHearsAllNotesOff)
{
    const auto master = makeSampler (255);
    const auto first = makeSampler (0);
    const auto second = makeSampler (1);
    EXPECT_TRUE (master->isMasterChain());
    EXPECT_EQ (master->getFollowedLayer(), 0);

    press (0, 60);
    EXPECT_EQ (master->getVoice().getCurrentlyPlayingNote(), 60) << "layer 1's keys play the master's noise";
    // -1 means no note is playing. Layer index 1 is the one the messages below call layer 2.
    EXPECT_EQ (second->getVoice().getCurrentlyPlayingNote(), -1);
    lift (0, 60);

    // Notes from the blocks' MIDI, so that only the listeners' all-notes-off can end them.
    manager().getLayer (0).setActive (false, false);
    manager().getLayer (1).setActive (false, false);

    for (auto* sampler : { master.get(), first.get(), second.get() })
        render (*sampler, noteOn (50));

    // After the 10 ms release, only the noise whose notes were cut has gone.
    manager().getMidiManager().allNotesOffForLayer (0);
    // One block is 512 / 48000 = 10.7 ms, enough to use up the release, so the level is taken from
    // the block after it.
    render (*first);

    EXPECT_GT (level (render (*master)), 0.0f) << "the master";
    EXPECT_EQ (level (render (*first)), 0.0f) << "layer 1";
    EXPECT_GT (level (render (*second)), 0.0f) << "layer 2";
}

TEST_F (QBNoiseSamplerTest, AParameterUpdateOnAnotherThreadLoadsOnThePoolLater)
{
    const auto sampler = makeSampler (2);
    std::thread other ([&] { sampler->updateParameters (makeSlot (effectNoise, { { "NOISE", "4" } })); });
    // Joined before the checks, so updateParameters() has returned by the time the stored type and
    // the old recording are read.
    other.join();

    EXPECT_EQ (sampler->getNoiseType(), 4);
    EXPECT_EQ (sampler->getLoadedRecording(), 0) << "nothing decoded on the updating thread";
    EXPECT_TRUE (waitForRecording (*sampler, 4));
}

TEST_F (QBNoiseSamplerTest, DestroyingAGeneratorRemovesOnlyItsOwnLoadJobs)
{
    // Every pool thread held, so that the load jobs wait in the queue. The holding jobs share
    // their event and count: a job still waking from its wait may outlive this test.
    struct Hold
    {
        // Manual reset: one signal lets all the waiting jobs go, and a job that starts its wait
        // later passes straight through.
        juce::WaitableEvent release { true };
        std::atomic<int> held { 0 };
    };

    auto pool = qbr::ThreadPool::getShared();
    const auto hold = std::make_shared<Hold>();
    auto& release = hold->release;

    // The limit of 10 s on the wait gives the pool its threads back even if the test stops before
    // the signal.
    for (int i = 0; i < pool->getNumThreads(); ++i)
        pool->addJob ([hold] { ++hold->held; hold->release.wait (10000); });

    // The loads may be queued only once every thread is taken: a free one could start a load at
    // once, and that job would no longer be waiting.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return hold->held.load() == pool->getNumThreads(); }));

    // Constructing a generator is enough to queue its load of recording 0; no parameters are set
    // here.
    auto kept = std::make_unique<QBNoiseSampler> (&manager(), 1);
    auto dropped = std::make_unique<QBNoiseSampler> (&manager(), 2);
    juce::StringArray loads;

    for (const auto& name : pool->getNamesOfAllJobs (false))
        if (name.startsWith ("LoadNoiseJob"))
            loads.add (name);

    EXPECT_EQ (loads.joinIntoString (","), "LoadNoiseJob0,LoadNoiseJob0") << "one job of each, under the same name";

    // The signal comes from another thread because this one is busy destroying `dropped`. The
    // delay keeps the pool held for about 50 ms, so that the destruction can begin while both
    // loads are still queued.
    std::thread releaser ([&] { std::this_thread::sleep_for (std::chrono::milliseconds (50)); release.signal(); });
    dropped.reset();
    releaser.join();

    // The load of `kept` still completes, so the removal went by the job's owner and not by the
    // name both jobs share.
    EXPECT_TRUE (waitForRecording (*kept, 0));
}

TEST_F (QBNoiseSamplerTest, BlocksAfterANewRecordingAllocateNothing)
{
    const auto sampler = makeSampler (0);
    manager().getLayer (0).setActive (false, false);
    // This note begins on recording 0, so the first note of the counted blocks has to move the
    // voice to recording 9: the change of sound is part of what is measured.
    render (*sampler, noteOn (60));

    sampler->updateParameters (makeSlot (effectNoise, { { "NOISE", "9" } }));
    ASSERT_TRUE (waitForRecording (*sampler, 9));

    // Starting at 1 makes the test fail if the thread never stores its count.
    std::size_t allocations = 1;
    juce::MidiBuffer notes;
    // The space is set aside here, so that adding two events per block does not grow the buffer
    // while allocations are counted.
    notes.ensureSize (256);

    std::thread audioThread ([&]
    {
        // Built before the counter, since its sample memory is allocated here.
        juce::AudioBuffer<float> buffer (2, blockSize);
        const ScopedAllocationCounter counter;

        for (int block = 0; block < 50; ++block)
        {
            notes.clear();
            // Each block holds a note of 290 samples, on keys 60 to 64 in turn, so that starts and
            // releases are counted as well as steady playing.
            notes.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 5, (juce::uint8) 100), 10);
            notes.addEvent (juce::MidiMessage::noteOff (1, 60 + block % 5), 300);
            buffer.clear();
            sampler->processBlock (buffer, notes);
        }

        allocations = counter.count();
    });

    audioThread.join();
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (sampler->getVoice().getCurrentlyPlayingSound().get(), sampler->getSound().get());
}

//==============================================================================
TEST (QBNoiseVoiceTest, ASoundThatDidNotDecodePlaysNothing)
{
    juce::Synthesiser synthesiser;
    // The synthesiser owns the voice and the sound once they are added and deletes them itself;
    // `voice` may be used only while it exists.
    auto* voice = new QBNoiseVoice();
    synthesiser.addVoice (voice);
    // 15 is the length of the text in bytes.
    synthesiser.addSound (new QBNoiseSound ("not a recording", 15));
    synthesiser.setCurrentPlaybackSampleRate (sampleRate);
    synthesiser.noteOn (1, 60, 1.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    synthesiser.renderNextBlock (buffer, {}, 0, blockSize);

    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
    // The voice has not moved through the empty sound either, so there was no reading or wrapping
    // at a length of zero.
    EXPECT_EQ (voice->getPosition(), 0.0);
}

} // namespace
