#pragma once

#include "engine/sampler/QBResampler.h"
#include "engine/sampler/QBSamplerVoiceMPEBackend.h"

/**
    The tape-like back-end (repitch mode 0, "LEGACY"): one resampler after the reader, whose
    ratio is the file's rate over the output rate times the pitch ratio, so pitch changes speed.
    Tempo and speed do nothing here. Threads: see QBSamplerVoiceMPEBackend.
*/
class QBSamplerVoiceMPEBackendResampling : public QBSamplerVoiceMPEBackend
{
public:
    /** Reading more than this many file frames per output frame (six octaves up, or an extreme
        file rate) would only alias; the resampler's buffer is sized for it and never grows. */
    static constexpr double maxResamplingRatio = 64.0;
    static constexpr int maxPieceFrames = 32;
    // The reader is asked for at least this many frames at a time: each call costs its steps,
    // gain ramps and cache lookups, whatever its length.
    static constexpr int minReadFrames = 256;

    QBSamplerVoiceMPEBackendResampling();

    void prepareResources (double outputRate) override;
    void prepare (QBSamplerSound& sound, int sampleLayerIndex, int blockSize, double sampleRate) override;
    void setPitchRatio (double ratio) override;
    void setTempoRatio (double) override        {}
    void setSpeedFactor (double) override       {}
    void render (const juce::AudioSourceChannelInfo& info) override;

    /** The reader runs ahead of the output: the note plays on until the output has reached
        the region's end. */
    bool isPlaying() const noexcept override;

    double getRateRatio() const noexcept        { return rateRatio; }

    /** File frames read per output frame now. */
    double getResamplingRatio() const noexcept  { return juce::jlimit (0.0, maxResamplingRatio, rateRatio * pitchRatio); }

private:
    QBResampler resampler { *this };
    double pitchRatio = 1.0;
    double rateRatio = 1.0;
};
