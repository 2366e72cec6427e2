#pragma once

#include "engine/performance/QBModulationEngine.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

class QBManager;

/**
    The names under which the modulation engines and the controller mappings reach the
    parameters of an effect slot: the parameter's composite id followed by the slot's suffix,
    " 2 (3)" for the third slot of layer 2 and " Master (1)" for the master's first. An effect
    that moves to another slot takes its names along by swapping the suffix; the rest of the
    name stays. Message thread only.
*/
class QBEffectSlotNames
{
public:
    static constexpr int numSlots = 4;

    /** " <layer + 1> (<slot + 1>)", or " Master (<slot + 1>)" for a negative layer index. */
    static juce::String suffix (int layerIndex, int slot);

    /** `name` with `fromSuffix` at its end replaced by `toSuffix`. */
    static juce::String withSuffix (const juce::String& name, const juce::String& fromSuffix, const juce::String& toSuffix);

    /** What a dropped copy of an effect does to the modulation targets: every engine loses the
        targets that end in `toSuffix` and gains, quietly, a copy of each target that ends in
        `fromSuffix`, renamed to `toSuffix` and with the same settings. The source keeps its own. */
    static void copyModulationTargets (QBManager& manager, const juce::String& fromSuffix, const juce::String& toSuffix);

    /** Removes the controller (CC) assignment of every mapped name that ends in `suffix`; wheel,
        aftertouch and slide assignments stay. */
    static void clearControllerAssignments (QBManager& manager, const juce::String& suffix);

    /**
        A chain's four effects being put into new slots. Emptying a slot drops its effect's
        targets and assignments, so `park` renames them out of the way first (the modulation
        lists are kept as they should read afterwards, the assignments move to names no slot
        owns) and `restore` puts them back under the slots their effects moved to.
    */
    struct Parked
    {
        std::array<std::optional<QBModulationEngine::ParameterList>, 4> modulationLists;
        juce::StringArray assignmentNames;     // the names the assignments end up under
    };

    /** `newSlots[s]` is the slot the effect of slot s moves to. */
    static Parked park (QBManager& manager, int layerIndex, const std::array<int, numSlots>& newSlots);
    static void restore (QBManager& manager, const Parked& parked);

private:
    /** The slot (0 to 3) whose suffix `name` ends in, if any. */
    static std::optional<int> slotOf (const juce::String& name, int layerIndex);

    /** A name no slot of any chain owns, which holds an assignment while its effect moves. */
    static juce::String parkingName (const juce::String& name);
};
