#include "engine/effects/QBNoiseVoice.h"

#include "engine/effects/QBNoiseSound.h"

#include <cmath>

QBNoiseVoice::QBNoiseVoice()
{
    envelope.setParameters (envelopeParameters);
}

QBNoiseVoice::~QBNoiseVoice() = default;

bool QBNoiseVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<QBNoiseSound*> (sound) != nullptr;
}

void QBNoiseVoice::startNote (int, float, juce::SynthesiserSound* sound, int)
{
    auto* noise = dynamic_cast<QBNoiseSound*> (sound);

    if (noise == nullptr)
        return;

    // The envelope counts at the recording's rate, whatever the output rate.
    if (noise->getSourceSampleRate() > 0.0)
        envelope.setSampleRate (noise->getSourceSampleRate());

    envelope.setParameters (envelopeParameters);
    envelope.noteOn();
}

void QBNoiseVoice::stopNote (float, bool)
{
    // Always through the release (at least 10 ms once the slot's values apply): the note stays
    // assigned to this voice, and the next one takes it over.
    envelope.noteOff();
}

void QBNoiseVoice::setEnvelope (const juce::ADSR::Parameters& parameters)
{
    envelopeParameters = parameters;
    envelope.setParameters (parameters);
}

void QBNoiseVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    const auto sound = getCurrentlyPlayingSound();
    auto* noise = dynamic_cast<QBNoiseSound*> (sound.get());

    if (noise == nullptr || noise->getLength() <= 0 || ! (getSampleRate() > 0.0) || output.getNumChannels() == 0)
        return;

    const auto length = (double) noise->getLength();
    pitchRatio = std::pow (2.0, noise->getTune() / 12.0) * noise->getSourceSampleRate() / getSampleRate();

    if (! std::isfinite (pitchRatio))
        return;

    // A recording changed under the voice may be shorter than where it was.
    if (position >= length)
        position = std::fmod (position, length);

    if (! envelope.isActive())
    {
        // Silent, but the loop moves on as if it played.
        position = std::fmod (position + pitchRatio * numSamples, length);
        return;
    }

    const auto& samples = noise->getSamples();
    const auto* left = samples.getReadPointer (0);
    const auto* right = samples.getNumChannels() > 1 ? samples.getReadPointer (1) : nullptr;
    const auto volume = noise->getVolume() * 0.5f;
    const auto stereoOutput = output.getNumChannels() > 1;
    auto* out0 = output.getWritePointer (0, startSample);
    auto* out1 = stereoOutput ? output.getWritePointer (1, startSample) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto index = (int) position;
        const auto gain = volume * envelope.getNextSample();
        const auto l = left[index] * gain;
        const auto r = right != nullptr ? right[index] * gain : 0.0f;

        if (stereoOutput)
        {
            out0[i] += l;
            out1[i] += r;
        }
        else
        {
            out0[i] += (l + r) * 0.5f;
        }

        position += pitchRatio;

        if (position >= length)
            position = std::fmod (position, length);
    }
}
