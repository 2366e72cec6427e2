#include "engine/sampler/QBSamplerVoiceMPE.h"

#include "engine/sampler/QBSamplerSound.h"

namespace
{
    // A previewed sound plays with its own short envelope, whatever the engine's settings.
    const juce::ADSR::Parameters previewEnvelope { 0.1f, 0.1f, 1.0f, 0.1f };
}

QBSamplerVoiceMPE::QBSamplerVoiceMPE (QBManager* owner)
    : manager (owner)
{
    envelope.setSampleRate (44100.0);
}

QBSamplerVoiceMPE::~QBSamplerVoiceMPE() = default;

void QBSamplerVoiceMPE::setEnvelope (const juce::ADSR::Parameters& parameters)
{
    envelopeCopy = parameters;
    envelope.setParameters (parameters);
}

void QBSamplerVoiceMPE::setCurrentSampleRate (double newRate)
{
    juce::MPESynthesiserVoice::setCurrentSampleRate (newRate);

    if (newRate > 0.0)
        envelope.setSampleRate (newRate);
}

void QBSamplerVoiceMPE::noteStarted()
{
    const auto isPreview = currentSound != nullptr && currentSound->previewed.load();
    envelope.setParameters (isPreview ? previewEnvelope : envelopeCopy);
    envelope.reset();
    envelope.noteOn();
}

void QBSamplerVoiceMPE::noteStopped (bool allowTailOff)
{
    if (allowTailOff && envelope.isActive())
    {
        envelope.noteOff();
        return;
    }

    envelope.reset();
    endNote();
}

void QBSamplerVoiceMPE::quickFadeOut()
{
    if (! envelope.isActive())
    {
        if (isActive())
            endNote();

        return;
    }

    envelope.setParameters ({ 0.0f, 0.0f, 1.0f, quickFadeSeconds });
    envelope.noteOff();
}

void QBSamplerVoiceMPE::endOnItsOwn()
{
    if (currentSound != nullptr && currentSound->previewed.load() && onPreviewEnded != nullptr)
        onPreviewEnded();

    endNote();
}

void QBSamplerVoiceMPE::endNote()
{
    clearCurrentNote();
    currentSound = nullptr;
}

void QBSamplerVoiceMPE::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (! isActive())
        return;

    const auto numChannels = output.getNumChannels();

    for (int k = 0; k < numSamples; ++k)
    {
        if (! envelope.isActive())
        {
            endOnItsOwn();
            return;
        }

        const auto value = nextSourceSample() * envelope.getNextSample();

        for (int c = 0; c < numChannels; ++c)
            output.addSample (c, startSample + k, value);
    }

    if (! envelope.isActive())
        endOnItsOwn();
}
