#pragma once

#include "engine/effects/QBProcessorBase.h"

#include <array>
#include <atomic>

/**
    The compressor of an effect slot ("COMPRESSOR"): the framework's compressor, with its
    threshold stored in the slot as a linear gain, blended with the dry signal by "DRY_WET". It
    keeps the peak level of each of the first two channels before and after compression in the
    last block, which the editor shows as gain reduction.

    Threads: those of every effect (`QBProcessorBase`). The updater and `processBlock` both hold
    `lock`, so a block never runs on half-applied settings; the updater only sets numbers (the
    wet proportion goes through the base). The levels are written by the audio thread and read
    by the editor as relaxed atomics.
*/
class QBCompressor : public QBProcessorBase
{
public:
    static constexpr int numMeteredChannels = 2;

    QBCompressor();
    ~QBCompressor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using QBProcessorBase::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    /** Applies "THRESHOLD" (a gain, -13 dB when missing), "RATIO", "ATTACK", "RELEASE" (ms) and
        "DRY_WET". */
    void updateParameters (const juce::XmlElement& slot) override;

    float getInputLevel (int channel) const     { return inputLevels[(size_t) channel].load (std::memory_order_relaxed); }
    float getOutputLevel (int channel) const    { return outputLevels[(size_t) channel].load (std::memory_order_relaxed); }

    /** The threshold the compressor works with, in dB. */
    float getThresholdDb() const noexcept       { return thresholdDb; }

private:
    static void measurePeaks (const juce::AudioBuffer<float>& buffer, std::array<float, numMeteredChannels>& peaks);

    std::array<std::atomic<float>, numMeteredChannels> inputLevels {}, outputLevels {};
    juce::dsp::Compressor<float> compressor;
    int preparedChannels = 2;
    float thresholdDb = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (QBCompressor)
};
