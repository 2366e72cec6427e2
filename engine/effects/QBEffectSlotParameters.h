#pragma once

#include "engine/effects/QBEffectParameterValues.h"

#include <array>
#include <atomic>

/**
    The real-time side of one effect slot's parameters, made with its chain and kept for the
    chain's life, whatever the slot holds.

    - `base` mirrors the slot's element in "Effects" plus the writes not yet stored there: what
      the host reads and what the stored form will hold.
    - `effective` is what the slot's effect runs on: the base with the modulated values over it.
      The effect reads it (`QBProcessorBase`); the modulated ids say which of its entries differ
      from the base.
    - Pending writes: a base write made off the message thread is stored into the slot element
      and reported to the host later, on the message thread (or, for the element, by whoever
      next reads the chain's slot XML). Each id keeps its last value, two flags (store, report)
      and the stamp of the write that first gave the element the attribute, so that new
      attributes are added in the order they were first written.

    Threads: every member is an atomic, so the audio thread, host threads and the message thread
    write without a lock and without allocating. `takeElement` and the `take...` functions run
    under the chain's lock; writes racing with them land either before (and are replaced) or
    after (and stay pending).
*/
class QBEffectSlotParameters
{
public:
    using Id = QBEffectParameterId;

    QBEffectSlotParameters() noexcept = default;

    QBEffectParameterValues& getBase() noexcept                 { return base; }
    QBEffectParameterValues& getEffective() noexcept            { return effective; }
    const QBEffectParameterValues& getBase() const noexcept     { return base; }
    const QBEffectParameterValues& getEffective() const noexcept { return effective; }

    /** The slot's element is now `element` (null: the slot has none): both views take its
        values, and nothing is modulated or pending any more. */
    void takeElement (const juce::XmlElement* element) noexcept;

    /** The effect runs on an element of its own again (it has just read one): nothing is
        modulated any more. */
    void forgetModulation() noexcept                            { modulatedIds.store (0, std::memory_order_release); }

    bool hasElement() const noexcept                            { return elementPresent.load (std::memory_order_acquire); }

    /** A base write: the base takes the value and the effect runs on the base again. The write
        waits to be stored (and, with `report`, reported). `stamp` orders new attributes. False,
        and nothing changes, when the slot has no element. */
    bool writeBase (Id id, float value, bool report, juce::uint64 stamp) noexcept;

    /** A modulated write: only the effect's value changes. False when the slot has no element. */
    bool writeModulated (Id id, float value) noexcept;

    /** The ids written as modulated since the effect last ran on the base alone, one bit each. */
    juce::uint64 getModulatedIds() const noexcept               { return modulatedIds.load (std::memory_order_acquire); }

    /** Calls `store (Id, float value, juce::uint64 stamp)` for every write waiting to be stored,
        and forgets it. */
    template <typename Store>
    void takePendingStores (Store&& store)
    {
        takePending (storeFlag, [&] (Id id) { store (id, pendingValues[(size_t) id].load (std::memory_order_relaxed),
                                                     firstWrites[(size_t) id].load (std::memory_order_relaxed)); });
    }

    /** Calls `report (Id, float value)` for every write waiting to be reported, and forgets it. */
    template <typename Report>
    void takePendingReports (Report&& report)
    {
        takePending (reportFlag, [&] (Id id) { report (id, pendingValues[(size_t) id].load (std::memory_order_relaxed)); });
    }

    /** Forgets every pending report (the slot's effect changed: they would name the new one). */
    void dropPendingReports() noexcept;

    static constexpr juce::uint64 bitOf (Id id) noexcept        { return juce::uint64 (1) << (unsigned) id; }

private:
    static constexpr juce::uint8 storeFlag = 1, reportFlag = 2;

    template <typename Take>
    void takePending (juce::uint8 flag, Take&& take)
    {
        for (int i = 0; i < QBEffectParameterIds::count; ++i)
            if ((pendingFlags[(size_t) i].fetch_and ((juce::uint8) ~flag, std::memory_order_acq_rel) & flag) != 0)
                take (QBEffectParameterIds::atIndex (i));
    }

    void returnToBase (juce::uint64 ids) noexcept;

    QBEffectParameterValues base, effective;
    std::atomic<bool> elementPresent { false };
    std::atomic<juce::uint64> modulatedIds { 0 };

    std::array<std::atomic<float>, QBEffectParameterIds::count> pendingValues {};
    std::array<std::atomic<juce::uint64>, QBEffectParameterIds::count> firstWrites {};
    std::array<std::atomic<juce::uint8>, QBEffectParameterIds::count> pendingFlags {};

    static_assert (QBEffectParameterIds::count <= 64, "one bit per id");

    JUCE_DECLARE_NON_COPYABLE (QBEffectSlotParameters)
};
