#include "engine/sampler/QBSamplerVoiceMPEBackend.h"

#include "engine/sampler/BackendTestSupport.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "engine/sampler/QBSamplerVoiceMPEBackendRepitching.h"
#include "engine/sampler/QBSamplerVoiceMPEBackendResampling.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace backendtest;

namespace
{

constexpr double fileRate = 44100.0;
constexpr float tolerance = 1.0e-5f;

/** The shared reader, driven directly: the resampling back-end's own AudioSource side. */
struct ReaderFixture : BackendFixture
{
    ReaderFixture()
    {
        backend.prepareResources (fileRate);
    }

    /** A file whose frame i holds i / 8000: every frame says where it came from. */
    QBSamplerSound& makeRampSound (int numFrames = rampFrames)
    {
        return makeSound (writeFloatWav (scratchFile ("ramp.wav"), fileRate, numFrames, rampValue));
    }

    QBSamplerSound& makeConstantSound (int numFrames)
    {
        return makeSound (writeFloatWav (scratchFile ("one.wav"), fileRate, numFrames, [] (int) { return 1.0f; }));
    }

    void start()        { backend.prepare (*sound, 0, 512, fileRate); }

    juce::AudioBuffer<float> read (int numFrames, int callFrames = 32)   { return pull (backend, numFrames, callFrames); }

    static float rampValue (int frame)      { return (float) frame / 8000.0f; }
    static constexpr int rampFrames = 8000;

    QBSamplerVoiceMPEBackendResampling backend;
};

/** The loop 1000..5000 of the 8000-frame ramp, with a crossfade of 200 frames or none. */
void setLoop (QBSamplerSound& sound, float crossfadeFraction, bool pingPong)
{
    sound.setLoopEnd (0.625f);      // frame 5000
    sound.setLoopStart (0.125f);    // frame 1000
    sound.loopCrossfade.store (crossfadeFraction);
    sound.pingPong.store (pingPong);
    sound.loop.store (true);
}

} // namespace

//==============================================================================
TEST (QBSamplerVoiceMPEBackend, RegionFadesHaveTheirLengthsOnAConstantSample)
{
    struct Case
    {
        const char* what;
        int fileFrames;
        float end, fadeIn;
        int regionFrames, fadeInFrames, fadeOutFrames;
    };

    // A fade never lasts less than 32 frames (half the region when that is shorter), and the
    // gain moves by at most 1/32 per frame, so the 40-frame region peaks at 20/32.
    const Case cases[] {
        { "40-frame region",                1280, 0.03125f, 0.0f, 40,   20,  20 },
        { "1000-frame region",              2000, 0.5f,     0.0f, 1000, 32,  32 },
        { "fade in 0.5 on 1000 frames",     2000, 0.5f,     0.5f, 1000, 500, 32 },
    };

    for (const auto& c : cases)
    {
        for (const auto callFrames : { 7, 32, 256 })
        {
            SCOPED_TRACE (juce::String (c.what) + ", calls of " + juce::String (callFrames));
            ReaderFixture f;
            auto& sound = f.makeConstantSound (c.fileFrames);
            sound.setEndPosition (c.end);
            sound.fadeIn.store (c.fadeIn);
            f.start();

            const auto out = f.read (c.regionFrames + 64, callFrames);

            if (c.fadeInFrames < QBSamplerVoiceMPEBackend::minimumEdgeFrames && callFrames < c.regionFrames)
            {
                // Fades under 32 frames rise no faster than 1/32 per frame, so how the calls cut
                // them shapes them; they still rise from silence and fall back into it by the
                // region end, without a jump.
                for (int k = 1; k < c.regionFrames + 64; ++k)
                    ASSERT_LE (std::abs (out.getSample (0, k) - out.getSample (0, k - 1)), 1.0f / (float) c.fadeOutFrames + tolerance)
                        << "frame " << k;

                EXPECT_EQ (out.getSample (0, 0), 0.0f);
                EXPECT_EQ (out.getSample (0, c.regionFrames), 0.0f);
                continue;
            }

            const auto slopeIn = 1.0f / (float) juce::jmax (c.fadeInFrames, QBSamplerVoiceMPEBackend::minimumEdgeFrames);
            const auto peak = juce::jmin (1.0f, (float) c.fadeInFrames * slopeIn);
            const auto fadeOutStart = c.regionFrames - c.fadeOutFrames;

            for (int k = 0; k < c.regionFrames + 64; ++k)
            {
                float expected = 0.0f;

                if (k < c.fadeInFrames)
                    expected = (float) k * slopeIn;
                else if (k < fadeOutStart)
                    expected = 1.0f;
                else if (k < c.regionFrames)
                    expected = peak * (float) (c.regionFrames - k) / (float) c.fadeOutFrames;

                ASSERT_NEAR (out.getSample (0, k), expected, tolerance) << "frame " << k;
                ASSERT_EQ (out.getSample (1, k), out.getSample (0, k)) << "a mono file fills both channels";
            }

            EXPECT_FALSE (f.backend.isPlaying()) << "the region ended";
        }
    }
}

TEST (QBSamplerVoiceMPEBackend, LoopCrossfadeSumsTheNewHeadAndTheOldHeadsTail)
{
    for (const auto crossfade : { 0.05f, 0.0f })
    {
        SCOPED_TRACE ("crossfade " + juce::String (crossfade));
        ReaderFixture f;
        setLoop (f.makeRampSound(), crossfade, false);
        f.start();

        const auto out = f.read (5600, 32);
        const auto v = ReaderFixture::rampValue;

        for (int k = 32; k < 4800; ++k)
            ASSERT_NEAR (out.getSample (0, k), v (k), tolerance) << "first pass, frame " << k;

        if (crossfade > 0.0f)
        {
            // The main head jumps from 4800 to 1000 and fades in; 4800..5000 fade out in the tail.
            for (int k = 0; k < 200; ++k)
            {
                const auto gain = (float) k / 200.0f;
                ASSERT_NEAR (out.getSample (0, 4800 + k), v (1000 + k) * gain + v (4800 + k) * (1.0f - gain), tolerance)
                    << "crossfade frame " << k;
            }

            for (int k = 0; k < 400; ++k)
                ASSERT_NEAR (out.getSample (0, 5000 + k), v (1200 + k), tolerance) << "after the crossfade, frame " << k;
        }
        else
        {
            // No tail: 1000 follows 4999 at once.
            for (int k = 4800; k < 5000; ++k)
                ASSERT_NEAR (out.getSample (0, k), v (k), tolerance) << "frame " << k;

            for (int k = 0; k < 600; ++k)
                ASSERT_NEAR (out.getSample (0, 5000 + k), v (1000 + k), tolerance) << "after the wrap, frame " << k;

            EXPECT_FALSE (f.backend.isTailShown());
        }

        EXPECT_TRUE (f.backend.isPlaying());
    }
}

TEST (QBSamplerVoiceMPEBackend, TheSoundEditorSeesTheTailDuringACrossfade)
{
    ReaderFixture f;
    setLoop (f.makeRampSound(), 0.05f, false);
    f.start();

    f.read (4800 + 64, 32);   // 64 frames into the crossfade
    EXPECT_TRUE (f.backend.isTailShown());
    EXPECT_NEAR (f.backend.getReportedPosition(), (4800.0f + 32.0f) / 8000.0f, 1.0e-4f) << "the tail's last step start";
    EXPECT_NEAR (f.backend.getPlayPosition(), 1064.0f / 8000.0f, 1.0e-4f);
}

TEST (QBSamplerVoiceMPEBackend, PingPongTurnsAtBothLoopEndsWithTheCrossfade)
{
    ReaderFixture f;
    setLoop (f.makeRampSound(), 0.05f, true);
    f.start();

    const auto out = f.read (9400, 32);
    const auto v = ReaderFixture::rampValue;

    // At the loop end the head turns back from 5000 while 4800..5000 fade out forwards.
    for (int k = 0; k < 200; ++k)
    {
        const auto gain = (float) k / 200.0f;
        ASSERT_NEAR (out.getSample (0, 4800 + k), v (4999 - k) * gain + v (4800 + k) * (1.0f - gain), tolerance) << "end turn " << k;
    }

    for (int k = 0; k < 3600; ++k)
        ASSERT_NEAR (out.getSample (0, 5000 + k), v (4799 - k), tolerance) << "backwards, frame " << k;

    // At the loop start it turns forwards from 1000 while 1200..1000 fade out backwards.
    for (int k = 0; k < 200; ++k)
    {
        const auto gain = (float) k / 200.0f;
        ASSERT_NEAR (out.getSample (0, 8600 + k), v (1000 + k) * gain + v (1199 - k) * (1.0f - gain), tolerance) << "start turn " << k;
    }

    for (int k = 0; k < 600; ++k)
        ASSERT_NEAR (out.getSample (0, 8800 + k), v (1200 + k), tolerance) << "forwards again, frame " << k;
}

TEST (QBSamplerVoiceMPEBackend, ALoopSwitchedOffPlaysOnToTheRegionEnd)
{
    struct Case
    {
        const char* what;
        bool pingPong;
        int framesBeforeSwitch;
    };

    // Forwards in the loop it leaves at once; backwards in a ping-pong loop it turns once more at
    // the loop start (the head runs backwards from output frame 5000 until 8600).
    const Case cases[] {
        { "forwards",                       false, 6000 },
        { "backwards in a ping-pong loop",  true,  6000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ReaderFixture f;
        auto& sound = f.makeRampSound();
        setLoop (sound, 0.05f, c.pingPong);
        f.start();
        f.read (c.framesBeforeSwitch, 32);

        sound.loop.store (false);

        int played = 0;

        while (f.backend.isPlaying() && played < 40000)
        {
            f.read (32, 32);
            played += 32;
        }

        EXPECT_FALSE (f.backend.isPlaying());
        EXPECT_LT (played, 40000) << "it ends";
        EXPECT_NEAR (f.backend.getPlayPosition(), 1.0f, 0.01f) << "at the region end";
    }
}

TEST (QBSamplerVoiceMPEBackend, MovingTheStartPastTheHeadDeclicksThenFadesInAtTheLoopStart)
{
    ReaderFixture f;
    auto& sound = f.makeConstantSound (44100);
    f.start();
    f.read (1000);

    sound.setStartPosition (0.5f);   // frame 22050, and the loop start with it

    // The fade heads for silence over 100 ms; once it is under 0.1 at the end of a call the head
    // restarts at the loop start (here frame 4000, the first call end after 90 ms).
    const auto declickFrames = (int) std::floor (fileRate * QBSamplerVoiceMPEBackend::declickSeconds);
    const auto out = f.read (declickFrames + 200);
    int restart = 1;

    while (restart < out.getNumSamples() && out.getSample (0, restart) != 0.0f)
    {
        ASSERT_LT (out.getSample (0, restart), out.getSample (0, restart - 1)) << "falling, frame " << restart;
        ++restart;
    }

    EXPECT_GT (out.getSample (0, 0), 0.99f);
    EXPECT_NEAR (out.getSample (0, 100), 1.0f - 101.0f / (float) declickFrames, 1.0e-4f) << "linear over 100 ms";
    EXPECT_GE (restart, declickFrames * 9 / 10);
    EXPECT_LE (restart, declickFrames);
    EXPECT_LT (out.getSample (0, restart - 1), 0.1f);

    for (int k = 0; k < 32; ++k)
        ASSERT_NEAR (out.getSample (0, restart + k), (float) k / 32.0f, tolerance) << "fading in, frame " << k;

    EXPECT_NEAR (out.getSample (0, restart + 100), 1.0f, tolerance);
    const auto framesSinceRestart = (float) (out.getNumSamples() - restart);
    EXPECT_NEAR (f.backend.getPlayPosition(), (22050.0f + framesSinceRestart) / 44100.0f, 1.0e-4f) << "from the new start";
}

TEST (QBSamplerVoiceMPEBackend, ReverseFromStartZeroBeginsAtTheLastFrame)
{
    ReaderFixture f;
    f.makeRampSound().reverse.store (true);
    f.start();

    const auto out = f.read (2000);
    const auto v = ReaderFixture::rampValue;

    for (int k = 0; k < 2000; ++k)
    {
        const auto fade = juce::jmin (1.0f, (float) k / 32.0f);
        ASSERT_NEAR (out.getSample (0, k), v (ReaderFixture::rampFrames - 1 - k) * fade, tolerance) << "frame " << k;
    }
}

TEST (QBSamplerVoiceMPEBackend, OutputDoesNotDependOnHowTheCallsAreCut)
{
    ReaderFixture a, b;
    setLoop (a.makeRampSound(), 0.05f, true);
    setLoop (b.makeRampSound(), 0.05f, true);
    a.start();
    b.start();

    const auto small = a.read (12000, 5);
    const auto large = b.read (12000, 300);

    for (int k = 0; k < 12000; ++k)
        ASSERT_NEAR (small.getSample (0, k), large.getSample (0, k), tolerance) << "frame " << k;
}

//==============================================================================
namespace
{

struct VoiceHost : juce::MPESynthesiser
{
    using juce::MPESynthesiser::startVoice;
};

} // namespace

TEST (QBSamplerVoiceMPEBackend, AVoiceEndsInTheCallWhereItsLoopSwitchedOffReachesTheRegionEnd)
{
    for (const auto keyHeld : { true, false })
    {
        SCOPED_TRACE (keyHeld ? "key held" : "key released");
        ReaderFixture f;
        auto& sound = f.makeRampSound();
        setLoop (sound, 0.05f, false);

        QBSamplerVoiceMPE voice (nullptr);
        auto resampling = std::make_unique<QBSamplerVoiceMPEBackendResampling>();
        resampling->prepareResources (fileRate);
        voice.setBackends (std::move (resampling), std::make_unique<QBSamplerVoiceMPEBackendRepitching>());
        voice.setCurrentSampleRate (fileRate);
        voice.setEnvelope ({ 0.0f, 0.0f, 1.0f, 10.0f });   // a release far longer than the sample

        VoiceHost host;
        juce::MPENote note (2, 60, juce::MPEValue::maxValue(), juce::MPEValue::centreValue(), juce::MPEValue::centreValue(),
                            juce::MPEValue::centreValue(), juce::MPENote::keyDown);
        note.totalPitchbendInSemitones = 0.0;   // the framework leaves it unset
        voice.setSound (&sound);
        host.startVoice (&voice, note);

        juce::AudioBuffer<float> out (2, 256);
        auto render = [&] { out.clear(); voice.renderNextBlock (out, 0, 256); };

        for (int i = 0; i < 30; ++i)
            render();   // well inside the loop

        if (! keyHeld)
            voice.noteStopped (true);

        sound.loop.store (false);

        for (int block = 0; block < 100 && voice.isActive(); ++block)
        {
            render();
            auto* backend = voice.getBackend();

            if (backend != nullptr && ! backend->isPlaying())
                ASSERT_FALSE (voice.isActive()) << "a voice whose back-end stopped has ended in that call";
        }

        EXPECT_FALSE (voice.isActive());
        EXPECT_FALSE (voice.playing);
        EXPECT_EQ (voice.getSound(), nullptr);
    }
}

TEST (QBSamplerVoiceMPEBackend, TheFramesDoNotDependOnHowTheyAreAskedFor)
{
    // A voice's resampler asks for frames in pieces whose size follows the pitch and the host:
    // the reader gives the same frames whatever they are. A ping-pong loop without crossfade
    // once added frames from beyond the loop end after its turn, as much of them as the call
    // that turned had frames left.
    struct Case
    {
        const char* what;
        float crossfade;
        bool pingPong, reverse;
    };

    const Case cases[] {
        { "loop",                           0.0f,  false, false },
        { "loop with crossfade",            0.05f, false, false },
        { "ping-pong",                      0.0f,  true,  false },
        { "ping-pong with crossfade",       0.05f, true,  false },
        { "reversed ping-pong",             0.0f,  true,  true },
    };

    constexpr int numFrames = 20000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<juce::AudioBuffer<float>> outputs;

        for (const auto callFrames : { 7, 32, 129, 256 })
        {
            ReaderFixture f;
            auto& sound = f.makeRampSound();
            setLoop (sound, c.crossfade, c.pingPong);
            sound.reverse.store (c.reverse);
            f.start();
            outputs.push_back (f.read (numFrames, callFrames));
        }

        for (size_t k = 1; k < outputs.size(); ++k)
            for (int i = 0; i < numFrames; ++i)
                ASSERT_NEAR (outputs[k].getSample (0, i), outputs[0].getSample (0, i), tolerance) << "call size " << k << ", frame " << i;

        if (c.pingPong && c.crossfade == 0.0f && ! c.reverse)
        {
            // Up to the loop end and straight back down: the frames never pass it.
            for (int i = 0; i < numFrames; ++i)
                ASSERT_LE (outputs[0].getSample (0, i), ReaderFixture::rampValue (5000) + tolerance) << "frame " << i;

            EXPECT_NEAR (outputs[0].getSample (0, 5001), ReaderFixture::rampValue (4998), tolerance);
        }
    }
}
