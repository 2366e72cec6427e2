/*
 * Keeps two views of one slot's values in step: a base write reaches both and waits flagged for a
 * later store, while a modulated write reaches only the view the effect runs on. The bits in
 * modulatedIds tell the next base write which entries to copy back. Both kinds of write are
 * refused while the slot has no element.
 */
#include "engine/effects/QBEffectSlotParameters.h"

void QBEffectSlotParameters::takeElement (const juce::XmlElement* element) noexcept
{
    for (auto& flags : pendingFlags)
        flags.store (0, std::memory_order_relaxed);

    modulatedIds.store (0, std::memory_order_relaxed);

    if (element != nullptr)
    {
        base.readFrom (*element);
        effective.readFrom (*element);
    }
    else
    {
        base.clear();
        effective.clear();
    }

    // Stored last, so a slot that had no element refuses writes until both views are filled.
    elementPresent.store (element != nullptr, std::memory_order_release);
}

bool QBEffectSlotParameters::writeBase (Id id, float value, bool report, juce::uint64 stamp) noexcept
{
    if (! hasElement())
        return false;

    const auto index = (size_t) id;
    pendingValues[index].store (value, std::memory_order_relaxed);

    // Only the write that gives the element a new attribute decides where the attribute goes.
    if (! base.has (id))
        firstWrites[index].store (stamp, std::memory_order_relaxed);

    // Comes after the has() test above, since set makes the entry present and would hide a first
    // write.
    base.set (id, (double) value);

    // The effect runs on the base again: every modulated value goes back to its base value.
    returnToBase (modulatedIds.exchange (0, std::memory_order_acq_rel) & ~bitOf (id));
    effective.set (id, (double) value);

    // Raised last with release order, so whoever takes the flag also sees the value stored above.
    // Or-ing keeps an earlier report waiting: 2 | 1 gives 3.
    pendingFlags[index].fetch_or ((juce::uint8) (storeFlag | (report ? reportFlag : 0)), std::memory_order_release);
    return true;
}

bool QBEffectSlotParameters::writeModulated (Id id, float value) noexcept
{
    if (! hasElement())
        return false;

    effective.set (id, (double) value);
    modulatedIds.fetch_or (bitOf (id), std::memory_order_acq_rel);
    return true;
}

void QBEffectSlotParameters::returnToBase (juce::uint64 ids) noexcept
{
    for (int i = 0; ids != 0; ++i, ids >>= 1)
        if ((ids & 1) != 0)
            effective.copyFrom (base, QBEffectParameterIds::atIndex (i));
}

void QBEffectSlotParameters::dropPendingReports() noexcept
{
    // Only the report bit goes: flags of 3 become 1, so the value still reaches the element.
    for (auto& flags : pendingFlags)
        flags.fetch_and ((juce::uint8) ~reportFlag, std::memory_order_acq_rel);
}
