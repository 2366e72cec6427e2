/*
 * Checks which sounds a note picks and which voices then start, fade or release, by giving layer
 * 1's engine spy voices that write to a shared log. A typical test adds sounds to the engine's
 * list, sends MIDI through play(), which renders one block, and filters the log by kind. The log
 * grows through the whole test, so a test clears it before the step it wants to judge alone. Some
 * tests leave this path: the matching tests ask the sound list directly, the round-robin step
 * table calls static functions without an engine, and the allocation test renders the whole
 * processor on a second thread.
 */
#include "engine/sampler/QBSamplerEngineMPE.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSoundsManager.h"
#include "support/AllocationCounter.h"
#include "support/TestVoices.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

constexpr double sampleRate = 48000.0;
// A block lasts 256 frames, about 5.3 ms, so a 1 ms quick fade of 48 frames begins and ends within
// the block that triggers it.
constexpr int blockSize = 256;
// Shared by the MIDI helpers and the notes built by hand. In MPE's lower zone channel 1 is the
// master and 2 is the first member channel.
constexpr int memberChannel = 2;

juce::MidiMessage noteOn (int key, int velocity = 100)     { return juce::MidiMessage::noteOn (memberChannel, key, (juce::uint8) velocity); }
juce::MidiMessage noteOff (int key)                         { return juce::MidiMessage::noteOff (memberChannel, key, (juce::uint8) 0); }

/** Layer 1's engine with eight spy voices, driven block by block through its own rendering. */
class SamplerEngineTest : public ::testing::Test
{
protected:
    SamplerEngineTest()
    {
        // The spies append to this vector while rendering. Reserving room for 4096 events keeps
        // their logging from allocating in the test that counts allocations.
        log.reserve (4096);
        // The real voices go before the layer is prepared, so that preparation and the envelope
        // update meet the spies that will play.
        engine().clearVoices();

        for (int i = 0; i < numSpyVoices; ++i)
            engine().addVoice (new SpyVoice (&log, 0.5f));

        layer().prepareToPlay (sampleRate, blockSize, 2);
        engine().updateEnvelope();
        audio.setSize (2, blockSize);
    }

    QBLayer& layer()                { return processor->getManager().getLayer (0); }
    QBSamplerEngineMPE& engine()    { return layer().getSamplerEngine(); }
    QBSoundsManager& sounds()       { return engine().getSounds(); }

    // keyHigh is excluded and velocityHigh is included: (60, 61) is key 60 alone and (0, 128) is
    // the whole keyboard, while velocities 0 to 127 take in the hardest note. The raw pointer
    // returned relies on the reference that the sound list holds, so it must not be used after
    // clearSounds().
    QBSamplerSound* addSound (int keyLow, int keyHigh, int roundRobinLayer = 0, int velocityLow = 0, int velocityHigh = 127)
    {
        QBSamplerSound::Ptr sound (new QBSamplerSound (0, keyLow, keyLow));
        sound->setKeyRange (keyLow, keyHigh);
        sound->setVelocityRange (velocityLow, velocityHigh);
        sound->setRoundRobinLayer (roundRobinLayer);
        sounds().addSound (sound);
        return sound.get();
    }

    // Every message lands on frame 0 in the order given. Only the sampler engine renders, not the
    // processor around it, so nothing else in the processor advances during a call.
    void play (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;

        for (const auto& m : messages)
            midi.addEvent (m, 0);

        audio.clear();
        engine().renderNextBlock (audio, midi, 0, blockSize);
    }

    // Returns copies, so a result stays usable after the log is cleared for the next step.
    std::vector<VoiceEvent> eventsOf (VoiceEvent::Kind kind) const
    {
        std::vector<VoiceEvent> result;

        for (const auto& e : log)
            if (e.kind == kind)
                result.push_back (e);

        return result;
    }

    // Lists keys in starting order, with one entry for each voice: a key that plays two sounds
    // appears twice.
    std::vector<int> startedKeys() const
    {
        std::vector<int> keys;

        for (const auto& e : eventsOf (VoiceEvent::Kind::started))
            keys.push_back (e.key);

        return keys;
    }

    int numActiveVoices()
    {
        int active = 0;

        for (int i = 0; i < engine().getNumVoices(); ++i)
            active += engine().getVoice (i)->isActive() ? 1 : 0;

        return active;
    }

    static constexpr int numSpyVoices = 8;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    std::vector<VoiceEvent> log;
    juce::AudioBuffer<float> audio;
};

//==============================================================================
TEST_F (SamplerEngineTest, NotesMatchOnKeyVelocityAndRoundRobinPosition)
{
    struct Case
    {
        const char* what;
        int keyLow, keyHigh, velocityLow, velocityHigh;
        int key, velocity14Bit;
        bool plays;
    };

    // The velocity limits sit on the edges of the shift: 12927 is 100 * 128 + 127 and still gives
    // 100, while 12928 is 101 * 128. Likewise 20 << 7 is 2560, and 2559 gives 19.
    const std::vector<Case> cases {
        { "full velocity plays a 0..127 sound",         60, 61, 0, 127,  60, 16383, true },
        { "the low key plays",                          60, 64, 0, 127,  60, 8192,  true },
        { "the key below the high end plays",           60, 64, 0, 127,  63, 8192,  true },
        { "the high end of the key range does not",     60, 64, 0, 127,  64, 8192,  false },
        { "velocity is the 14-bit value >> 7 (100)",    60, 61, 0, 100,  60, 12927, true },
        { "... and 12928 is 101",                       60, 61, 0, 100,  60, 12928, false },
        { "the low velocity plays",                     60, 61, 20, 127, 60, 20 << 7, true },
        { "below the low velocity does not",            60, 61, 20, 127, 60, (20 << 7) - 1, false },
    };

    std::vector<QBSamplerSound*> found;
    found.reserve (4);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        sounds().clearSounds();
        auto* sound = addSound (c.keyLow, c.keyHigh, 0, c.velocityLow, c.velocityHigh);
        // A key without a round-robin position matches nothing, whatever its range and velocity,
        // so the key is put on layer 0, where the sound is.
        sounds().setRoundRobinPosition (c.key, 0);

        juce::MPENote note (memberChannel, c.key, juce::MPEValue::from14BitInt (c.velocity14Bit),
                            juce::MPEValue::centreValue(), juce::MPEValue::centreValue(), juce::MPEValue::centreValue());

        sounds().findSoundsForNote (note, false, found);
        EXPECT_EQ (found.size() == 1 && found[0] == sound, c.plays);

        // Without the velocity test only the key decides.
        sounds().findSoundsForNote (note, true, found);
        // One sound is expected here and not two, so the search has to empty `found` before it
        // fills it. Comparing with the high end is enough because no case plays a key below its
        // low end.
        EXPECT_EQ (found.size(), c.key < c.keyHigh ? 1u : 0u);
    }
}

TEST_F (SamplerEngineTest, AKeyThatWasNeverPlayedMatchesNothing)
{
    // The sound covers every key and the search ignores velocity, which leaves the missing
    // round-robin position as the only thing that can stop the match.
    addSound (0, 128);

    std::vector<QBSamplerSound*> found;
    found.reserve (4);
    sounds().findSoundsForNote (juce::MPENote (memberChannel, 60, juce::MPEValue::maxValue(), {}, {}, {}), true, found);

    EXPECT_TRUE (found.empty());
}

TEST_F (SamplerEngineTest, AMidiNoteAtFullVelocityStartsAVoiceForAFullRangeSound)
{
    addSound (60, 61);
    play ({ noteOn (60, 127) });

    EXPECT_EQ (startedKeys(), std::vector<int> { 60 });
    EXPECT_GT (audio.getMagnitude (0, 0, blockSize), 0.0f);
}

//==============================================================================
TEST_F (SamplerEngineTest, SequentialRoundRobinCyclesPerKey)
{
    sounds().addRoundRobinLayer();
    ASSERT_EQ (sounds().getRoundRobinLayerCount(), 2);

    auto* c0 = addSound (60, 61, 0);
    auto* c1 = addSound (60, 61, 1);
    auto* d0 = addSound (62, 63, 0);

    std::vector<const void*> played;

    for (const auto key : { 60, 60, 62, 60 })
    {
        log.clear();
        play ({ noteOn (key) });
        play ({ noteOff (key) });

        const auto started = eventsOf (VoiceEvent::Kind::started);
        ASSERT_EQ (started.size(), 1u) << "key " << key;
        played.push_back (started[0].sound);
    }

    // Key 60 steps from layer 0 to 1 and wraps to 0, while key 62 starts at 0 on its own. With one
    // position shared by all keys the last note would have played c1 instead of c0.
    EXPECT_EQ (played, (std::vector<const void*> { c0, c1, d0, c0 }));
}

TEST_F (SamplerEngineTest, RandomWithoutRepeatNeverPlaysTheSameLayerTwiceInARow)
{
    const auto seed = juce::Random::getSystemRandom().nextInt64();
    SCOPED_TRACE ("seed " + std::to_string (seed));
    // The seed changes from run to run, so it is printed to let a failing sequence be repeated.
    std::cout << "[ seed ] " << seed << std::endl;

    juce::Random random (seed);
    engine().setRandomSource (&random);
    sounds().setRoundRobinMode (QBRoundRobinMode::randomWithoutRepeat);

    // Three is the smallest count that leaves a choice: with two layers, never repeating would
    // mean plain alternation.
    constexpr int numLayers = 3;
    std::vector<QBSamplerSound*> layerSounds;

    for (int i = 0; i < numLayers; ++i)
    {
        // The list starts with one layer, so only the second and third have to be added.
        if (i > 0)
            sounds().addRoundRobinLayer();

        layerSounds.push_back (addSound (60, 61, i));
    }

    std::vector<int> layersPlayed;

    for (int n = 0; n < 200; ++n)
    {
        log.clear();
        play ({ noteOn (60) });
        play ({ noteOff (60) });

        const auto started = eventsOf (VoiceEvent::Kind::started);
        ASSERT_EQ (started.size(), 1u);
        layersPlayed.push_back (static_cast<const QBSamplerSound*> (started[0].sound)->getRoundRobinLayer());
    }

    EXPECT_NE (layersPlayed.front(), numLayers - 1) << "a key's first draw never gives the last layer";

    for (size_t i = 1; i < layersPlayed.size(); ++i)
        ASSERT_NE (layersPlayed[i], layersPlayed[i - 1]) << "note " << i;

    // If a layer were absent, the ban on repeats would force the other two to alternate through
    // all 200 notes, which chance makes practically impossible.
    for (int layerIndex = 0; layerIndex < numLayers; ++layerIndex)
        EXPECT_NE (std::find (layersPlayed.begin(), layersPlayed.end(), layerIndex), layersPlayed.end()) << "layer " << layerIndex;

    // The engine outlives the local generator and must not keep its address.
    engine().setRandomSource (nullptr);
}

TEST (SamplerEngineRoundRobinStepTest, SampleLayersStepLikeKeysButNeverFromNoPosition)
{
    struct Case { const char* what; int mode, count, current, expected; };

    const std::vector<Case> cases {
        { "one layer is always 0",            0, 1, 0,   0 },
        { "sequential moves on",              0, 3, 1,   2 },
        { "sequential wraps",                 0, 3, 2,   0 },
        { "a key without a position starts at 0", 0, 3, 255, 0 },
        { "an unknown mode keeps the layer",  7, 3, 1,   1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The modes in this table step without drawing, so no generator is passed. A current layer
        // of 255 stands for a key without a position.
        EXPECT_EQ (QBSamplerEngineBase::nextRoundRobinLayer (c.mode, c.count, c.current, nullptr), c.expected);
    }

    EXPECT_EQ (QBSamplerEngineBase::nextSampleLayer (0, 3, 2, nullptr), 0);
    EXPECT_EQ (QBSamplerEngineBase::nextSampleLayer (0, 4, 2, nullptr), 3);
}

//==============================================================================
TEST_F (SamplerEngineTest, MonoFadesTheHeldNoteGlidesToTheNewOneAndReturnsOnRelease)
{
    addSound (0, 128);
    engine().setVoiceMode (QBVoiceMode::Mono, true, false);

    play ({ noteOn (60) });
    ASSERT_EQ (startedKeys(), std::vector<int> { 60 });
    EXPECT_EQ (layer().getGlide().getTargetValue(), 60.0f);
    const auto* voiceOfC = eventsOf (VoiceEvent::Kind::started)[0].voice;

    log.clear();
    // Key 60 is still down, so the engine has a held note to fade now and to return to later.
    play ({ noteOn (64) });

    const auto fades = eventsOf (VoiceEvent::Kind::quickFade);
    ASSERT_EQ (fades.size(), 1u);
    EXPECT_EQ (fades[0].key, 60);
    EXPECT_EQ (fades[0].voice, voiceOfC);
    EXPECT_EQ (startedKeys(), std::vector<int> { 64 });
    EXPECT_EQ (layer().getGlide().getTargetValue(), 64.0f);

    // The faded voice is gone within the block (1 ms is 48 samples here).
    EXPECT_EQ (numActiveVoices(), 1);

    log.clear();
    play ({ noteOff (64) });
    // Going back to key 60 starts a voice again, because its first one was faded out; Legato below
    // keeps one voice and retunes it instead.
    EXPECT_EQ (startedKeys(), std::vector<int> { 60 });
    EXPECT_EQ (layer().getGlide().getTargetValue(), 60.0f);

    log.clear();
    play ({ noteOff (60) });
    EXPECT_FALSE (eventsOf (VoiceEvent::Kind::released).empty());
    EXPECT_TRUE (startedKeys().empty());
}

TEST_F (SamplerEngineTest, LegatoRetunesInsteadOfStartingAndTheLastKeyUpReleasesAll)
{
    auto* sound = addSound (0, 128);
    engine().setVoiceMode (QBVoiceMode::Legato, true, false);

    play ({ noteOn (60) });
    ASSERT_EQ (startedKeys(), std::vector<int> { 60 });

    log.clear();
    play ({ noteOn (67) });
    EXPECT_TRUE (startedKeys().empty());
    // The offset is counted from the key that started the voice: 67 - 60 is 7, and letting go of
    // 67 brings it back to 0 for key 60.
    EXPECT_EQ (sound->legatoOffset.load(), 7);
    EXPECT_EQ (engine().getLegatoNotes(), (std::vector<int> { 60, 67 }));

    play ({ noteOff (67) });
    EXPECT_EQ (sound->legatoOffset.load(), 0);
    EXPECT_TRUE (eventsOf (VoiceEvent::Kind::released).empty());

    play ({ noteOff (60) });
    // The log was last cleared before key 67 went down, so this single release belongs to the last
    // key up.
    EXPECT_EQ (eventsOf (VoiceEvent::Kind::released).size(), 1u);
    EXPECT_TRUE (engine().getLegatoNotes().empty());
}

TEST_F (SamplerEngineTest, PolyReleasesEveryVoiceOfTheNoteAndOnlyThose)
{
    addSound (60, 61);
    addSound (60, 61);   // a second sound on the key: the note plays two voices
    addSound (62, 63);

    play ({ noteOn (60), noteOn (62) });
    ASSERT_EQ (startedKeys(), (std::vector<int> { 60, 60, 62 }));

    play ({ noteOff (60) });

    const auto released = eventsOf (VoiceEvent::Kind::released);
    ASSERT_EQ (released.size(), 2u);
    EXPECT_EQ (released[0].key, 60);
    EXPECT_EQ (released[1].key, 60);
    // Two releases on key 60 could also be one voice released twice, so the voices themselves are
    // compared.
    EXPECT_NE (released[0].voice, released[1].voice);
}

TEST_F (SamplerEngineTest, ANoteOnAnIdentifierStillSoundingEndsThatVoiceFirst)
{
    using Kind = VoiceEvent::Kind;
    addSound (60, 61);

    // Held: the voice fades out within 1 ms before the new one starts.
    play ({ noteOn (60) });
    const auto held = engine().getVoice (0)->getCurrentlyPlayingNote();
    log.clear();
    // Called directly, the engine gets the same note identifier again without the release that the
    // MPE instrument would send first.
    engine().startNote (held);

    ASSERT_EQ (log.size(), 2u);
    EXPECT_EQ (log[0].kind, Kind::quickFade);
    EXPECT_EQ (log[1].kind, Kind::started);

    // Releasing: a repeated key releases the old note first (the MPE instrument does), and the
    // releasing voice is only released again, with its tail.
    play ({ noteOff (60) });
    sounds().clearSounds();
    addSound (60, 61);
    play ({ noteOn (60) });
    log.clear();
    play ({ noteOn (60) });

    std::vector<Kind> kinds;

    for (const auto& e : log)
        kinds.push_back (e.kind);

    EXPECT_EQ (kinds, (std::vector<Kind> { Kind::released, Kind::released, Kind::started }));
}

TEST_F (SamplerEngineTest, AReleaseFreesTheNoteEvenWhenItsSoundsWereRemappedMeanwhile)
{
    auto* sound = addSound (60, 61);

    play ({ noteOn (60) });
    // Key 60 now lies outside the sound's range. A release that looked for its voices through the
    // sounds mapped on the key would find none, and the note would hang.
    sound->setKeyRange (70, 71);   // edited while the note sounds
    play ({ noteOff (60) });

    EXPECT_EQ (eventsOf (VoiceEvent::Kind::released).size(), 1u);
}

//==============================================================================
TEST_F (SamplerEngineTest, ANoteThatPlaysRetriggersTheModulationEnginesThatAskForIt)
{
    // `resets` and `starts` are separate because they part ways on an inactive layer: a matching
    // sound restarts the modulation there although no voice starts.
    struct Case
    {
        const char* what;
        bool soundOnKey;
        bool layerActive;
        bool resets;
        bool starts;
    };

    const std::vector<Case> cases {
        { "a note that plays a sound",      true,  true,  true,  true },
        { "a note that plays nothing",      false, true,  false, false },
        { "a note on an inactive layer",    true,  false, true,  false },
    };

    auto& manager = processor->getManager();
    // 4800 frames are 100 ms, enough to move the phases away from 0 before the note is played.
    juce::AudioBuffer<float> advance (2, 4800);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        sounds().clearSounds();
        log.clear();

        if (c.soundOnKey)
            addSound (60, 61);

        layer().setActive (c.layerActive, false);

        auto& retriggered = manager.getModulationEngine (0);
        auto& free = manager.getModulationEngine (1);
        retriggered.setRetriggerActive (true, false);

        // Only an engine with a target moves, and only a free-running phase restarts.
        for (auto* engine : { &retriggered, &free })
        {
            engine->addModulationToParamsList ("PAN LAYER 1", {}, false);
            engine->setSyncActive (false, false);
            engine->process (advance);
        }

        const auto retriggeredBefore = retriggered.getPhase();
        const auto freeBefore = free.getPhase();
        // A phase that was 0 already would make a reset impossible to tell from no reset.
        ASSERT_GT (retriggeredBefore, 0.0f);

        play ({ noteOn (60) });
        play ({ noteOff (60) });

        // The phases can be compared exactly, since play() does not advance the modulation
        // engines: a restarted one still stands at 0 and the free one has not moved.
        EXPECT_EQ (retriggered.getPhase() == 0.0f, c.resets);
        EXPECT_EQ (free.getPhase(), freeBefore);
        EXPECT_EQ (! startedKeys().empty(), c.starts);

        layer().setActive (true, false);
    }
}

//==============================================================================
TEST_F (SamplerEngineTest, ABlockWithHeldNotesAllocatesNothing)
{
    for (int key = 48; key < 72; key += 4)
        addSound (key, key + 4);

    // The fixture prepares only the layer; this test calls processBlock, so the whole processor is
    // prepared too.
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    engine().setVoiceMode (QBVoiceMode::Poly, true, false);
    juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    std::size_t allocations = 1;
    float level = 0.0f;

    std::thread audioThread ([&]
    {
        // Warm-up: the notes start here.
        midi.clear();

        // Keys 50, 55, 60 and 65 fall in four different sounds of four keys each, so exactly four
        // voices start, within the eight spies.
        for (int key = 50; key < 70; key += 5)
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);

        processor->processBlock (output, midi);

        // Counting begins after the block with the note-ons, so it covers only the 50 steady
        // blocks.
        const ScopedAllocationCounter counter;

        for (int block = 0; block < 50; ++block)
        {
            midi.clear();
            processor->processBlock (output, midi);
        }

        allocations = counter.count();
        // Read from the last block, after the count, to show that the notes were still sounding at
        // the end and that silent blocks did not pass the test.
        level = output.getMagnitude (0, 0, blockSize);
    });

    audioThread.join();

    EXPECT_EQ (numActiveVoices(), 4);
    EXPECT_GT (level, 0.0f) << "the held notes sound";
    EXPECT_EQ (allocations, 0u);
}

} // namespace
