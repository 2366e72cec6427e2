// The engine playing sample files end to end: a processor made as hosts make it, a WAV file
// mapped on layer 1 through the sound list, notes through QBProcessor::processBlock.

#include "engine/sampler/QBSamplerEngineMPE.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "engine/sampler/BackendTestSupport.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "support/AllocationCounter.h"
#include "support/SampleMapping.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace backendtest;

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class SamplerPlaybackTest : public ::testing::Test
{
protected:
    // The MIDI buffer gets its room here, so that adding a test's events later does not make it
    // grow inside a counted render.
    SamplerPlaybackTest()
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        output.setSize (processor->getTotalNumOutputChannels(), blockSize);
        midi.ensureSize (4096);
    }

    QBManager& manager()            { return processor->getManager(); }
    QBSamplerEngineMPE& engine()    { return manager().getLayer (0).getSamplerEngine(); }

    /** A two-second 440 Hz sine for root 60, mapped over [low, high) on layer 1. */
    QBSamplerSound* mapSine (int low, int high, juce::uint8 repitchMode)
    {
        // Only `low` goes into the file name, so sounds mapped in one test need different low keys
        // to get files of their own. The file has the processor's sample rate, so key 60 plays at
        // a ratio of exactly 1.
        const auto file = writeSineWav (scratch / ("sine" + juce::String (low) + ".wav"), sampleRate, (int) sampleRate * 2, 440.0);
        auto* sound = mapSampleFile (*processor, 0, file, low, high, 60, repitchMode);
        // ASSERT_NE does not compile in a function that returns a value, so a failed mapping is
        // reported here and the null pointer still goes back to the test.
        EXPECT_NE (sound, nullptr);
        return sound;
    }

    /** Renders `numBlocks` blocks, the first with `events`, and returns the left channel (held
        in storage reserved beforehand, so that a counted render allocates nothing itself). */
    const std::vector<float>& render (int numBlocks, const std::vector<juce::MidiMessage>& events = {})
    {
        // Each call overwrites the same storage, so a test that needs a result after the next
        // render must copy it. clear() keeps the capacity, and nothing allocates up to 64 blocks;
        // a longer render would have to grow the vector.
        left.clear();
        left.reserve (maxRenderedFrames);

        for (int block = 0; block < numBlocks; ++block)
        {
            midi.clear();

            if (block == 0)
                for (const auto& e : events)
                    midi.addEvent (e, 0);

            output.clear();
            processor->processBlock (output, midi);
            left.insert (left.end(), output.getReadPointer (0), output.getReadPointer (0) + blockSize);
        }

        return left;
    }

    static constexpr size_t maxRenderedFrames = (size_t) blockSize * 64;
    // Built at full size, 32768 floats, so the storage exists before a test starts its first
    // counter.
    std::vector<float> left = std::vector<float> (maxRenderedFrames);

    int numActiveVoices()
    {
        int active = 0;

        for (int i = 0; i < engine().getNumVoices(); ++i)
            active += engine().getVoice (i)->isActive() ? 1 : 0;

        return active;
    }

    // Members are built in this order and destroyed in reverse: JUCE is up before the processor is
    // created and goes down after it, and the scratch folder outlasts the processor that plays its
    // files.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    streamingtest::ScratchFolder scratch;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    juce::AudioBuffer<float> output;
    juce::MidiBuffer midi;
};

// The range is cut at the end of the samples, and an empty one gives 0, so a check for silence
// proves something only when its range lies inside the render.
float peakOf (const std::vector<float>& samples, size_t from, size_t count)
{
    float peak = 0.0f;

    for (auto i = from; i < juce::jmin (samples.size(), from + count); ++i)
        peak = juce::jmax (peak, std::abs (samples[i]));

    return peak;
}

} // namespace

TEST_F (SamplerPlaybackTest, AMappedWavPlaysAtItsPitchAndFallsSilentAfterTheRelease)
{
    for (const juce::uint8 repitchMode : { 0, 1 })
    {
        SCOPED_TRACE (repitchMode == 0 ? "resampling" : "repitching");
        // Without this the second pass would still have the first pass's sound on the same keys.
        engine().getSounds().clearSounds();
        mapSine (48, 84, repitchMode);

        // Resampled, key 72 reads the file at twice its speed, so the 60 blocks of both renders
        // use 61440 of its 96000 frames: the silence checked below comes from the release and not
        // from the end of the file.
        const auto held = render (40, { juce::MidiMessage::noteOn (1, 72, (juce::uint8) 127) });
        const auto released = render (20, { juce::MidiMessage::noteOff (1, 72, (juce::uint8) 0) });

        for (const auto value : held)
            ASSERT_TRUE (std::isfinite (value));

        // The window skips the first quarter, 5120 frames, to leave out the attack, and covers the
        // next half. Key 72 is 12 semitones above the root, so 440 Hz becomes 880; the 1 % margin
        // is far narrower than a semitone, about 6 %.
        const auto from = held.size() / 4;
        EXPECT_GT (peakOf (held, from, held.size() / 2), 0.05f) << "it sounds";
        EXPECT_NEAR (measureFrequency (held.data() + from, (int) (held.size() / 2), sampleRate), 880.0, 880.0 * 0.01);

        // The release is the engine's shortest, 10 ms; allow the stretcher's tail a few blocks more.
        EXPECT_EQ (peakOf (released, (size_t) blockSize * 10, (size_t) blockSize * 10), 0.0f) << "silent after the release";
        // Silence alone could be a voice still running on zeros; this shows that the voice was
        // given back.
        EXPECT_EQ (numActiveVoices(), 0);
    }
}

TEST_F (SamplerPlaybackTest, TheEnginesSettingsReachTheSoundsAndThePitch)
{
    auto* sound = mapSine (48, 84, 0);
    engine().setTranspose (12, true, false);
    engine().setOctave (1, true, false);   // -12
    engine().setFine (50.0f, true, false);
    engine().setGlide (0.5f, true, false);
    engine().setVoiceMode (QBVoiceMode::Legato, true, false);

    EXPECT_EQ (sound->transpose.load(), 12);
    EXPECT_EQ (sound->octaveIndex.load(), 1);
    EXPECT_EQ (sound->fine.load(), 50.0f);
    EXPECT_EQ (sound->glide.load(), 0.5);
    EXPECT_EQ (sound->voiceMode.load(), QBVoiceMode::Legato);

    engine().setVoiceMode (QBVoiceMode::Poly, true, false);
    const auto held = render (30, { juce::MidiMessage::noteOn (1, 72, (juce::uint8) 127) });
    const auto from = held.size() / 4;
    // This is about 905.8 Hz. The 1 % margin ends near 896.7, so a note that ignored the fine
    // tuning and stayed at 880 would fail.
    const auto expected = 880.0 * std::exp2 (50.0 / 1200.0);   // +12 - 12 semitones, +50 cents
    EXPECT_NEAR (measureFrequency (held.data() + from, (int) (held.size() / 2), sampleRate), expected, expected * 0.01);

    // A sound mapped later gets the engine's settings when the list has finished loading.
    auto* later = mapSine (20, 30, 0);
    EXPECT_EQ (later->transpose.load(), 12);
    EXPECT_EQ (later->glide.load(), 0.5);
}

TEST_F (SamplerPlaybackTest, TheGlideSetterRetunesLegatoVoices)
{
    auto* sound = mapSine (48, 84, 0);
    engine().setVoiceMode (QBVoiceMode::Legato, true, false);
    render (2, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127) });

    QBSamplerVoiceMPE* voice = nullptr;

    for (int i = 0; i < engine().getNumVoices(); ++i)
        if (engine().getVoice (i)->isActive())
            voice = dynamic_cast<QBSamplerVoiceMPE*> (engine().getVoice (i));

    ASSERT_NE (voice, nullptr);
    // No second key is played, so the 5 is planted by hand and only the glide setter can take it
    // back to 0. Left in place it would mean a ratio of 2^(5/12), about 1.335, instead of the root
    // key's 1.
    sound->legatoOffset.store (5);
    engine().setGlide (0.25f, true, false);

    // updatePitch clears the offset and starts from the ratio of the note itself.
    EXPECT_EQ (sound->legatoOffset.load(), 0);
    EXPECT_DOUBLE_EQ (voice->getCurrentRatio(), 1.0);
}

TEST_F (SamplerPlaybackTest, MakingTheStretchersLeavesResampledNotesPlaying)
{
    // The high key is excluded, so the ranges 36 to 60 and 60 to 84 meet without sharing key 60,
    // and the held key 48 belongs to the resampled sound alone.
    mapSine (36, 60, 0);
    render (2, { juce::MidiMessage::noteOn (1, 48, (juce::uint8) 127) });
    ASSERT_EQ (numActiveVoices(), 1);

    mapSine (60, 84, 1);   // the first repitching sound: the voices get their stretchers
    ASSERT_TRUE (dynamic_cast<QBSamplerVoiceMPE*> (engine().getVoice (0))->getBackend (1)->isReady());

    const auto after = render (4);
    EXPECT_EQ (numActiveVoices(), 1);
    EXPECT_GT (peakOf (after, 0, after.size()), 0.05f) << "the held note still sounds";
}

TEST_F (SamplerPlaybackTest, SwitchingASoundToRepitchingGivesTheVoicesTheirStretchers)
{
    auto* sound = mapSine (36, 60, 0);
    auto& list = engine().getSounds();
    // The repitch setter takes no sound and works on the selection, so the sound has to be
    // selected first.
    list.setSelectSound (sound, false);

    list.setSoundRepitchMode (1);

    ASSERT_EQ (sound->repitchMode.load(), 1);
    EXPECT_TRUE (dynamic_cast<QBSamplerVoiceMPE*> (engine().getVoice (0))->getBackend (1)->isReady());
}

TEST_F (SamplerPlaybackTest, ThePreviewPlaysTheSelectedSoundAtItsRoot)
{
    auto* sound = mapSine (48, 84, 0);
    engine().getSounds().setSelectSound (sound, false);
    // No MIDI is sent: the call itself starts a voice, which the loop below finds before a single
    // block is rendered.
    engine().setPreviewSelectedSound (true);

    QBSamplerVoiceMPE* voice = nullptr;

    for (int i = 0; i < engine().getNumVoices(); ++i)
        if (engine().getVoice (i)->isActive())
            voice = dynamic_cast<QBSamplerVoiceMPE*> (engine().getVoice (i));

    ASSERT_NE (voice, nullptr);
    EXPECT_DOUBLE_EQ (voice->computeRatio (true), 1.0) << "no stray pitch bend";

    const auto previewed = render (20);
    const auto from = previewed.size() / 4;
    EXPECT_NEAR (measureFrequency (previewed.data() + from, (int) (previewed.size() / 2), sampleRate), 440.0, 440.0 * 0.01);

    engine().setPreviewSelectedSound (false);
}

//==============================================================================
TEST_F (SamplerPlaybackTest, NoteOnsAndSteadyBlocksAllocateNothingWithBothBackends)
{
    mapSine (36, 60, 0);
    mapSine (60, 84, 1);
    ASSERT_NE (dynamic_cast<QBSamplerVoiceMPE*> (engine().getVoice (0))->getBackend (1), nullptr);
    ASSERT_TRUE (dynamic_cast<QBSamplerVoiceMPE*> (engine().getVoice (0))->getBackend (1)->isReady());

    // Short notes with a 20 s release keep their voices busy. (Holding 40 keys instead would
    // measure the framework's MPE instrument, whose list of held notes grows with them.)
    engine().setRelease (1.0f, true, false);

    // The counts start at 1, so an audio thread that never stored its results would fail the
    // checks for 0 below.
    std::size_t noteOnAllocations = 1, stealingAllocations = 1, steadyAllocations = 1;
    int voicesAfterNoteOns = 0, voicesAfterStealing = 0;
    float level = 0.0f;

    const auto shortNotes = [] (int firstKey)
    {
        std::vector<juce::MidiMessage> events;

        // Every second key makes 20 notes: 40 gives keys 40 to 78, and 41 gives 41 to 79. Keys
        // below 60 play the resampled sound, the others the repitched one.
        for (int key = firstKey; key < firstKey + 40; key += 2)
        {
            events.push_back (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100));
            events.push_back (juce::MidiMessage::noteOff (1, key, (juce::uint8) 0));
        }

        return events;
    };

    const auto firstNotes = shortNotes (40);   // 20 notes on both sounds
    const auto moreNotes = shortNotes (41);    // 20 more for the 12 voices left: 8 steal

    std::thread audioThread ([&]
    {
        // Warm-up: each file's first read and each back-end kind's first note.
        render (2, { juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100), juce::MidiMessage::noteOn (1, 70, (juce::uint8) 100) });
        render (2, { juce::MidiMessage::noteOff (1, 50, (juce::uint8) 0), juce::MidiMessage::noteOff (1, 70, (juce::uint8) 0) });

        {
            // Each counter has a scope of its own, so the warm-up and the voice counts stay out of
            // the measurement. The note lists were built before the thread started for the same
            // reason.
            const ScopedAllocationCounter counter;
            render (1, firstNotes);
            noteOnAllocations = counter.count();
        }

        voicesAfterNoteOns = numActiveVoices();

        {
            const ScopedAllocationCounter counter;
            render (1, moreNotes);
            stealingAllocations = counter.count();
        }

        voicesAfterStealing = numActiveVoices();

        {
            const ScopedAllocationCounter counter;
            // A reference and not a copy: copying 10240 floats into a new vector would itself
            // allocate before the count is read.
            const auto& steady = render (20);
            steadyAllocations = counter.count();
            level = peakOf (steady, 0, steady.size());
        }
    });

    audioThread.join();

    // At least 20 and not exactly 20, because the two warm-up notes may still be in their long
    // release.
    EXPECT_GE (voicesAfterNoteOns, 20);
    EXPECT_EQ (voicesAfterStealing, QBSamplerEngineBase::numVoices) << "every voice busy";
    EXPECT_GT (level, 0.0f) << "the notes sound";
    EXPECT_EQ (noteOnAllocations, 0u);
    EXPECT_EQ (stealingAllocations, 0u);
    EXPECT_EQ (steadyAllocations, 0u);
}

namespace
{
/** Counts the blinks the sound editor hears from a sound list. */
struct BlinkRecorder : QBSoundsManager::Listener
{
    void blinkRoundRobinLayer (int) override            { ++roundRobin; }
    void blinkSampleRoundRobinLayer (int) override      { ++sampleLayer; }

    int roundRobin = 0, sampleLayer = 0;
};

TEST_F (SamplerPlaybackTest, NotesPlayedWhileTheSoundEditorIsOpenFeedItsBlinksWithoutAllocating)
{
    // Two round-robin layers over the same keys; the selected first sound has two sample layers.
    auto& list = engine().getSounds();
    // The low keys differ to give each sound its own file; the keys played, from 50 to 59, lie in
    // both ranges.
    auto* first = mapSine (40, 80, 0);
    mapSine (41, 80, 0)->setRoundRobinLayer (1);
    list.addRoundRobinLayer();
    // addSampleLayer() names no sound and adds to the selected one, so the selection comes first.
    list.setSelectSound (first, false);
    list.addSampleLayer (QBSampleLocation::fromFile (writeSineWav (scratch / "second layer.wav", sampleRate, (int) sampleRate, 660.0)));
    ASSERT_EQ (first->getNumLoadedSampleLayers(), 2);
    manager().setSoundEditorVisible (true);

    BlinkRecorder recorder;
    // The list outlives this local recorder, so it has to be removed before the test returns. An
    // ASSERT placed in between could return early and leave its address in the list.
    list.addListener (&recorder);
    size_t noteOnAllocations = 1;

    std::thread audioThread ([&]
    {
        render (2, { juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100) });
        render (2, { juce::MidiMessage::noteOff (1, 50, (juce::uint8) 0) });

        std::vector<juce::MidiMessage> notes;

        for (int key = 52; key < 60; ++key)
        {
            notes.push_back (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100));
            notes.push_back (juce::MidiMessage::noteOff (1, key, (juce::uint8) 0));
        }

        const ScopedAllocationCounter counter;
        render (1, notes);
        noteOnAllocations = counter.count();
    });

    audioThread.join();
    EXPECT_EQ (noteOnAllocations, 0u);

    // The blinks reach the editor's side on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_GT (recorder.roundRobin, 0);
    EXPECT_GT (recorder.sampleLayer, 0);
    list.removeListener (&recorder);
}
} // namespace
