/*
 * Copies modulation targets and converts their settings to a nine-byte block and back. The running
 * signal value travels with a copy but isn't stored, so a target read from a block starts at
 * `initialValue`. Reading starts from a default target and overlays the bytes present, so a short
 * or empty block still gives a complete target.
 */
#include "engine/performance/QBModulationParameter.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace
{
    /** A little-endian float whose bytes the block may cover only in part: the bytes present
        replace those of `initial`, the others stay. */
    float readPartialFloat (const juce::MemoryBlock& block, size_t offset, float initial)
    {
        // `initial` is laid out in stored byte order first, so a number cut after two bytes
        // replaces the low half of the mantissa bytes and keeps the sign and exponent of
        // `initial`.
        auto bits = juce::ByteOrder::swapIfBigEndian (std::bit_cast<juce::uint32> (initial));
        juce::uint8 bytes[4];
        std::memcpy (bytes, &bits, sizeof (bytes));

        for (size_t i = 0; i < sizeof (bytes) && offset + i < block.getSize(); ++i)
            bytes[i] = (juce::uint8) block[offset + i];

        std::memcpy (&bits, bytes, sizeof (bytes));
        const auto result = std::bit_cast<float> (juce::ByteOrder::swapIfBigEndian (bits));
        return std::isfinite (result) ? result : initial;
    }

    void writeFloat (juce::uint8* destination, float number)
    {
        const auto bits = juce::ByteOrder::swapIfBigEndian (std::bit_cast<juce::uint32> (number));
        std::memcpy (destination, &bits, sizeof (bits));
    }
}

QBModulationParameter::QBModulationParameter (float newAmount, float newRangePosition, bool newBypassActive)
    : amount (newAmount),
      rangePosition (newRangePosition),
      bypassActive (newBypassActive)
{
}

// The atomic member rules out a defaulted copy, so a new field must be added by hand here and in
// `operator=`.
QBModulationParameter::QBModulationParameter (const QBModulationParameter& other)
    : value (other.getValue()),
      amount (other.amount),
      rangePosition (other.rangePosition),
      bypassActive (other.bypassActive)
{
}

QBModulationParameter& QBModulationParameter::operator= (const QBModulationParameter& other)
{
    setValue (other.getValue());
    amount = other.amount;
    rangePosition = other.rangePosition;
    bypassActive = other.bypassActive;
    return *this;
}

juce::MemoryBlock QBModulationParameter::toStoredBlock() const
{
    juce::uint8 bytes[storedSize] {};
    writeFloat (bytes, amount);
    writeFloat (bytes + 4, rangePosition);
    bytes[8] = bypassActive ? 1 : 0;
    return { bytes, sizeof (bytes) };
}

QBModulationParameter QBModulationParameter::fromStoredBlock (const juce::MemoryBlock& block)
{
    QBModulationParameter parameter;
    parameter.amount = readPartialFloat (block, 0, parameter.amount);
    parameter.rangePosition = readPartialFloat (block, 4, parameter.rangePosition);

    // Byte 8 exists from a size of 9; any nonzero byte reads as bypassed.
    if (block.getSize() > 8)
        parameter.bypassActive = block[8] != 0;

    return parameter;
}
