#include "engine/sampler/QBSamplerVoiceMPEBackendRepitching.h"

#include <rubberband/RubberBandStretcher.h>

#include <cmath>

namespace
{
    double limitFactor (double factor) noexcept
    {
        using Shifter = QBSamplerVoiceMPEBackendRepitching::Shifter;
        return juce::jlimit (Shifter::minFactor, Shifter::maxFactor, factor);
    }

    // The stretcher's "finer" engine: it allocates nothing while the time ratio and the formant
    // scale move (the faster one reallocates, and writes to the error stream, when the time
    // ratio changes), and it alone can move formants by a free factor. Its short window halves
    // its cost and its start latency, which every note pays. It is made without formant
    // preservation, which costs a fifth to a quarter of its time: that is switched on only
    // while a sound's formant mode asks for it.
    constexpr auto stretcherOptions = RubberBand::RubberBandStretcher::OptionProcessRealTime
                                    | RubberBand::RubberBandStretcher::OptionEngineFiner
                                    | RubberBand::RubberBandStretcher::OptionWindowShort
                                    | RubberBand::RubberBandStretcher::OptionThreadingNever;

    RubberBand::RubberBandStretcher::Options formantOption (bool preserved) noexcept
    {
        return preserved ? RubberBand::RubberBandStretcher::OptionFormantPreserved
                         : RubberBand::RubberBandStretcher::OptionFormantShifted;
    }

    // The stretch covers time factor x pitch factor, held within four octaves either way of
    // unstretched (beyond that the library's buffers would have to grow on the audio thread).
    constexpr double minStretch = 1.0 / 16.0, maxStretch = 16.0;

    // Enough stretcher round trips for any block the resampler asks for; a stretcher that
    // produces nothing for this long is treated as silent rather than spun on.
    constexpr int maxFeedsPerBlock = 256;
}

//==============================================================================
struct QBSamplerVoiceMPEBackendRepitching::Shifter::Stretcher
{
    /** Keeps the library's diagnostics off the audio thread. */
    struct SilentLogger : RubberBand::RubberBandStretcher::Logger
    {
        void log (const char*) override                     {}
        void log (const char*, double) override             {}
        void log (const char*, double, double) override     {}
    };

    explicit Stretcher (double rate)
        : engine ((size_t) rate, 2, std::make_shared<SilentLogger>(), stretcherOptions)
    {
        engine.setMaxProcessSize (processBlockSize);
        warmUp();
    }

    /** The stretcher sizes some of its buffers on first use and for new extremes of its ratio:
        running it once through the extremes, with formant preservation on, here keeps those
        allocations off the audio thread. */
    void warmUp()
    {
        engine.setFormantOption (formantOption (true));

        juce::AudioBuffer<float> silence (2, processBlockSize);
        silence.clear();
        float* sink[2] { silence.getWritePointer (0), silence.getWritePointer (1) };

        for (const auto stretch : { minStretch, maxStretch })
        {
            for (const auto formants : { minFactor, maxFactor })
            {
                engine.reset();
                engine.setTimeRatio (stretch);
                engine.setFormantScale (formants);

                for (int fed = 0; fed < warmUpFrames;)
                {
                    const auto n = juce::jlimit (1, processBlockSize, (int) engine.getSamplesRequired());
                    engine.process (silence.getArrayOfReadPointers(), (size_t) n, false);
                    fed += n;

                    while (engine.available() > 0)
                    {
                        engine.retrieve (sink, (size_t) juce::jmin (engine.available(), processBlockSize));
                        silence.clear();
                    }
                }
            }
        }

        engine.reset();
        engine.setFormantScale (0.0);
        engine.setFormantOption (formantOption (false));
    }

    static constexpr int warmUpFrames = 2048;
    RubberBand::RubberBandStretcher engine;
};

QBSamplerVoiceMPEBackendRepitching::Shifter::Shifter (juce::AudioSource& source)
    : input (source)
{
}

QBSamplerVoiceMPEBackendRepitching::Shifter::~Shifter() = default;

bool QBSamplerVoiceMPEBackendRepitching::Shifter::hasStretcher() const noexcept
{
    return stretcher != nullptr;
}

void QBSamplerVoiceMPEBackendRepitching::Shifter::prepareToPlay (int blockSize, double sampleRate)
{
    if (stretcher == nullptr || stretcherRate != sampleRate)
    {
        stretcher.reset();
        stretcherRate = sampleRate;

        if (sampleRate > 0.0)
            stretcher = std::make_unique<Stretcher> (sampleRate);
    }

    inputBuffer.setSize (2, processBlockSize, false, false, true);
    input.prepareToPlay (juce::jmax (blockSize, maxInputPieceFrames), sampleRate);

    // Sized for the highest pitch; notes only flush it.
    pitchResampler.setResamplingRatio (maxFactor);
    pitchResampler.prepareToPlay (maxInputPieceFrames, juce::jmax (1.0, sampleRate));
    restart();
}

void QBSamplerVoiceMPEBackendRepitching::Shifter::releaseResources()
{
    stretcher.reset();
    stretcherRate = 0.0;
    input.releaseResources();
}

void QBSamplerVoiceMPEBackendRepitching::Shifter::restart()
{
    leadInLeft = 0;
    delayLeft = 0;
    framesIn = 0;
    framesOut = 0;
    pitchResampler.flushBuffers();

    if (stretcher == nullptr)
        return;

    stretcher->engine.reset();
    applyStretch();
    startPending = true;
}

void QBSamplerVoiceMPEBackendRepitching::Shifter::applyStretch()
{
    pitchResampler.setResamplingRatio (pitchFactor);

    if (stretcher == nullptr)
        return;

    // The stretch makes room for the pitch resampler, which reads `pitchFactor` frames per
    // output frame; the formants move by the formant factor here and by the pitch after, so a
    // factor of 1 / pitch keeps them where they were (0 asks for no formant work at all).
    auto& engine = stretcher->engine;
    engine.setTimeRatio (juce::jlimit (minStretch, maxStretch, timeFactor * pitchFactor));
    engine.setFormantScale (formantFactor == 1.0 ? 0.0 : formantFactor);
    engine.setFormantOption (formantOption (formantPreservation));
}

void QBSamplerVoiceMPEBackendRepitching::Shifter::setFormantPreservation (bool preserve)
{
    if (preserve == formantPreservation)
        return;

    formantPreservation = preserve;
    applyStretch();
}

void QBSamplerVoiceMPEBackendRepitching::Shifter::setPitchFactor (double factor)
{
    pitchFactor = limitFactor (factor);
    applyStretch();
}

void QBSamplerVoiceMPEBackendRepitching::Shifter::setTimeFactor (double factor)
{
    timeFactor = limitFactor (factor);
    applyStretch();
}

void QBSamplerVoiceMPEBackendRepitching::Shifter::setFormantFactor (double factor)
{
    formantFactor = limitFactor (factor);
    applyStretch();
}

void QBSamplerVoiceMPEBackendRepitching::Shifter::feedSilence (int numFrames)
{
    inputBuffer.clear (0, numFrames);
    stretcher->engine.process (inputBuffer.getArrayOfReadPointers(), (size_t) numFrames, false);
}

void QBSamplerVoiceMPEBackendRepitching::Shifter::feedInput (int numFrames)
{
    pullInPieces (input, juce::AudioSourceChannelInfo (&inputBuffer, 0, numFrames), maxInputPieceFrames);
    framesIn += numFrames;
    stretcher->engine.process (inputBuffer.getArrayOfReadPointers(), (size_t) numFrames, false);
}

void QBSamplerVoiceMPEBackendRepitching::Shifter::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    info.buffer->setNotClear();

    if (stretcher == nullptr || info.buffer->getNumChannels() < 2)
    {
        info.clearActiveBufferRegion();
        return;
    }

    pullInPieces (pitchResampler, info, maxInputPieceFrames);
    framesOut += info.numSamples;
}

void QBSamplerVoiceMPEBackendRepitching::Shifter::pullStretched (const juce::AudioSourceChannelInfo& info)
{
    info.buffer->setNotClear();

    if (stretcher == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    auto& engine = stretcher->engine;
    float* outputs[2] {};
    int produced = 0;

    if (startPending)
    {
        // A note starts on time with its attack intact: silence leads the input in and the
        // stretcher's start delay is dropped from the output. Asked only now, once the note's
        // factors are set.
        startPending = false;
        leadInLeft = (int) engine.getPreferredStartPad();
        delayLeft = (int) engine.getStartDelay();
    }

    for (int feeds = 0; produced < info.numSamples && feeds < maxFeedsPerBlock;)
    {
        const auto available = engine.available();

        if (available > 0 && delayLeft > 0)
        {
            const auto n = juce::jmin (available, delayLeft, processBlockSize);
            float* sink[2] { inputBuffer.getWritePointer (0), inputBuffer.getWritePointer (1) };
            delayLeft -= (int) engine.retrieve (sink, (size_t) n);
            continue;
        }

        if (available > 0)
        {
            const auto n = juce::jmin (available, info.numSamples - produced);

            for (int c = 0; c < 2; ++c)
                outputs[c] = info.buffer->getWritePointer (c, info.startSample + produced);

            produced += (int) engine.retrieve (outputs, (size_t) n);
            continue;
        }

        ++feeds;

        if (leadInLeft > 0)
        {
            const auto n = juce::jmin (leadInLeft, processBlockSize);
            feedSilence (n);
            leadInLeft -= n;
            continue;
        }

        const auto required = (int) engine.getSamplesRequired();
        feedInput (juce::jlimit (1, processBlockSize, required > 0 ? required : maxInputPieceFrames));
    }

    if (produced < info.numSamples)
        info.buffer->clear (info.startSample + produced, info.numSamples - produced);
}

//==============================================================================
QBSamplerVoiceMPEBackendRepitching::QBSamplerVoiceMPEBackendRepitching (bool correctFormants)
    : formantCorrection (correctFormants)
{
}

QBSamplerVoiceMPEBackendRepitching::~QBSamplerVoiceMPEBackendRepitching()
{
    resampler2.releaseResources();
}

void QBSamplerVoiceMPEBackendRepitching::prepareResources (double outputRate)
{
    QBSamplerVoiceMPEBackend::prepareResources (outputRate);

    // The stretcher is made once, at the highest rate the stage runs at for this output; a
    // note whose file is slower runs the stage at the file's rate through the same stretcher,
    // whose rate only sets its analysis window.
    const auto rate = juce::jmin (outputRate, maxStageRate);
    resampler1.setResamplingRatio (maxResamplingRatio);
    resampler2.setResamplingRatio (outputRate > 0.0 ? rate / outputRate : 1.0);
    resampler2.prepareToPlay (maxPieceFrames, juce::jmax (0.0, outputRate));
}

void QBSamplerVoiceMPEBackendRepitching::prepare (QBSamplerSound& soundToPlay, int layerIndex, int blockSize, double sampleRate)
{
    bindSound (soundToPlay, layerIndex);
    pitchRatio = 1.0;
    tempoRatio = 1.0;
    speedFactor = 1.0;
    shifter.setTimeFactor (1.0);
    shifter.setPitchFactor (1.0);

    const auto fileRate = getFileSampleRate();
    stageRate = juce::jmin (fileRate, sampleRate, maxStageRate);

    resampler1.setResamplingRatio (stageRate > 0.0 ? juce::jlimit (0.0, maxResamplingRatio, fileRate / stageRate) : 0.0);
    resampler2.setResamplingRatio (sampleRate > 0.0 ? juce::jmax (0.0, stageRate / sampleRate) : 0.0);

    prepareToPlay (blockSize, fileRate);
    inputAtRegionEnd = -1;
    resampler1.flushBuffers();
    resampler2.flushBuffers();
    shifter.setFormantFactor (1.0);
    shifter.setFormantPreservation (formantCorrection);
    shifter.restart();
}

void QBSamplerVoiceMPEBackendRepitching::setFormantCorrection (bool on)
{
    if (on == formantCorrection)
        return;

    // Takes effect in the stretcher's next block of work, mid-note included.
    formantCorrection = on;
    shifter.setFormantPreservation (on);
    shifter.setFormantFactor (on && pitchRatio > 0.0 ? 1.0 / pitchRatio : 1.0);
}

void QBSamplerVoiceMPEBackendRepitching::setPitchRatio (double ratio)
{
    pitchRatio = ratio;
    shifter.setPitchFactor (ratio);

    if (formantCorrection)
        shifter.setFormantFactor (ratio > 0.0 ? 1.0 / ratio : 1.0);
}

void QBSamplerVoiceMPEBackendRepitching::setTempoRatio (double ratio)
{
    if (juce::approximatelyEqual (ratio, tempoRatio))
        return;

    tempoRatio = ratio;
    shifter.setTimeFactor (tempoRatio * speedFactor);
}

void QBSamplerVoiceMPEBackendRepitching::setSpeedFactor (double factor)
{
    if (juce::approximatelyEqual (factor, speedFactor))
        return;

    speedFactor = factor;
    shifter.setTimeFactor (tempoRatio * speedFactor);
}

bool QBSamplerVoiceMPEBackendRepitching::isPlaying() const noexcept
{
    if (playing)
        return true;

    // What went in before the region end comes out stretched by the time factor.
    const auto expectedOut = (juce::int64) std::ceil ((double) inputAtRegionEnd * shifter.getTimeFactor());
    return shifter.hasStretcher() && inputAtRegionEnd >= 0 && shifter.getFramesOut() < expectedOut;
}

void QBSamplerVoiceMPEBackendRepitching::render (const juce::AudioSourceChannelInfo& info)
{
    for (int done = 0; done < info.numSamples;)
    {
        const auto n = juce::jmin (maxPieceFrames, info.numSamples - done);
        resampler2.getNextAudioBlock (juce::AudioSourceChannelInfo (info.buffer, info.startSample + done, n));
        done += n;

        if (! playing && inputAtRegionEnd < 0)
            inputAtRegionEnd = shifter.getFramesIn();
    }
}
