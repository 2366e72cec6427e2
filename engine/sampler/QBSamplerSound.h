#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/**
    One mapped sound of a sound list: where it sits on the keyboard and in the round-robin
    layers, and the per-note state the engine advances (its next sample layer, its legato offset,
    whether it is previewed or lit up). Sample data, settings and the settings block arrive with
    the sample layers; until then a sound knows how many sample layers it has.

    Threads: the sound list and the voices hold it by reference count (the list) or by plain
    pointer (the voices, which the list stops before it lets a sound go). Setters run on the
    message thread under `lock`; the engine reads the mapping and writes the per-note state on
    the audio thread without the lock, so every field the audio thread touches is atomic and a
    note sees each field either before or after a change.
*/
class QBSamplerSound : public juce::SynthesiserSound
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QBSamplerSound>;

    static constexpr int defaultOctaveIndex = 2;

    QBSamplerSound (juce::uint8 layerIndex, int rootNote, int keyRangeLow, int numSampleLayers = 1);

    // juce::SynthesiserSound: the MPE engine matches notes itself; these serve the framework only.
    bool appliesToNote (int midiNoteNumber) override;
    bool appliesToChannel (int) override                    { return true; }

    /** Sets the key range (low inclusive, high exclusive). */
    void setKeyRange (int low, int high);
    void setVelocityRange (int low, int high);
    void setRoundRobinLayer (int layer);
    void setSampleLayerOrder (int mode);

    int getKeyRangeLow() const noexcept             { return keyRangeLow.load (std::memory_order_relaxed); }
    int getKeyRangeHigh() const noexcept            { return keyRangeHigh.load (std::memory_order_relaxed); }
    int getVelocityRangeLow() const noexcept        { return velocityRangeLow.load (std::memory_order_relaxed); }
    int getVelocityRangeHigh() const noexcept       { return velocityRangeHigh.load (std::memory_order_relaxed); }
    int getRoundRobinLayer() const noexcept         { return roundRobinLayer.load (std::memory_order_relaxed); }
    int getSampleLayerOrder() const noexcept        { return sampleLayerOrder.load (std::memory_order_relaxed); }
    int getRootNote() const noexcept                { return rootNote.load (std::memory_order_relaxed); }
    int getNumSampleLayers() const noexcept         { return numSampleLayers; }
    float getStartPosition() const noexcept         { return startPosition.load (std::memory_order_relaxed); }
    juce::uint8 getLayerIndex() const noexcept      { return layerIndex; }

    /** Whether a key and a 7-bit velocity fall in the ranges (key high end exclusive, velocity
        high end inclusive). */
    bool coversKey (int key) const noexcept;
    bool coversVelocity (int velocity) const noexcept;

    // Per-note state, written by the engine on the audio thread.
    std::atomic<int> currentSampleLayer;
    std::atomic<int> legatoOffset { 0 };
    std::atomic<bool> previewed { false };
    std::atomic<bool> selected { false };
    std::atomic<bool> litUp { false };

    /** Held notes that touch the sound while the sound editor is open (never below 0). Kept on
        the sound so that lighting up allocates nothing on the audio thread. */
    std::atomic<int> litUpCount { 0 };

    juce::CriticalSection lock;

private:
    const juce::uint8 layerIndex;
    const int numSampleLayers;
    std::atomic<int> rootNote;
    std::atomic<int> keyRangeLow, keyRangeHigh;
    std::atomic<int> velocityRangeLow { 0 }, velocityRangeHigh { 127 };
    std::atomic<int> roundRobinLayer { 0 };
    std::atomic<int> sampleLayerOrder { 0 };
    std::atomic<float> startPosition { 0.0f };

    JUCE_DECLARE_NON_COPYABLE (QBSamplerSound)
};
