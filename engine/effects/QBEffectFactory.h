#pragma once

#include "engine/effects/QBProcessorBase.h"

#include <functional>
#include <memory>
#include <optional>

class QBManager;

/**
    Makes the effect that an effect slot type holds: the one place that knows which class each
    type id (1 "REVERB" to 11 "NOISE") is and what it is built with. Pure functions, any thread.
*/
namespace QBEffectFactory
{
    /** Whether `type` names an effect (1 to 11); 0 and any other number leave a slot empty. */
    bool isEffectType (int type) noexcept;

    /** The name the effect of `type` answers with (`getName`), or "" when `type` names none. */
    juce::String getIdentifier (int type);

    /** The value the effect of `type` runs on for a parameter its slot element lacks, or none
        when that effect does not read the parameter. */
    std::optional<double> getDefaultValue (int type, QBEffectParameterId parameter) noexcept;

    /** A new effect of `type`, or null when `type` names none. `layerIndex` is the chain's
        layer, 0 to 3, or -1 for the master chain. */
    std::unique_ptr<QBProcessorBase> create (int type, QBManager* manager, juce::int8 layerIndex);

    /** While it lives, `create` first asks `maker` for the effect of a type and makes its own
        only when `maker` answers null. For tests only; set and used on the message thread. */
    class ScopedOverride
    {
    public:
        using Maker = std::function<std::unique_ptr<QBProcessorBase> (int type)>;

        explicit ScopedOverride (Maker maker);
        ~ScopedOverride();

        ScopedOverride (const ScopedOverride&) = delete;
        ScopedOverride& operator= (const ScopedOverride&) = delete;

    private:
        Maker maker;
        const Maker* previous;
    };
}
