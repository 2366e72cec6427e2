#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/**
    One target of a modulation engine: the engine's latest signal value for it, and the depth,
    centre and bypass that the target's owner set.

    `value` is written by the engine's block on the audio thread and read by lookups on any
    thread, so it is a relaxed atomic; copying a parameter copies what it holds at that moment.
    The other fields only change in a new copy of the target list (see `QBModulationTargets`).
*/
struct QBModulationParameter
{
    static constexpr float initialValue = 0.5f;
    static constexpr int storedSize = 9;   // amount, range position (two floats), bypass

    QBModulationParameter() = default;
    QBModulationParameter (float amount, float rangePosition, bool bypassActive);
    QBModulationParameter (const QBModulationParameter& other);
    QBModulationParameter& operator= (const QBModulationParameter& other);

    float getValue() const noexcept                 { return value.load (std::memory_order_relaxed); }
    void setValue (float newValue) noexcept         { value.store (newValue, std::memory_order_relaxed); }

    /** The stored block: amount and range position as little-endian floats, then the bypass byte. */
    juce::MemoryBlock toStoredBlock() const;

    /** A target read from a stored block: each field the block covers replaces its initial
        value, byte by byte; a field it does not reach, or a number that is not finite, keeps
        the initial value. */
    static QBModulationParameter fromStoredBlock (const juce::MemoryBlock& block);

    std::atomic<float> value { initialValue };   // -1 to about 1.0264235
    float amount = 0.0f;                         // -1 to 1: depth and direction of the swing
    float rangePosition = 0.0f;                  // -1 to 1: centre of the swing in the range
    bool bypassActive = false;
};
