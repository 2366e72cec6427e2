#pragma once

#include "engine/effects/QBProcessorBase.h"

#include <array>
#include <atomic>

/**
    The compressor of an effect slot ("COMPRESSOR"): the framework's compressor, with its
    threshold stored in the slot as a linear gain, blended with the dry signal by "DRY_WET". It
    keeps the peak level of each of the first two channels before and after compression in the
    last block, which the editor shows as gain reduction.

    Threads: those of every effect (`QBProcessorBase`). The settings live in the effect's
    parameter values, written from any thread; the audio thread hands them to the compressor at
    the start of the next block after they changed and alone touches the compressor and the
    mixer, without a lock. `prepareToPlay` runs while no block does. The levels are
    written by the audio thread and read by the editor as relaxed atomics.
*/
class QBCompressor : public QBProcessorBase
{
public:
    static constexpr int numMeteredChannels = 2;

    // What the compressor runs on when its element lacks a value.
    static constexpr double defaultThresholdGain = 0.2238721;   // -13 dB
    static constexpr double defaultRatio = 2.0;
    static constexpr double defaultAttackMs = 2.0;
    static constexpr double defaultReleaseMs = 300.0;
    static constexpr double defaultDryWet = 1.0;

    QBCompressor();
    ~QBCompressor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using QBProcessorBase::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** Clears the running state at the start of the next block (a reset may come from any
        thread while blocks run). */
    void reset() override;

    // Its values: "THRESHOLD" (a gain, -13 dB when missing), "RATIO", "ATTACK", "RELEASE" (ms)
    // and "DRY_WET".

    float getInputLevel (int channel) const     { return inputLevels[(size_t) channel].load (std::memory_order_relaxed); }
    float getOutputLevel (int channel) const    { return outputLevels[(size_t) channel].load (std::memory_order_relaxed); }

    /** The threshold the compressor works with (from its next block), in dB. */
    float getThresholdDb() const noexcept;

private:
    void takeNewSettings();
    static void measurePeaks (const juce::AudioBuffer<float>& buffer, std::array<float, numMeteredChannels>& peaks);

    std::array<std::atomic<float>, numMeteredChannels> inputLevels {}, outputLevels {};
    juce::dsp::Compressor<float> compressor;
    int preparedChannels = 2;

    std::atomic<bool> resetPending { false };

    JUCE_DECLARE_NON_COPYABLE (QBCompressor)
};
