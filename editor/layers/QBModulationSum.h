#pragma once

#include "core/QBManager.h"
#include "engine/performance/QBModulationEngine.h"

#include <optional>

namespace QBModulationSum
{
    /** What the four modulation engines do to `target` now: the sum of the normalised values
        (each -1 to 1) of the engines that apply a modulation to it, or nothing when none does
        (an engine that bypasses everything, has no target of that name or bypasses that target
        applies none). Reads the engines without a lock, as they allow. Message thread. */
    inline std::optional<float> of (QBManager& manager, const QBModulationEngine::TargetKey& target)
    {
        std::optional<float> sum;

        for (int index = 0; index < QBManager::numModulationEngines; ++index)
        {
            const auto value = manager.getModulationEngine (index).getModulationValueForParameter (target, true);

            if (! value.notApplied)
                sum = sum.value_or (0.0f) + value.value;
        }

        return sum;
    }
}
