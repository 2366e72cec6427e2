#include "engine/sampler/QBSamplerVoiceMPEBackendResampling.h"

QBSamplerVoiceMPEBackendResampling::QBSamplerVoiceMPEBackendResampling() = default;

void QBSamplerVoiceMPEBackendResampling::prepareResources (double outputRate)
{
    QBSamplerVoiceMPEBackend::prepareResources (outputRate);

    // Sizes the resampler's buffer for the largest ratio; notes only flush it.
    resampler.setResamplingRatio (maxResamplingRatio);
    resampler.prepareToPlay (maxPieceFrames, juce::jmax (1.0, outputRate));
    resampler.setResamplingRatio (getResamplingRatio());
}

void QBSamplerVoiceMPEBackendResampling::prepare (QBSamplerSound& soundToPlay, int layerIndex, int blockSize, double sampleRate)
{
    bindSound (soundToPlay, layerIndex);
    prepareToPlay (blockSize, getFileSampleRate());
    resampler.flushBuffers();

    pitchRatio = 1.0;
    rateRatio = sampleRate > 0.0 ? getFileSampleRate() / sampleRate : 0.0;
    resampler.setResamplingRatio (getResamplingRatio());
}

void QBSamplerVoiceMPEBackendResampling::setPitchRatio (double ratio)
{
    if (juce::approximatelyEqual (ratio, pitchRatio))
        return;

    pitchRatio = ratio;
    resampler.setResamplingRatio (getResamplingRatio());
}

void QBSamplerVoiceMPEBackendResampling::render (const juce::AudioSourceChannelInfo& info)
{
    pullInPieces (resampler, info, maxPieceFrames);
}
