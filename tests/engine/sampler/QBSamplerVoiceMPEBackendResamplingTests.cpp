/*
 * Checks the resampling back-end through a real voice and through a whole processor. The small
 * tests play one note of a known signal and compare pitch, length and fade-out with figures worked
 * out by hand. The large one renders the same 128-voice scene twice, once with the back-end in use
 * and once with a reference built on the framework's resampler, and compares the outputs value by
 * value. Both runs must get the same files, notes and bends, or the comparison means nothing.
 */
#include "engine/sampler/QBSamplerVoiceMPEBackendResampling.h"

#include "engine/sampler/BackendTestSupport.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "engine/sampler/QBSamplerVoiceMPEBackendRepitching.h"
#include "engine/sampler/streaming/StreamingPlayback.h"
#include "support/SampleMapping.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <functional>

using namespace backendtest;

namespace
{

struct VoiceHost : juce::MPESynthesiser
{
    using juce::MPESynthesiser::startVoice;
};

/** A voice with real back-ends (the repitching one without a stretcher) at an output rate. */
struct ResamplingVoiceFixture : BackendFixture
{
    // The resampling back-end is prepared before the voice takes it over; the other is left
    // without prepareResources. The flat envelope leaves the level to the file and the back-end,
    // so tests can compare samples with the file's values.
    explicit ResamplingVoiceFixture (double rate)
        : outputRate (rate)
    {
        auto resampling = std::make_unique<QBSamplerVoiceMPEBackendResampling>();
        resampling->prepareResources (outputRate);
        voice.setBackends (std::move (resampling), std::make_unique<QBSamplerVoiceMPEBackendRepitching>());
        voice.setCurrentSampleRate (outputRate);
        voice.setEnvelope ({ 0.0f, 0.0f, 1.0f, 0.01f });
    }

    // Needs a sound made beforehand by makeSound. The result always has numFrames frames: if the
    // note ends early, the rest stays at the cleared zeros, which is how the tests see where it
    // stopped.
    juce::AudioBuffer<float> play (int key, int numFrames)
    {
        sound->setKeyRange (0, 127);
        juce::MPENote note (2, key, juce::MPEValue::maxValue(), juce::MPEValue::centreValue(), juce::MPEValue::centreValue(),
                            juce::MPEValue::centreValue(), juce::MPENote::keyDown);
        note.totalPitchbendInSemitones = 0.0;   // the framework leaves it unset
        voice.setSound (sound.get());
        host.startVoice (&voice, note);

        juce::AudioBuffer<float> out (2, numFrames);
        out.clear();

        // The last block is shortened to fit: 44100 frames make 86 blocks of 512 and one of 68.
        for (int done = 0; done < numFrames; done += 512)
            voice.renderNextBlock (out, done, juce::jmin (512, numFrames - done));

        return out;
    }

    double outputRate;
    VoiceHost host;
    // The sound belongs to the base class, so it outlives this voice when the fixture is
    // destroyed.
    QBSamplerVoiceMPE voice { nullptr };
};

} // namespace

TEST (QBSamplerVoiceMPEBackendResampling, PitchFollowsTheKeyAndTheFileRateAtAnyOutputRate)
{
    struct Case
    {
        double fileRate, outputRate;
        int key;
        double expectedHz;
    };

    // A 440 Hz sine recorded for root 60.
    const Case cases[] {
        { 44100.0, 44100.0, 72, 880.0 },
        { 44100.0, 48000.0, 60, 440.0 },
        { 48000.0, 44100.0, 48, 220.0 },
        { 96000.0, 48000.0, 67, 440.0 * std::exp2 (7.0 / 12.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("file " + juce::String (c.fileRate) + " Hz, output " + juce::String (c.outputRate) + " Hz, key " + juce::String (c.key));
        ResamplingVoiceFixture f (c.outputRate);
        // Two seconds of file are just enough for the one second played: key 72 reads at double
        // speed and uses up all 88200 frames in 44100 output frames.
        f.makeSound (writeSineWav (f.scratchFile ("sine.wav"), c.fileRate, (int) c.fileRate * 2, 440.0));

        const auto out = f.play (c.key, (int) c.outputRate);
        const auto settled = (int) (c.outputRate * 0.1);
        const auto measured = measureFrequency (out.getReadPointer (0, settled), out.getNumSamples() - settled, c.outputRate);

        EXPECT_NEAR (measured, c.expectedHz, c.expectedHz * 0.01);
        EXPECT_GT (out.getMagnitude (0, settled, out.getNumSamples() - settled), 0.4f) << "at the file's level";
    }
}

TEST (QBSamplerVoiceMPEBackendResampling, ASoundPlaysForItsLengthScaledByThePitch)
{
    // Key 72 plays the one-second file in half a second; the voice then frees itself.
    ResamplingVoiceFixture f (44100.0);
    f.makeSound (writeSineWav (f.scratchFile ("sine.wav"), 44100.0, 44100, 440.0));
    const auto out = f.play (72, 44100);

    EXPECT_FALSE (f.voice.isActive());
    // The note should end near frame 44100 / 2 = 22050. The two windows lie on either side, with
    // some room for the resampler's delay: sound up to 21500, exact silence from 22300.
    EXPECT_GT (out.getMagnitude (0, 21000, 500), 0.1f);
    EXPECT_EQ (out.getMagnitude (0, 22300, 1000), 0.0f);
}

//==============================================================================
namespace
{

/** The resampling back-end as it was before it had a resampler of its own: the framework's
    ResamplingAudioSource, pulled in pieces of 32 frames. The reference its sound is held to. */
class FrameworkResamplingBackend : public QBSamplerVoiceMPEBackend
{
public:
    void prepareResources (double outputRate) override
    {
        QBSamplerVoiceMPEBackend::prepareResources (outputRate);
        // The framework's resampler sizes its buffer from the ratio in force when it is prepared.
        // Preparing at the largest ratio avoids growing the buffer during rendering; the working
        // ratio is put back afterwards.
        resampler.setResamplingRatio (maxRatio);
        resampler.prepareToPlay (pieceFrames, juce::jmax (1.0, outputRate));
        resampler.setResamplingRatio (resamplingRatio());
    }

    void prepare (QBSamplerSound& soundToPlay, int layerIndex, int blockSize, double sampleRate) override
    {
        // The sound is bound first because the file rate used below belongs to it. Flushing then
        // drops the frames and filter state left by the previous note, which would otherwise sound
        // at the start of this one.
        bindSound (soundToPlay, layerIndex);
        prepareToPlay (blockSize, getFileSampleRate());
        resampler.flushBuffers();
        pitchRatio = 1.0;
        // File frames per output frame at the original pitch: a 96 kHz file at 48 kHz output gives
        // 2. An output rate of zero gives 0 instead of a division by zero.
        rateRatio = sampleRate > 0.0 ? getFileSampleRate() / sampleRate : 0.0;
        resampler.setResamplingRatio (resamplingRatio());
    }

    void setPitchRatio (double ratio) override
    {
        // The pitch is set again for every chunk, so most calls bring the same ratio and can stop
        // here.
        if (juce::approximatelyEqual (ratio, pitchRatio))
            return;

        pitchRatio = ratio;
        resampler.setResamplingRatio (resamplingRatio());
    }

    void setTempoRatio (double) override    {}
    void setSpeedFactor (double) override   {}
    void render (const juce::AudioSourceChannelInfo& info) override     { pullInPieces (resampler, info, pieceFrames); }

private:
    static constexpr double maxRatio = QBSamplerVoiceMPEBackendResampling::maxResamplingRatio;
    static constexpr int pieceFrames = QBSamplerVoiceMPEBackendResampling::maxPieceFrames;

    double resamplingRatio() const noexcept     { return juce::jlimit (0.0, maxRatio, rateRatio * pitchRatio); }

    // Reads its input from this object, which is itself the audio source of the sound. The false
    // keeps the resampler from deleting its owner.
    juce::ResamplingAudioSource resampler { this, false, 2 };
    double pitchRatio = 1.0, rateRatio = 1.0;
};

/** The benchmark's scene at 48 kHz: every layer maps four sounds of eight keys, each on a
    stereo noise file of its own, rooted in the middle of its keys, and holds 32 notes (128
    voices) with a pitch bend in the middle. The layers loop in four ways: plainly, with a
    crossfade, in reverse and ping-pong. */
class ResamplingScene
{
public:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;
    static constexpr int numBlocks = 120;
    static constexpr int soundsPerLayer = 4;
    static constexpr int keysPerSound = 8;
    static constexpr int lowestKey = 48;

    explicit ResamplingScene (const juce::File& folder)
    {
        // Each file is one second of stereo noise with its own seed, so sounds mixed up between
        // layers or keys would change the output.
        for (int i = 0; i < QBManager::numLayers * soundsPerLayer; ++i)
            files.push_back (streamingtest::writeNoiseFile (folder.getChildFile ("noise" + juce::String (i) + ".wav"),
                                                            (int) rate, 2, rate, i + 1).file);
    }

    /** The main output of every block, channel after channel, with the voices' resampling
        back-ends replaced by `makeBackend`'s when it is given. */
    std::vector<float> render (std::function<std::unique_ptr<QBSamplerVoiceMPEBackend>()> makeBackend = {})
    {
        // Every call builds a new processor, so both renders start from the same state. Back-ends
        // are replaced after the processor is prepared and before the first note, when no voice is
        // playing.
        auto processor = createProcessor();
        processor->setRateAndBufferSizeDetails (rate, blockSize);
        processor->prepareToPlay (rate, blockSize);
        mapSounds (*processor);

        if (makeBackend)
            replaceBackends (*processor, makeBackend);

        juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        std::vector<float> frames;

        // Keys 48 to 79 all start at frame 0 of the first block. With 32 notes on each of the
        // layers this gives the 128 voices checked below.
        for (int key = lowestKey; key < lowestKey + soundsPerLayer * keysPerSound; ++key)
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);

        for (int block = 0; block < numBlocks; ++block)
        {
            // A bend up and back on the zone's master channel moves every voice's ratio.
            if (block == numBlocks / 3)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 13000), 100);

            if (block == numBlocks * 2 / 3)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 0);

            processor->processBlock (output, midi);
            // Without this the note-ons and bends would be sent again with every block.
            midi.clear();

            if (block == 0)
                EXPECT_EQ (numActiveVoices (*processor), 128);

            for (int ch = 0; ch < 2; ++ch)
                frames.insert (frames.end(), output.getReadPointer (ch), output.getReadPointer (ch) + blockSize);
        }

        processor->releaseResources();
        return frames;
    }

private:
    void mapSounds (QBProcessor& processor)
    {
        for (int layer = 0; layer < QBManager::numLayers; ++layer)
        {
            for (int s = 0; s < soundsPerLayer; ++s)
            {
                const auto low = lowestKey + s * keysPerSound;
                // Files are numbered layer by layer, so layer 2, sound 3 uses file 11. The upper
                // key is also the next sound's lowest: sound 1 takes keys 56 to 63, with its root
                // at 60.
                auto* sound = mapSampleFile (processor, layer, files[(size_t) (layer * soundsPerLayer + s)], low,
                                             low + keysPerSound, low + keysPerSound / 2, 0);
                ASSERT_NE (sound, nullptr);

                sound->setLoopPositionSync (false);
                sound->setLoopStart (0.05f);
                sound->setLoopEnd (0.6f);
                // The render lasts 61440 frames, longer than the 48000 of a file. Even the lowest
                // key of a sound, four semitones below its root, would read about 48800 frames, so
                // every note depends on its loop to keep sounding.
                sound->loop.store (true);
                sound->loopCrossfade.store (layer == 1 ? 0.1f : 0.0f);
                sound->reverse.store (layer == 2);
                sound->pingPong.store (layer == 3);
            }
        }
    }

    static void replaceBackends (QBProcessor& processor, const std::function<std::unique_ptr<QBSamplerVoiceMPEBackend>()>& makeBackend)
    {
        for (int layer = 0; layer < QBManager::numLayers; ++layer)
        {
            auto& engine = processor.getManager().getLayer (layer).getSamplerEngine();

            for (int i = 0; i < engine.getNumVoices(); ++i)
            {
                auto* voice = dynamic_cast<QBSamplerVoiceMPE*> (engine.getVoice (i));
                ASSERT_NE (voice, nullptr);
                auto backend = makeBackend();
                backend->prepareResources (rate);
                // No repitching back-end is given, as every sound in the scene is mapped with mode
                // 0.
                voice->setBackends (std::move (backend), nullptr);
            }
        }
    }

    static int numActiveVoices (QBProcessor& processor)
    {
        int active = 0;

        for (int layer = 0; layer < QBManager::numLayers; ++layer)
        {
            auto& engine = processor.getManager().getLayer (layer).getSamplerEngine();

            for (int i = 0; i < engine.getNumVoices(); ++i)
                active += engine.getVoice (i)->isActive() ? 1 : 0;
        }

        return active;
    }

    std::vector<juce::File> files;
};

} // namespace

TEST (QBSamplerVoiceMPEBackendResampling, The128VoiceSceneSoundsAsItDidThroughTheFrameworksResampler)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const streamingtest::ScratchFolder scratch;
    ResamplingScene scene (scratch.folder);

    const auto own = scene.render();
    const auto framework = scene.render ([] { return std::make_unique<FrameworkResamplingBackend>(); });

    // The loop below uses one index for both outputs, so unequal lengths must end the test here.
    ASSERT_EQ (own.size(), framework.size());
    float peak = 0.0f, difference = 0.0f;
    size_t worst = 0;

    for (size_t i = 0; i < own.size(); ++i)
    {
        peak = std::max (peak, std::abs (framework[i]));

        if (std::abs (own[i] - framework[i]) > difference)
        {
            difference = std::abs (own[i] - framework[i]);
            worst = i;
        }
    }

    // Two silent renders would also match, so the reference has to be clearly audible before the
    // difference counts.
    EXPECT_GT (peak, 0.5f) << "128 voices sound";
    EXPECT_LE (difference, 1.0e-5f) << "at value " << worst << " of " << own.size();
}

TEST (QBSamplerVoiceMPEBackendResampling, ANoteEndsWhenItsOutputReachesTheRegionEnd)
{
    // The resampler reads the sound ahead of its output: the note still plays its fade-out to
    // the end of the region before the voice frees itself.
    ResamplingVoiceFixture f (44100.0);
    // With a constant 1.0 at the root key and equal rates, output frame n is file frame n and its
    // value is the gain applied. The fade covers frames 1968 to 2000: halfway, at 1984, the gain
    // is about 0.5, and at 1999 about 1 / 32, below the 0.05 allowed.
    f.makeSound (writeFloatWav (f.scratchFile ("one.wav"), 44100.0, 2000, [] (int) { return 1.0f; }));
    const auto out = f.play (60, 4096);

    EXPECT_FALSE (f.voice.isActive());
    EXPECT_NEAR (out.getSample (0, 1900), 1.0f, 1.0e-4f) << "before the fade-out";
    EXPECT_GT (out.getSample (0, 1984), 0.4f) << "halfway through the 32-frame fade-out";
    EXPECT_LT (out.getSample (0, 1984), 0.6f);
    EXPECT_LT (std::abs (out.getSample (0, 1999)), 0.05f) << "silent at the end, not cut";
    EXPECT_EQ (out.getMagnitude (0, 2004, 2000), 0.0f);
}
