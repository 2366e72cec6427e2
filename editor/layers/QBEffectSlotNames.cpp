/*
 * Works purely on the suffix at the end of parameter names, so targets and assignments can be
 * copied, removed or moved between slots without knowing the parameters themselves. A move of a
 * whole chain takes two calls: `park` runs while the effects still sit in their old slots, and
 * `restore` runs once they sit in the new ones. What `park` returns is the only link between the
 * two, so the caller has to hold it while the slots are emptied and refilled.
 */
#include "editor/layers/QBEffectSlotNames.h"

#include "core/QBManager.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBMidiMappingsManager.h"

// `park` and `restore` index the lists by engine number, so the array must have exactly one entry
// per engine.
static_assert (std::tuple_size_v<decltype (QBEffectSlotNames::Parked::modulationLists)> == QBManager::numModulationEngines);

juce::String QBEffectSlotNames::suffix (int layerIndex, int slot)
{
    // The leading space matters to the `endsWith` tests: " 1 (1)" does not match a name ending in
    // " 11 (1)", while "1 (1)" would.
    const auto chain = layerIndex < 0 ? juce::String ("Master") : juce::String (layerIndex + 1);
    return " " + chain + " (" + juce::String (slot + 1) + ")";
}

juce::String QBEffectSlotNames::withSuffix (const juce::String& name, const juce::String& fromSuffix, const juce::String& toSuffix)
{
    // Cuts by length without looking at the text, so `name` must already be known to end in
    // `fromSuffix`.
    return name.dropLastCharacters (fromSuffix.length()) + toSuffix;
}

void QBEffectSlotNames::copyModulationTargets (QBManager& manager, const juce::String& fromSuffix, const juce::String& toSuffix)
{
    // The two suffixes must differ, since the first pass would otherwise remove the very targets
    // the second is meant to copy.
    for (int e = 0; e < QBManager::numModulationEngines; ++e)
    {
        auto& engine = manager.getModulationEngine (e);

        for (const auto& [name, parameter] : engine.getModulationParamsList())
            if (name.endsWith (toSuffix))
                engine.removeModulationWithName (name);

        // The engine skips a name it already holds.
        for (const auto& [name, parameter] : engine.getModulationParamsList())
            if (name.endsWith (fromSuffix))
                engine.addModulationToParamsList (withSuffix (name, fromSuffix, toSuffix), parameter, false);
    }
}

void QBEffectSlotNames::clearControllerAssignments (QBManager& manager, const juce::String& suffix)
{
    auto& mappings = manager.getMidiManager().getMappingsManager();

    for (const auto& name : mappings.getMappedNames())
        if (name.endsWith (suffix) && mappings.isMapped (name))
            mappings.clearMidiAssignment (name);
}

std::optional<int> QBEffectSlotNames::slotOf (const juce::String& name, int layerIndex)
{
    // The suffixes of one chain differ in their slot number, so at most one can match. A name of
    // another chain matches none.
    for (int slot = 0; slot < numSlots; ++slot)
        if (name.endsWith (suffix (layerIndex, slot)))
            return slot;

    return std::nullopt;
}

juce::String QBEffectSlotNames::parkingName (const juce::String& name)
{
    // No effect id starts this way, so emptying a slot never takes it for one of its names.
    return "(moving) " + name;
}

QBEffectSlotNames::Parked QBEffectSlotNames::park (QBManager& manager, int layerIndex, const std::array<int, numSlots>& newSlots)
{
    // With layer index 1 and `newSlots` {2, 0, 1, 3}, a name ending in " 2 (1)" comes back ending
    // in " 2 (3)". A slot that keeps its place yields its own name, not nullopt, so its entries
    // are parked too.
    const auto moved = [&] (const juce::String& name) -> std::optional<juce::String>
    {
        if (const auto slot = slotOf (name, layerIndex))
            return withSuffix (name, suffix (layerIndex, *slot), suffix (layerIndex, newSlots[(size_t) *slot]));

        return std::nullopt;
    };

    Parked parked;

    for (int e = 0; e < QBManager::numModulationEngines; ++e)
    {
        // A copy is edited, and each name in it is renamed once from its old form, so two slots
        // can swap without one's names being mistaken for the other's.
        auto list = manager.getModulationEngine (e).getModulationParamsList();
        auto touched = false;

        for (auto& [name, parameter] : list)
        {
            if (const auto newName = moved (name))
            {
                name = *newName;
                touched = true;
            }
        }

        // The whole list is kept, including targets outside this chain. Engines with no renamed
        // target stay nullopt, and `restore` leaves them alone.
        if (touched)
            parked.modulationLists[(size_t) e] = std::move (list);
    }

    auto& mappings = manager.getMidiManager().getMappingsManager();

    for (const auto& name : mappings.getMappedNames())
    {
        if (const auto newName = moved (name))
        {
            // Renaming straight to the final name could collide in a swap, where the other slot's
            // assignment still holds that name. The prefix keeps the two apart until `restore`
            // takes it off.
            mappings.renameAssignments (name, parkingName (*newName));
            parked.assignmentNames.add (*newName);
        }
    }

    return parked;
}

void QBEffectSlotNames::restore (QBManager& manager, const Parked& parked)
{
    for (int e = 0; e < QBManager::numModulationEngines; ++e)
        if (const auto& list = parked.modulationLists[(size_t) e])
            manager.getModulationEngine (e).setModulationParamsList (*list);

    auto& mappings = manager.getMidiManager().getMappingsManager();

    for (const auto& name : parked.assignmentNames)
        mappings.renameAssignments (parkingName (name), name);
}
