/*
 * Plays generated sine files through the repitching back-end, alone and inside a voice, and
 * measures pitch, duration, level and start time. Stand-alone tests call prepareResources, then
 * prepare, then render in chunks; the voice tests hand over both back-ends, set the sample rate
 * and start a note through a small host. The shifter is also driven directly from a constant
 * source, where wrong gain or gaps show at once. The last test compares two identical notes to
 * isolate what one setting changes.
 */
#include "engine/sampler/QBSamplerVoiceMPEBackendRepitching.h"

#include "engine/sampler/BackendTestSupport.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "engine/sampler/QBSamplerVoiceMPEBackendResampling.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace backendtest;

namespace
{

constexpr double outputRate = 48000.0;
constexpr int chunk = QBSamplerVoiceMPE::chunkFrames;

using Shifter = QBSamplerVoiceMPEBackendRepitching::Shifter;

/** Plays a back-end as the voice does (32-frame chunks, pitch set every chunk) until it stops
    or `maxFrames` have been rendered. */
juce::AudioBuffer<float> playThrough (QBSamplerVoiceMPEBackend& backend, double pitchRatio, int maxFrames)
{
    juce::AudioBuffer<float> out (2, maxFrames);
    out.clear();
    int done = 0;

    while (done < maxFrames && backend.isPlaying())
    {
        // The last chunk is cut to what is left: with 4800 frames at 32 each it comes out even,
        // while any other length ends with a shorter request.
        const auto n = juce::jmin (chunk, maxFrames - done);
        backend.setPitchRatio (pitchRatio);
        backend.render (juce::AudioSourceChannelInfo (&out, done, n));
        done += n;
    }

    // Trimming keeps the rendered frames and makes the buffer's length the duration of the note,
    // which callers read from getNumSamples. If the back-end never plays, the length is zero.
    out.setSize (2, done, true);
    return out;
}

// Makes the framework's protected startVoice public, so a test can start one particular voice with
// a hand-made note, without MIDI input or voice allocation.
struct VoiceHost : juce::MPESynthesiser
{
    using juce::MPESynthesiser::startVoice;
};

/** A constant source for the shifter. */
struct ConstantSource : juce::AudioSource
{
    void prepareToPlay (int, double) override   {}
    void releaseResources() override            {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        // Fills only the requested range, as a source must, and leaves the frames around it alone.
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (info.buffer->getWritePointer (c, info.startSample), 0.5f, info.numSamples);
    }
};

} // namespace

TEST (QBSamplerVoiceMPEBackendRepitching, TheStageRunsAtTheFileTheOutputOr96kHzWhicheverIsLowest)
{
    struct Case
    {
        double fileRate, outputRate, stageRate;
    };

    // Each row is min (file rate, output rate, 96000). The first is limited by the output, the
    // second and fourth by the 96 kHz ceiling and the third by the file.
    const Case cases[] {
        { 192000.0, 48000.0,  48000.0 },
        { 96000.0,  192000.0, 96000.0 },
        { 44100.0,  48000.0,  44100.0 },
        { 192000.0, 192000.0, 96000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("file " + juce::String (c.fileRate) + " Hz, output " + juce::String (c.outputRate) + " Hz");
        BackendFixture f;
        auto& sound = f.makeSound (writeSineWav (f.scratchFile ("sine.wav"), c.fileRate, 4096, 440.0));
        QBSamplerVoiceMPEBackendRepitching backend;
        backend.prepareResources (c.outputRate);
        backend.prepare (sound, 0, 512, c.outputRate);

        EXPECT_EQ (backend.getStageRate(), c.stageRate);
        EXPECT_TRUE (backend.isReady());
    }
}

TEST (QBSamplerVoiceMPEBackendRepitching, PitchRatioTwoDoublesThePitchAndKeepsTheDuration)
{
    for (const auto correctFormants : { false, true })
    {
        SCOPED_TRACE (correctFormants ? "formants corrected" : "formants shifted");
        BackendFixture f;
        auto& sound = f.makeSound (writeSineWav (f.scratchFile ("sine.wav"), outputRate, (int) outputRate, 440.0));
        QBSamplerVoiceMPEBackendRepitching backend (correctFormants);
        backend.prepareResources (outputRate);
        backend.prepare (sound, 0, 512, outputRate);

        // The limit is three times the expected length, so the back-end has to end the note by
        // itself. A limit of one second would hide a note that runs on.
        const auto out = playThrough (backend, 2.0, (int) outputRate * 3);
        const auto duration = out.getNumSamples();
        EXPECT_NEAR (duration, outputRate, outputRate * 0.05) << "frames until the note ended";

        // Only the middle three fifths are measured, away from the start and the end. A note of
        // 48000 frames is measured from frame 9600 to frame 38400.
        const auto from = duration / 5;
        const auto measured = measureFrequency (out.getReadPointer (0, from), duration * 3 / 5, outputRate);
        EXPECT_NEAR (measured, 880.0, 880.0 * 0.01);
        // Formant correction keeps a pure sine's spectral envelope (one peak at 440 Hz), so its
        // octave comes out much quieter; it still sounds.
        EXPECT_GT (out.getMagnitude (0, from, duration * 3 / 5), correctFormants ? 0.001f : 0.2f) << "it sounds";
        EXPECT_FALSE (backend.isPlaying());
    }
}

TEST (QBSamplerVoiceMPEBackendRepitching, TheNoteStartsOnTime)
{
    // The stretcher's lead-in and start delay are compensated: a sample that starts at full level
    // is heard within the first milliseconds rather than after the stretcher's latency.
    BackendFixture f;
    auto& sound = f.makeSound (writeSineWav (f.scratchFile ("sine.wav"), outputRate, (int) outputRate, 440.0));
    QBSamplerVoiceMPEBackendRepitching backend;
    backend.prepareResources (outputRate);
    backend.prepare (sound, 0, 512, outputRate);

    const auto out = playThrough (backend, 1.0, 4800);
    // A 440 Hz sine reaches its first peak after about 27 frames at 48 kHz, so silence over these
    // 480 frames could only come from delay in the back-end.
    EXPECT_GT (out.getMagnitude (0, 0, 480), 0.2f) << "within 10 ms";
}

TEST (QBSamplerVoiceMPEBackendRepitching, TempoSyncSpeedAndFormantModeSetTheStagesFactors)
{
    struct Case
    {
        const char* what;
        bool tempoSync;
        double speedFactor;
        juce::uint8 formantMode;
        int key;
        // The time factor is output length over sample length: a beat of 0.6 s at 100 bpm must
        // last 0.5 s at 120 bpm, giving 0.833, and the speed factor divides it further. Key 72 is
        // 12 semitones above root 60, so the pitch factor is 2. With formant mode 1 the formant
        // factor is its inverse, 0.5.
        double timeFactor, pitchFactor, formantFactor;
    };

    // The sample's tempo is 100 bpm; without a manager the host tempo is 120 bpm.
    const Case cases[] {
        { "tempo sync",                 true,  1.0, 0, 60, 100.0 / 120.0,       1.0, 1.0 },
        { "tempo sync at X2",           true,  2.0, 0, 60, 100.0 / 120.0 / 2.0, 1.0, 1.0 },
        { "X0.5 without tempo sync",    false, 0.5, 0, 60, 2.0,                 1.0, 1.0 },
        { "formant mode 1, ratio 2",    false, 1.0, 1, 72, 1.0,                 2.0, 0.5 },
        { "formant mode 0, ratio 2",    false, 1.0, 0, 72, 1.0,                 2.0, 1.0 },
    };

    BackendFixture f;
    auto& sound = f.makeSound (writeSineWav (f.scratchFile ("sine.wav"), outputRate, (int) outputRate, 440.0), 60, 100);
    sound.setKeyRange (0, 127);
    sound.repitchMode.store (1);

    QBSamplerVoiceMPE voice (nullptr);
    auto repitching = std::make_unique<QBSamplerVoiceMPEBackendRepitching>();
    repitching->prepareResources (outputRate);
    // The plain pointer is taken before the move, because the voice owns the back-end from then
    // on. It stays valid as long as the voice keeps that back-end.
    auto* backend = repitching.get();
    voice.setBackends (std::make_unique<QBSamplerVoiceMPEBackendResampling>(), std::move (repitching));
    voice.setCurrentSampleRate (outputRate);
    VoiceHost host;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The sound is set up before the note starts, and the factors are read after a render, so
        // the expectations hold whether a factor is applied at the start or while rendering.
        sound.tempoSync.store (c.tempoSync);
        sound.speedFactor.store (c.speedFactor);
        sound.formantMode.store (c.formantMode);

        juce::MPENote note (2, c.key, juce::MPEValue::maxValue(), juce::MPEValue::centreValue(), juce::MPEValue::centreValue(),
                            juce::MPEValue::centreValue(), juce::MPENote::keyDown);

        note.totalPitchbendInSemitones = 0.0;   // the framework leaves it unset
        voice.setSound (&sound);
        host.startVoice (&voice, note);

        juce::AudioBuffer<float> out (2, 256);
        out.clear();
        voice.renderNextBlock (out, 0, 256);

        // Fatal, because the factors below would say nothing about this note if the voice had
        // chosen the other back-end.
        ASSERT_EQ (voice.getBackend(), backend) << "mode 1 plays through the repitching back-end";
        const auto& shifter = backend->getShifter();
        EXPECT_NEAR (shifter.getTimeFactor(), c.timeFactor, 1.0e-4);
        EXPECT_NEAR (shifter.getPitchFactor(), c.pitchFactor, 1.0e-9);
        EXPECT_NEAR (shifter.getFormantFactor(), c.formantFactor, 1.0e-9);
        EXPECT_EQ (shifter.isPreservingFormants(), c.formantMode == 1) << "the formant work is done only when asked for";

        // Stops without a tail, so the same voice is free to be started again for the next case.
        voice.noteStopped (false);
    }
}

TEST (QBSamplerVoiceMPEBackendRepitching, WithoutAStretcherTheStageIsSilent)
{
    BackendFixture f;
    auto& sound = f.makeSound (writeSineWav (f.scratchFile ("sine.wav"), outputRate, 8192, 440.0));

    QBSamplerVoiceMPEBackendRepitching backend;
    backend.prepareResources (0.0);   // no stretcher can be made at rate 0
    EXPECT_FALSE (backend.isReady());

    backend.prepare (sound, 0, 512, outputRate);
    // The setters and the render loop are called in spite of the missing stretcher, because a note
    // has to get through them without one. Exact zero also rules out the unshifted sine leaking
    // through.
    backend.setTempoRatio (0.5);
    const auto out = playThrough (backend, 1.5, 4096);
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);

    // The same check on the shifter alone. The source delivers 0.5 in every frame, so a silent
    // result must come from the shifter and not from its input.
    ConstantSource source;
    Shifter shifter (source);
    shifter.prepareToPlay (512, 0.0);
    shifter.setPitchFactor (2.0);
    EXPECT_FALSE (shifter.hasStretcher());
    EXPECT_EQ (pull (shifter, 1024, 100).getMagnitude (0, 1024), 0.0f);
}

TEST (QBSamplerVoiceMPEBackendRepitching, TheShifterKeepsItsFactorsWithinRangeAndFillsEveryFrame)
{
    ConstantSource source;
    Shifter shifter (source);
    shifter.prepareToPlay (512, outputRate);

    // The first value lies above the range and the other two below it. The getters must return the
    // limit itself, which shows that the clamped value is what gets stored.
    shifter.setPitchFactor (50.0);
    shifter.setTimeFactor (0.01);
    shifter.setFormantFactor (0.0);
    EXPECT_EQ (shifter.getPitchFactor(), Shifter::maxFactor);
    EXPECT_EQ (shifter.getTimeFactor(), Shifter::minFactor);
    EXPECT_EQ (shifter.getFormantFactor(), Shifter::minFactor);

    // Neutral factors go in before the restart, so the stretcher begins the constant with them and
    // not with the extreme values above.
    shifter.setPitchFactor (1.0);
    shifter.setTimeFactor (1.0);
    shifter.setFormantFactor (1.0);
    shifter.restart();

    // Odd request sizes, each filled completely: a constant in gives a constant out once the
    // stretcher has settled.
    const auto out = pull (shifter, 48000, 37);
    // Requests of 37 frames do not divide 48000: after 1297 of them 11 frames remain. Frame 47999
    // is the last of that short request, so checking it covers the remainder too, here on the
    // second channel.
    EXPECT_NEAR (out.getSample (0, 40000), 0.5f, 0.05f);
    EXPECT_NEAR (out.getSample (1, 47999), 0.5f, 0.05f);
}

TEST (QBSamplerVoiceMPEBackendRepitching, AVoiceWhoseStretchersAreNotMadeYetResamples)
{
    BackendFixture f;
    auto& sound = f.makeSound (writeSineWav (f.scratchFile ("sine.wav"), outputRate, (int) outputRate, 440.0));
    sound.repitchMode.store (1);

    QBSamplerVoiceMPE voice (nullptr);
    auto resampling = std::make_unique<QBSamplerVoiceMPEBackendResampling>();
    resampling->prepareResources (outputRate);
    auto* resamplingBackend = resampling.get();
    // This repitching back-end never had prepareResources called, so it has no stretcher. The
    // sound asks for repitching, yet the voice must fall back to the prepared resampling back-end
    // when the note starts.
    voice.setBackends (std::move (resampling), std::make_unique<QBSamplerVoiceMPEBackendRepitching>());
    voice.setCurrentSampleRate (outputRate);

    VoiceHost host;
    juce::MPENote note (2, 60, juce::MPEValue::maxValue(), juce::MPEValue::centreValue(), juce::MPEValue::centreValue(),
                        juce::MPEValue::centreValue(), juce::MPENote::keyDown);
    note.totalPitchbendInSemitones = 0.0;   // the framework leaves it unset
    voice.setSound (&sound);
    host.startVoice (&voice, note);

    EXPECT_EQ (voice.getBackend(), resamplingBackend);
}

TEST (QBSamplerVoiceMPEBackendRepitching, SwitchingTheFormantModeOfAPlayingNoteAllocatesNothingAndActsFromTheNextBlock)
{
    // Two notes an octave above a sine, alike until one sound's formant mode is switched on
    // while they play: formant correction keeps the sine's spectral envelope at 440 Hz, so its
    // octave goes much quieter.
    constexpr int blockSize = 512;
    // Both halves together are 80 blocks of 512, or 40960 frames. The four-second file has 192000,
    // so neither note can reach its end during the comparison.
    constexpr int blocksBefore = 40, blocksAfter = 40;

    samplertest::SoundFixture sounds;
    const auto file = writeSineWav (sounds.scratch / "sine.wav", outputRate, (int) outputRate * 4, 440.0);
    VoiceHost host;

    // The sound is declared before the voice and therefore released after it. The output buffer
    // gets its full size here, so no buffer has to grow while allocations are being counted.
    struct Note
    {
        QBSamplerSound::Ptr sound;
        QBSamplerVoiceMPE voice { nullptr };
        QBSamplerVoiceMPEBackendRepitching* backend = nullptr;
        juce::AudioBuffer<float> out { 2, (blocksBefore + blocksAfter) * blockSize };
    };

    Note notes[2];

    for (auto& n : notes)
    {
        n.sound = sounds.makeSound ({ file });
        ASSERT_NE (n.sound, nullptr);
        n.sound->setKeyRange (0, 127);
        n.sound->repitchMode.store (1);

        auto repitching = std::make_unique<QBSamplerVoiceMPEBackendRepitching>();
        repitching->prepareResources (outputRate);
        n.backend = repitching.get();
        n.voice.setBackends (std::make_unique<QBSamplerVoiceMPEBackendResampling>(), std::move (repitching));
        n.voice.setCurrentSampleRate (outputRate);
        n.voice.setEnvelope ({ 0.0f, 0.0f, 1.0f, 0.01f });

        juce::MPENote note (2, 72, juce::MPEValue::maxValue(), juce::MPEValue::centreValue(), juce::MPEValue::centreValue(),
                            juce::MPEValue::centreValue(), juce::MPENote::keyDown);
        note.totalPitchbendInSemitones = 0.0;   // the framework leaves it unset
        n.voice.setSound (n.sound.get());
        host.startVoice (&n.voice, note);
        n.out.clear();
    }

    const auto renderBlock = [&] (int block)
    {
        // Both notes are rendered block by block into the same positions of their own buffers,
        // which lets the frames be compared index by index.
        for (auto& n : notes)
            n.voice.renderNextBlock (n.out, block * blockSize, blockSize);
    };

    for (int block = 0; block < blocksBefore; ++block)
        renderBlock (block);

    EXPECT_FALSE (notes[0].backend->getShifter().isPreservingFormants());

    // Exact equality is the baseline for the rest of the test: once the notes are proved identical
    // up to here, any later difference must come from the switched mode.
    for (int i = 0; i < blocksBefore * blockSize; ++i)
        ASSERT_EQ (notes[0].out.getSample (0, i), notes[1].out.getSample (0, i)) << "frame " << i;

    {
        // Counting starts before the mode is stored, so the switch, its first block and the 39
        // blocks after it all fall within the count.
        const ScopedAllocationCounter counter;
        notes[0].sound->formantMode.store (1);

        for (int block = blocksBefore; block < blocksBefore + blocksAfter; ++block)
        {
            renderBlock (block);

            // Checked after the first block only, since the change must have arrived by then. The
            // note is an octave up, so the formant factor becomes 1 / 2.
            if (block == blocksBefore)
            {
                EXPECT_TRUE (notes[0].backend->getShifter().isPreservingFormants());
                EXPECT_NEAR (notes[0].backend->getShifter().getFormantFactor(), 0.5, 1.0e-9);
            }
        }

        EXPECT_EQ (counter.count(), 0u);
    }

    EXPECT_FALSE (notes[1].backend->getShifter().isPreservingFormants());

    // The stretcher hears the change in its next block of work: the first differing frame is
    // at most its latency away, and the corrected octave settles far quieter.
    int firstDifference = -1;

    for (int i = blocksBefore * blockSize; i < notes[0].out.getNumSamples() && firstDifference < 0; ++i)
        if (notes[0].out.getSample (0, i) != notes[1].out.getSample (0, i))
            firstDifference = i - blocksBefore * blockSize;

    EXPECT_GE (firstDifference, 0);
    EXPECT_LT (firstDifference, 4 * blockSize);

    // Skips the first 20 blocks after the switch so that the change has settled: the tail starts
    // at frame 30720 and covers the last 10240 frames.
    const auto tail = (blocksBefore + blocksAfter / 2) * blockSize;
    const auto tailLength = notes[0].out.getNumSamples() - tail;
    EXPECT_LT (notes[0].out.getRMSLevel (0, tail, tailLength), 0.5f * notes[1].out.getRMSLevel (0, tail, tailLength));
}
