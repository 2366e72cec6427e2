#include "engine/effects/QBEffectParameterValues.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace
{
    /** How many decimals `juce::XmlElement` writes for a double of this size that is no whole
        number (between 1e-5 and 1e6), so that the text holds about 16 significant digits. */
    int decimalsForMagnitude (double magnitude) noexcept
    {
        if (magnitude < 1.0)
        {
            if (magnitude >= 1.0e-1) return 16;
            if (magnitude >= 1.0e-2) return 17;
            if (magnitude >= 1.0e-3) return 18;
            if (magnitude >= 1.0e-4) return 19;
            return 20;
        }

        if (magnitude < 1.0e1) return 15;
        if (magnitude < 1.0e2) return 14;
        if (magnitude < 1.0e3) return 13;
        if (magnitude < 1.0e4) return 12;
        if (magnitude < 1.0e5) return 11;
        return 10;
    }

    /** The text `juce::XmlElement::setAttribute` writes for a double, up to its exponent or its
        trailing zeros (which no reader here looks at): scientific with 15 decimals for the very
        large and the very small, one decimal for whole numbers, enough decimals for about 16
        significant digits otherwise. Written into `buffer`, without allocating. */
    const char* writtenText (double value, char* buffer, size_t size) noexcept
    {
        const auto magnitude = std::abs (value);
        std::to_chars_result written;

        if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
            written = std::to_chars (buffer, buffer + size - 1, value, std::chars_format::scientific, 15);
        else if ((double) (int) value == value)
            written = std::to_chars (buffer, buffer + size - 1, value, std::chars_format::fixed, 1);
        else
            written = std::to_chars (buffer, buffer + size - 1, value, std::chars_format::fixed, decimalsForMagnitude (magnitude));

        *(written.ec == std::errc() ? written.ptr : buffer) = 0;
        return buffer;
    }

    constexpr size_t textCapacity = 64;   // 20 decimals after six digits, or 15 with an exponent
}

QBEffectParameterValues::QBEffectParameterValues() noexcept = default;

bool QBEffectParameterValues::has (Id id) const noexcept
{
    return entryOf (id).present.load (std::memory_order_acquire);
}

double QBEffectParameterValues::getNumber (Id id, double fallback) const noexcept
{
    const auto& entry = entryOf (id);

    if (! entry.present.load (std::memory_order_acquire))
        return fallback;

    const auto number = entry.number.load (std::memory_order_relaxed);
    return std::isfinite (number) ? number : fallback;
}

int QBEffectParameterValues::getWholeNumber (Id id, int fallback) const noexcept
{
    const auto& entry = entryOf (id);
    return entry.present.load (std::memory_order_acquire) ? entry.wholeNumber.load (std::memory_order_relaxed) : fallback;
}

bool QBEffectParameterValues::getSwitch (Id id, bool fallback) const noexcept
{
    const auto& entry = entryOf (id);
    return entry.present.load (std::memory_order_acquire) ? entry.switchedOn.load (std::memory_order_relaxed) : fallback;
}

void QBEffectParameterValues::store (Entry& entry, bool present, double number, int wholeNumber, bool switchedOn) noexcept
{
    entry.number.store (number, std::memory_order_relaxed);
    entry.wholeNumber.store (wholeNumber, std::memory_order_relaxed);
    entry.switchedOn.store (switchedOn, std::memory_order_relaxed);
    entry.present.store (present, std::memory_order_release);
}

void QBEffectParameterValues::readFrom (const juce::XmlElement& slot) noexcept
{
    for (int i = 0; i < QBEffectParameterIds::count; ++i)
    {
        const auto id = QBEffectParameterIds::atIndex (i);
        const auto& name = QBEffectParameterIds::getIdentifier (id);
        auto& entry = entryOf (id);

        if (! slot.hasAttribute (name))
        {
            store (entry, false, 0.0, 0, false);
            continue;
        }

        // The readers of `QBProcessorBase`, once each, on the attribute's text.
        const auto& text = slot.getStringAttribute (name);
        auto start = text.getCharPointer();

        while (start.isWhitespace())
            ++start;

        const auto first = *start;
        store (entry, true, text.getDoubleValue(), text.getIntValue(),
               first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y');
    }

    bump();
}

void QBEffectParameterValues::set (Id id, double value) noexcept
{
    store (entryOf (id), true, value, wholeNumberOfWrittenValue (value), switchOfWrittenValue (value));
    bump();
}

void QBEffectParameterValues::copyFrom (const QBEffectParameterValues& other, Id id) noexcept
{
    const auto& source = other.entryOf (id);
    const auto present = source.present.load (std::memory_order_acquire);
    store (entryOf (id), present, source.number.load (std::memory_order_relaxed),
           source.wholeNumber.load (std::memory_order_relaxed), source.switchedOn.load (std::memory_order_relaxed));
    bump();
}

void QBEffectParameterValues::clear() noexcept
{
    for (auto& entry : entries)
        store (entry, false, 0.0, 0, false);

    bump();
}

int QBEffectParameterValues::wholeNumberOfWrittenValue (double value) noexcept
{
    // As `juce::String::getIntValue` reads the text: a sign, then the leading digits.
    char buffer[textCapacity];
    const auto* c = writtenText (value, buffer, sizeof (buffer));
    const auto negative = *c == '-';

    if (negative || *c == '+')
        ++c;

    int result = 0;

    for (; *c >= '0' && *c <= '9'; ++c)
        result = result * 10 + (*c - '0');

    return negative ? -result : result;
}

bool QBEffectParameterValues::switchOfWrittenValue (double value) noexcept
{
    // A number's text starts with its sign or its first digit: only a leading "1" switches on.
    char buffer[textCapacity];
    return *writtenText (value, buffer, sizeof (buffer)) == '1';
}
