#pragma once

#include "engine/effects/QBEffectParameterIds.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

/**
    Fixed storage for the parameter values of one effect slot, as an effect reads them from its
    slot element: one entry per parameter id (`QBEffectParameterId`), each either missing (the
    element lacks the attribute) or holding what the element's text reads as a number, a whole
    number and a switch. The effect's readers answer exactly what the slot element's readers of
    `QBProcessorBase` would, fallbacks included.

    Entries change in two ways: `readFrom` takes a slot element as it is; `set` takes a value in
    the form a parameter write leaves it, that is as the text that writing it into an attribute
    (`juce::XmlElement::setAttribute` with a double) would give. Every change moves a version
    counter, which an effect compares to see whether to take its settings again.

    Threads: every member is an atomic. Any thread reads and writes without a lock and without
    allocating; one entry's three readings may be seen from two writes in a row, never torn.
*/
class QBEffectParameterValues
{
public:
    using Id = QBEffectParameterId;

    QBEffectParameterValues() noexcept;

    bool has (Id id) const noexcept;

    /** The number (the fallback when missing, or when its text reads as infinite or no number). */
    double getNumber (Id id, double fallback) const noexcept;

    /** The whole number from the text's leading digits (the fallback when missing). */
    int getWholeNumber (Id id, int fallback) const noexcept;

    /** True when the text's first non-blank character is 1, t, T, y or Y (the fallback when missing). */
    bool getSwitch (Id id, bool fallback) const noexcept;

    /** Every entry from a slot element: its attributes as they stand, every other id missing. */
    void readFrom (const juce::XmlElement& slot) noexcept;

    /** An entry as a write of the (finite) `value` leaves its attribute. */
    void set (Id id, double value) noexcept;

    /** An entry as it stands in `other`. */
    void copyFrom (const QBEffectParameterValues& other, Id id) noexcept;

    /** Every entry missing. */
    void clear() noexcept;

    /** Moves with every change. */
    juce::uint32 getVersion() const noexcept                { return version.load (std::memory_order_acquire); }

    /** The effect that reads these values; one that was replaced finds another here and stops
        taking them. */
    void setReader (const void* effect) noexcept            { reader.store (effect, std::memory_order_release); bump(); }
    bool isReadBy (const void* effect) const noexcept       { return reader.load (std::memory_order_acquire) == effect; }

    /** What the attribute text of a written value reads as a whole number and as a switch. */
    static int wholeNumberOfWrittenValue (double value) noexcept;
    static bool switchOfWrittenValue (double value) noexcept;

private:
    struct Entry
    {
        std::atomic<bool> present { false };
        std::atomic<double> number { 0.0 };
        std::atomic<int> wholeNumber { 0 };
        std::atomic<bool> switchedOn { false };
    };

    void store (Entry& entry, bool present, double number, int wholeNumber, bool switchedOn) noexcept;
    void bump() noexcept                                    { version.fetch_add (1, std::memory_order_acq_rel); }

    const Entry& entryOf (Id id) const noexcept             { return entries[(size_t) id]; }
    Entry& entryOf (Id id) noexcept                         { return entries[(size_t) id]; }

    std::array<Entry, QBEffectParameterIds::count> entries;
    std::atomic<juce::uint32> version { 0 };
    std::atomic<const void*> reader { nullptr };

    JUCE_DECLARE_NON_COPYABLE (QBEffectParameterValues)
};
