/*
 * Plays a region with one resampler that does the rate conversion and the pitch in a single ratio,
 * while the reader beneath runs at the file's own rate. The one-time sizing is kept apart from the
 * per-note prepare, which binds a sound and clears what the last note left. After that render just
 * runs the resampler, which pulls its input from this object.
 */
#include "engine/sampler/QBSamplerVoiceMPEBackendResampling.h"

#include <algorithm>

QBSamplerVoiceMPEBackendResampling::QBSamplerVoiceMPEBackendResampling() = default;

void QBSamplerVoiceMPEBackendResampling::prepareResources (double outputRate)
{
    QBSamplerVoiceMPEBackend::prepareResources (outputRate);

    // Sizes the resampler's buffer for the largest ratio; notes only reset it.
    resampler.prepare (maxPieceFrames, maxResamplingRatio, minReadFrames);
    resampler.setResamplingRatio (getResamplingRatio());
}

void QBSamplerVoiceMPEBackendResampling::prepare (QBSamplerSound& soundToPlay, int layerIndex, int blockSize, double sampleRate)
{
    bindSound (soundToPlay, layerIndex);
    prepareToPlay (blockSize, getFileSampleRate());
    resampler.reset();

    pitchRatio = 1.0;
    // A 44100 Hz file at a 48000 Hz output gives 0.91875. An output rate of 0 gives a ratio of 0
    // instead of a division by zero.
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
    resampler.process (info);
}

bool QBSamplerVoiceMPEBackendResampling::isPlaying() const noexcept
{
    // Frames the resampler pulled from the region and has not played yet.
    return playing || resampler.getInputPosition() < std::min (resampler.getFramesPulled(), getFramesRead());
}
