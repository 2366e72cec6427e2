#include "engine/sampler/QBSamplerVoiceMPEBackendResampling.h"

#include "engine/sampler/BackendTestSupport.h"
#include "engine/sampler/QBSamplerVoiceMPE.h"
#include "engine/sampler/QBSamplerVoiceMPEBackendRepitching.h"

#include <gtest/gtest.h>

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
    explicit ResamplingVoiceFixture (double rate)
        : outputRate (rate)
    {
        auto resampling = std::make_unique<QBSamplerVoiceMPEBackendResampling>();
        resampling->prepareResources (outputRate);
        voice.setBackends (std::move (resampling), std::make_unique<QBSamplerVoiceMPEBackendRepitching>());
        voice.setCurrentSampleRate (outputRate);
        voice.setEnvelope ({ 0.0f, 0.0f, 1.0f, 0.01f });
    }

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

        for (int done = 0; done < numFrames; done += 512)
            voice.renderNextBlock (out, done, juce::jmin (512, numFrames - done));

        return out;
    }

    double outputRate;
    VoiceHost host;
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
    EXPECT_GT (out.getMagnitude (0, 21000, 500), 0.1f);
    EXPECT_EQ (out.getMagnitude (0, 22300, 1000), 0.0f);
}
