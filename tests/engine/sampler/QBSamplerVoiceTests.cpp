/*
 * Drives a sampler voice block by block and checks what it hands to its back-end and what it
 * writes to the output. The real back-ends are replaced by one that reads a constant file at ratio
 * 1 and records its settings, so output level divided by file level is the voice's own gain. A
 * test sets the sound's parameters, starts a note through a bare synthesiser, renders, then reads
 * the recorder or the last output frame. Parameters mostly go in before the start, because the
 * voice picks its back-end and envelope there. The last tests run inside a processor, for values
 * that come from a layer or engine.
 */
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "engine/sampler/SamplerTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using samplertest::SoundFixture;
using samplertest::writeConstantWav;

namespace
{

constexpr double sampleRate = 44100.0;
constexpr int blockSize = 256;
constexpr float fileLevel = 0.5f;
constexpr int fileFrames = 44100;
// The top of the 14-bit range that from14BitInt takes, so it stands for a velocity gain of 1.
constexpr int fullVelocity = 16383;

/** Reads the sample layer straight through its handle at ratio 1 from the region start to the
    region end, and remembers what the voice asked of it. */
class ThroughHandleBackend : public QBSamplerVoiceMPEBackend
{
public:
    // Turns the region's fractions into whole frames, rounding down: a 1000-frame file with start
    // 0 and end 1 gives frames 0 to 1000, the end excluded. The counter lets a test see that one
    // note start prepares the chosen back-end once.
    void prepare (QBSamplerSound& soundToPlay, int layerIndex, int, double) override
    {
        sound = &soundToPlay;
        layer = layerIndex;
        const auto length = sound->getSampleLayer (layer).getLengthInFrames();
        position = (int) ((float) length * sound->getStartPosition());
        endFrame = (int) ((float) length * sound->getEndPosition());
        playing = true;
        ++numPrepares;
    }

    // Keeps only the latest ratio but counts the calls. The ratio has no effect on what render
    // reads, so pitch tests can look at the number without the audio changing.
    void setPitchRatio (double ratio) override          { pitchRatio = ratio; ++numPitchCalls; }
    void setTempoRatio (double ratio) override          { tempoRatio = ratio; }
    void setSpeedFactor (double factor) override        { speedFactor = factor; }
    void setFormantCorrection (bool on) override        { formantCorrection = on; }

    // Hands over as many frames as the region still has, and drops the playing flag in the same
    // call that takes the last one. The voice can therefore end in that block and need not wait
    // for an empty one.
    void render (const juce::AudioSourceChannelInfo& info) override
    {
        // The voice renders into the start of its work buffer.
        EXPECT_EQ (info.startSample, 0);
        auto& sampleLayer = sound->getSampleLayer (layer);
        const auto n = juce::jmin (info.numSamples, endFrame - position);

        // Once the region is used up n is zero or less, and the handle must not be asked for
        // frames past the end.
        if (n > 0)
            sampleLayer.getHandle().read (*info.buffer, n, (juce::uint64) position, true);

        position += juce::jmax (0, n);
        playing = position < endFrame;
        // A fraction of the whole file, not of the region, so a region that ends at 0.5 finishes
        // with 0.5 here.
        playPosition = (float) position / (float) sampleLayer.getLengthInFrames();
    }

    QBSamplerSound* sound = nullptr;
    int layer = 0, position = 0, endFrame = 0, numPrepares = 0, numPitchCalls = 0;
    double pitchRatio = 0.0, tempoRatio = 0.0, speedFactor = 0.0;
    bool formantCorrection = false;
};

/** Binds notes to a voice the way the engine does. */
struct VoiceHost : juce::MPESynthesiser
{
    using juce::MPESynthesiser::startVoice;
};

/** One voice with a back-end of each kind, playing sounds made from a constant file. */
struct VoiceFixture
{
    explicit VoiceFixture (QBManager* manager = nullptr)
        : voice (manager)
    {
        // The plain pointers are taken before the move, since the voice owns both back-ends
        // afterwards. They stay usable as long as the voice keeps these back-ends.
        auto first = std::make_unique<ThroughHandleBackend>();
        auto second = std::make_unique<ThroughHandleBackend>();
        resampling = first.get();
        repitching = second.get();
        voice.setBackends (std::move (first), std::move (second));
        voice.setCurrentSampleRate (sampleRate);
        // With no attack or decay and full sustain, the envelope leaves the level alone, so gainOf
        // measures velocity, volume and pan. The 10 ms release is also the value the quick fade
        // test expects to find unchanged.
        voice.setEnvelope ({ 0.0f, 0.0f, 1.0f, 0.01f });   // straight to full level
        output.setSize (2, blockSize);
    }

    // The key becomes the sound's root note and part of the file name. A second call with the same
    // key writes to the same path.
    QBSamplerSound& makeSound (int key = 60, int frames = fileFrames)
    {
        sound = sounds.makeSound ({ writeConstantWav (sounds.scratch / ("s" + juce::String (key) + ".wav"), frames, fileLevel) }, key);
        EXPECT_NE (sound, nullptr);
        return *sound;
    }

    // Binds the sound before starting, because startVoice calls the voice's noteStarted at once
    // and that needs the sound. The total bend is written straight into the note, as no MPE
    // instrument is here to work it out from the wheel and its range.
    void start (int key = 60, int velocity = fullVelocity, float bendSemitones = 0.0f)
    {
        juce::MPENote note (2, key, juce::MPEValue::from14BitInt (velocity), juce::MPEValue::centreValue(),
                            juce::MPEValue::centreValue(), juce::MPEValue::centreValue(), juce::MPENote::keyDown);
        note.totalPitchbendInSemitones = bendSemitones;
        voice.setSound (sound.get());
        host.startVoice (&voice, note);
    }

    // Resizes without keeping the old content and then clears, so that gainOf sees this block
    // alone and nothing left from the one before.
    void render (int numChannels = 2, int numFrames = blockSize)
    {
        output.setSize (numChannels, numFrames, false, false, true);
        output.clear();
        voice.renderNextBlock (output, 0, numFrames);
    }

    /** Output level over the input level, channel by channel (constant file, settled gain). */
    float gainOf (int channel) const
    {
        return output.getSample (channel, output.getNumSamples() - 1) / fileLevel;
    }

    // Order matters: members are destroyed from the last to the first, so the voice goes before
    // the sound it may still hold and before the fixture that made the sound's file.
    SoundFixture sounds;
    QBSamplerSound::Ptr sound;
    VoiceHost host;
    QBSamplerVoiceMPE voice;
    ThroughHandleBackend* resampling = nullptr;
    ThroughHandleBackend* repitching = nullptr;
    juce::AudioBuffer<float> output;
};

constexpr float levelTolerance = 1.0e-3f;   // 16-bit file

} // namespace

//==============================================================================
TEST (QBSamplerVoice, PitchRatioFollowsNoteTuningAndModulation)
{
    struct Case
    {
        const char* label;
        int key, octaveIndex, tune, transpose;
        float fine, bend, modulationCents;
        double ratio;
    };

    // All offsets add up in semitones and the ratio is 2 to the power of their sum over 12. Octave
    // index 2 is neutral and each step is 12 semitones, so index 0 gives -24 and 0.25. Index 9
    // gives the same 4.0 as index 4, the highest octave.
    const Case cases[] {
        { "at the root",             60, 2, 0,  0,   0.0f,    0.0f,  0.0f,    1.0 },
        { "octave index 0",          60, 0, 0,  0,   0.0f,    0.0f,  0.0f,    0.25 },
        { "octave index 4",          60, 4, 0,  0,   0.0f,    0.0f,  0.0f,    4.0 },
        { "an octave above root",    72, 2, 0,  0,   0.0f,    0.0f,  0.0f,    2.0 },
        { "tune down an octave",     60, 2, -12, 0,  0.0f,    0.0f,  0.0f,    0.5 },
        { "transpose up a fifth",    60, 2, 0,  7,   0.0f,    0.0f,  0.0f,    std::exp2 (7.0 / 12.0) },
        { "fine +100 cents",         60, 2, 0,  0,   100.0f,  0.0f,  0.0f,    std::exp2 (1.0 / 12.0) },
        { "bend +2 semitones",       60, 2, 0,  0,   0.0f,    2.0f,  0.0f,    std::exp2 (2.0 / 12.0) },
        { "+1200 cents modulation",  60, 2, 0,  0,   0.0f,    0.0f,  1200.0f, 2.0 },
        { "out-of-range octave",     60, 9, 0,  0,   0.0f,    0.0f,  0.0f,    4.0 },
    };

    for (const auto& c : cases)
    {
        VoiceFixture f;
        auto& sound = f.makeSound (60);   // root note 60
        // One case plays key 72, and a note outside the key range would start nothing.
        sound.setKeyRange (0, 127);
        sound.octaveIndex.store (c.octaveIndex);
        sound.tune.store (c.tune);
        sound.transpose.store (c.transpose);
        sound.fine.store (c.fine);
        f.voice.pitchOffsetCents = c.modulationCents;

        f.start (c.key, fullVelocity, c.bend);
        f.render();

        EXPECT_NEAR (f.resampling->pitchRatio, c.ratio, c.ratio * 1.0e-6) << c.label;
    }
}

TEST (QBSamplerVoice, RatioIsAppliedOncePerChunk)
{
    VoiceFixture f;
    f.makeSound();
    f.start();
    f.render();

    // The counter has run since the fixture was built, so this also shows that starting the note
    // sets no ratio by itself.
    EXPECT_EQ (f.resampling->numPitchCalls, blockSize / QBSamplerVoiceMPE::chunkFrames);
}

TEST (QBSamplerVoice, VelocityAndVolumeScaleTheLevel)
{
    struct Case { int velocity, volume; float gain; };

    // Volume is a percentage and velocity is linear. Half velocity is an integer division, 16383 /
    // 2 = 8191, so the expected gain is 8191 / 16383, just under 0.5, and is computed the same way
    // here.
    for (const auto& c : { Case { fullVelocity, 100, 1.0f }, Case { fullVelocity, 50, 0.5f },
                           Case { fullVelocity / 2, 100, (float) (fullVelocity / 2) / fullVelocity }, Case { 0, 100, 0.0f } })
    {
        VoiceFixture f;
        f.makeSound().volume.store (c.volume);
        f.start (60, c.velocity);
        f.render();

        EXPECT_NEAR (f.voice.getVelocityGain(), c.gain, 1.0e-6f) << c.velocity << " at " << c.volume;
        EXPECT_NEAR (f.gainOf (0), c.gain, levelTolerance) << c.velocity << " at " << c.volume;
        EXPECT_TRUE (f.voice.isActive()) << "a silent note still runs its envelope";
    }
}

TEST (QBSamplerVoice, PanLowersOnlyTheOppositeChannel)
{
    struct Case { float pan, left, right; };

    // Left is 1 - pan and right is 1 + pan, each capped at 1. Pan 0.5 gives 0.5 and 1.0, and the
    // centre keeps both sides at full level.
    for (const auto& c : { Case { 0.0f, 1.0f, 1.0f }, Case { 1.0f, 0.0f, 1.0f }, Case { -1.0f, 1.0f, 0.0f }, Case { 0.5f, 0.5f, 1.0f } })
    {
        VoiceFixture f;
        f.makeSound().pan.store (c.pan);
        f.start();
        f.render();

        EXPECT_NEAR (f.gainOf (0), c.left, levelTolerance) << c.pan;
        EXPECT_NEAR (f.gainOf (1), c.right, levelTolerance) << c.pan;
    }
}

// Two opposite pans tell the left channel from a mix of both: an average would give 0.5 each time.
TEST (QBSamplerVoice, AOneChannelOutputGetsTheLeftChannel)
{
    // Panned hard right the left channel is silent, hard left it is full.
    for (const auto [pan, expected] : { std::pair { 1.0f, 0.0f }, std::pair { -1.0f, 1.0f } })
    {
        VoiceFixture f;
        f.makeSound().pan.store (pan);
        f.start();
        f.render (1);

        EXPECT_NEAR (f.gainOf (0), expected, levelTolerance) << pan;
    }
}

TEST (QBSamplerVoice, RepitchModeChoosesTheBackend)
{
    struct Case { int mode, formantMode; bool repitches; };

    // Mode 7 matches no known mode and must fall back to resampling. Formant correction is on in
    // the repitching case only, so the flag is seen both ways.
    for (const auto& c : { Case { 0, 0, false }, Case { 1, 1, true }, Case { 7, 0, false } })
    {
        VoiceFixture f;
        auto& sound = f.makeSound();
        sound.repitchMode.store ((juce::uint8) c.mode);
        sound.formantMode.store ((juce::uint8) c.formantMode);
        sound.speedFactor.store (2.0);
        // Nothing is rendered, so the choice, the prepare call and both settings have to happen
        // during the note start.
        f.start();

        auto* expected = c.repitches ? f.repitching : f.resampling;
        EXPECT_EQ (f.voice.getBackend(), expected) << c.mode;
        EXPECT_EQ (expected->numPrepares, 1) << c.mode;
        EXPECT_EQ (expected->formantCorrection, c.formantMode == 1) << c.mode;
        EXPECT_DOUBLE_EQ (expected->speedFactor, 0.5) << "the back-end takes 1 / speed";
    }
}

TEST (QBSamplerVoice, TempoSyncPassesSampleTempoOverHostTempo)
{
    VoiceFixture f;   // without a manager the host tempo is 120
    // The sound is made directly because the fixture's makeSound takes no tempo. The last argument
    // is the sample's tempo, 100, which over a host tempo of 120 gives about 0.833.
    f.sound = f.sounds.makeSound ({ writeConstantWav (f.sounds.scratch / "t.wav", fileFrames, fileLevel) }, 60, 100);
    auto& sound = *f.sound;
    sound.tempoSync.store (true);
    sound.repitchMode.store (1);
    f.start();
    f.render();

    EXPECT_NEAR (f.repitching->tempoRatio, 100.0 / 120.0, 1.0e-9);
}

TEST (QBSamplerVoice, ANoteOutsideTheKeyRangeStartsNothingUnlessPreviewed)
{
    for (const bool previewed : { false, true })
    {
        VoiceFixture f;
        f.makeSound (60).previewed.store (previewed);
        f.start (64);

        EXPECT_EQ (f.voice.isActive(), previewed);
        EXPECT_EQ (f.voice.playing, previewed);
    }
}

TEST (QBSamplerVoice, TheRegionEndEndsTheVoiceWhileTheKeyIsHeld)
{
    VoiceFixture f;
    f.makeSound (60, 1000);
    f.start();

    int blocks = 0;

    for (; f.voice.isActive() && blocks < 10; ++blocks)
        f.render();

    // Rounds up: 1000 frames in blocks of 256 take (1000 + 255) / 256 = 4 blocks, the last with
    // 232 frames. A voice that noticed the end one block late would give 5.
    EXPECT_EQ (blocks, (1000 + blockSize - 1) / blockSize);
    EXPECT_FALSE (f.voice.playing);
    EXPECT_EQ (f.voice.getSound(), nullptr) << "the sound is free again";
}

TEST (QBSamplerVoice, ASampleRateChangeStopsTheNoteWithoutRelease)
{
    VoiceFixture f;
    f.makeSound();
    f.start();
    f.render();
    ASSERT_TRUE (f.voice.isActive());

    // No block is rendered after this, so a voice that went into its release would still be active
    // at the check.
    f.voice.setCurrentSampleRate (48000.0);
    EXPECT_FALSE (f.voice.isActive());
}

TEST (QBSamplerVoice, LegatoGlidesFromThePresentRatioOverTheGlideLength)
{
    for (const double glideSeconds : { 0.0, 0.01 })
    {
        VoiceFixture f;
        auto& sound = f.makeSound();
        sound.setKeyRange (0, 127);
        sound.voiceMode.store (QBVoiceMode::Legato);
        sound.glide.store (glideSeconds);
        f.start();
        // One chunk per render, so the recorded ratio is the one that chunk used.
        f.render (2, QBSamplerVoiceMPE::chunkFrames);
        ASSERT_DOUBLE_EQ (f.resampling->pitchRatio, 1.0);

        sound.legatoOffset.store (12);   // the engine's newest held note, an octave up
        const auto glideFrames = (int) std::floor (glideSeconds * sampleRate);
        const auto numChunks = glideFrames / QBSamplerVoiceMPE::chunkFrames;
        double previous = 1.0;

        for (int chunk = 0; chunk <= numChunks; ++chunk)
        {
            f.render (2, QBSamplerVoiceMPE::chunkFrames);
            const auto ratio = f.resampling->pitchRatio;
            // The glide is linear in the ratio, not in semitones: halfway up the octave it is 1.5,
            // not 1.414. Chunk 0 still plays the old ratio, since the glide advances after a chunk
            // has taken its value.
            const auto expected = 1.0 + (double) chunk * QBSamplerVoiceMPE::chunkFrames / glideFrames;

            if (glideFrames == 0)
                EXPECT_DOUBLE_EQ (ratio, 2.0) << "no glide: at once";
            else
                EXPECT_NEAR (ratio, expected, 1.0e-9) << "chunk " << chunk;

            EXPECT_GE (ratio, previous);
            previous = ratio;
        }

        // The glide need not be a whole number of chunks, so the target is checked one chunk after
        // the loop.
        f.render (2, QBSamplerVoiceMPE::chunkFrames);
        EXPECT_DOUBLE_EQ (f.resampling->pitchRatio, 2.0) << glideSeconds;
    }
}

TEST (QBSamplerVoice, QuickFadeEndsWithinOneMillisecond)
{
    VoiceFixture f;
    f.makeSound();
    f.start();
    f.render();

    f.voice.quickFadeOut();
    const auto fadeFrames = (int) std::ceil (sampleRate * QBSamplerVoiceMPE::quickFadeSeconds);
    // The voice works in chunks, so one more than the fade itself is allowed for it to end.
    f.render (2, fadeFrames + QBSamplerVoiceMPE::chunkFrames);

    EXPECT_FALSE (f.voice.isActive());
    EXPECT_EQ (f.voice.getEnvelope().release, 0.01f) << "the engine's envelope stays for the next note";
}

TEST (QBSamplerVoice, AQuickFadedPreviewReportsItsEndOncePastTheStart)
{
    for (const bool rendered : { false, true })
    {
        VoiceFixture f;
        f.makeSound().previewed.store (true);
        int ended = 0;
        f.voice.onPreviewEnded = [&ended] { ++ended; };
        f.start();

        if (rendered)
            f.render();

        f.voice.quickFadeOut();
        // Checked with no render after the fade began: the report comes from quickFadeOut itself.
        // A note that has not rendered yet reports nothing.
        EXPECT_EQ (ended, rendered ? 1 : 0);
    }
}

TEST (QBSamplerVoice, APreviewedSoundPlaysWithThePreviewEnvelope)
{
    VoiceFixture f;
    f.makeSound().previewed.store (true);
    f.start();

    // The fixture gave the voice another envelope, with no attack and a 10 ms release, so these
    // values show that the preview replaces it for this note.
    const auto e = f.voice.getPlayingEnvelope();
    EXPECT_FLOAT_EQ (e.attack, 0.1f);
    EXPECT_FLOAT_EQ (e.decay, 0.1f);
    EXPECT_FLOAT_EQ (e.sustain, 1.0f);
    EXPECT_FLOAT_EQ (e.release, 0.1f);
}

TEST (QBSamplerVoice, ASteadyRenderAllocatesNothing)
{
    VoiceFixture f;
    auto& sound = f.makeSound (60, fileFrames);
    // Tempo sync, pan and a pitch offset are switched on so that their code runs under the counter
    // too.
    sound.tempoSync.store (true);
    sound.pan.store (0.3f);
    f.voice.pitchOffsetCents = 50.0f;
    f.start();
    f.render();   // the first read schedules the file's read-ahead

    std::size_t allocations = 0;

    {
        const ScopedAllocationCounter counter;

        // With the warm-up block this reads 41 * 256 = 10496 of the 44100 frames, so the region
        // end is not reached and the voice stays active.
        for (int i = 0; i < 40; ++i)
        {
            f.output.clear();
            f.voice.renderNextBlock (f.output, 0, blockSize);
        }

        // Copied out inside the scope, so that whatever the checks below allocate is not counted.
        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (f.voice.isActive());
}

//==============================================================================
/** Voices inside a processor: the layer's glide and the engine's envelope. */
class SamplerVoiceInEngineTest : public ::testing::Test
{
protected:
    QBManager& manager()    { return processor->getManager(); }

    // Declared before the processor so that JUCE's message manager exists when the processor is
    // built and is still there when it is destroyed.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor { static_cast<QBProcessor*> (createPluginFilter()) };
};

TEST_F (SamplerVoiceInEngineTest, AMonoNoteStartsAtTheLayersGlideNote)
{
    VoiceFixture f (&manager());
    auto& sound = f.makeSound();
    sound.setKeyRange (0, 127);
    sound.voiceMode.store (QBVoiceMode::Mono);
    // Sets current and target together, so no ramp is running and the first chunk must see exactly
    // 67. Against root 60 that is 7 semitones, ratio 1.498. The played key 72 would give 2.0, and
    // a leftover 0 would give 1/32.
    manager().getLayer (sound.getLayerIndex()).getGlide().setCurrentAndTargetValue (67.0f);

    f.start (72);
    f.render (2, QBSamplerVoiceMPE::chunkFrames);

    EXPECT_FLOAT_EQ (f.voice.monoGlidePitch, 67.0f);
    EXPECT_NEAR (f.resampling->pitchRatio, std::exp2 (7.0 / 12.0), 1.0e-6) << "the glide note, not a stale 0";
}

TEST_F (SamplerVoiceInEngineTest, EngineEnvelopeSettingsBecomeSecondsInEveryVoice)
{
    auto& engine = manager().getLayer (0).getSamplerEngine();

    struct Case { float attack, decay, sustain, release; juce::ADSR::Parameters seconds; };

    // Attack is 4 s times the setting. Decay runs from 0.01 to 1 s, so 0.2 gives 0.01 + 0.2 * 0.99
    // = 0.208. Release runs from 0.01 to 20 s, so 0.5 gives 0.01 + 0.5 * 19.99 = 10.005. Sustain
    // passes through as it is.
    const Case cases[] {
        { 0.0f, 0.2f, 1.0f, 0.0f,  { 0.0f, 0.208f, 1.0f, 0.01f } },   // defaults
        { 1.0f, 1.0f, 0.5f, 1.0f,  { 4.0f, 1.0f, 0.5f, 20.0f } },
        { 0.5f, 0.0f, 0.0f, 0.5f,  { 2.0f, 0.01f, 0.0f, 10.005f } },
    };

    for (const auto& c : cases)
    {
        engine.attack = c.attack;
        engine.decay = c.decay;
        engine.sustain = c.sustain;
        engine.release = c.release;
        // Called after all four settings are in place, so that the voices get them as one set.
        engine.updateEnvelope();

        for (int i = 0; i < engine.getNumVoices(); ++i)
        {
            auto* voice = dynamic_cast<QBSamplerVoiceMPE*> (engine.getVoice (i));
            ASSERT_NE (voice, nullptr);
            const auto& e = voice->getEnvelope();
            EXPECT_FLOAT_EQ (e.attack, c.seconds.attack);
            EXPECT_FLOAT_EQ (e.decay, c.seconds.decay);
            EXPECT_FLOAT_EQ (e.sustain, c.seconds.sustain);
            EXPECT_FLOAT_EQ (e.release, c.seconds.release);
        }
    }
}
