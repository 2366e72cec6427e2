/*
 * Turns a slot's type number into an effect's name, its fallback parameter values or a newly built
 * processor. The fallbacks are read from the effect classes' own constants, so a default changed
 * in a class changes here too. Creation consults one shared pointer to a replacement maker before
 * its own switch, and nested override scopes save and restore that pointer. A new effect type
 * needs a case in both the defaults switch and the creation switch.
 */
#include "engine/effects/QBEffectFactory.h"

#include "core/QBIdentifiers.h"
#include "engine/effects/QB3BandEQ.h"
#include "engine/effects/QBChorus.h"
#include "engine/effects/QBCompressor.h"
#include "engine/effects/QBDelay.h"
#include "engine/effects/QBDistortion.h"
#include "engine/effects/QBFilter.h"
#include "engine/effects/QBLimiter.h"
#include "engine/effects/QBLoFi.h"
#include "engine/effects/QBNoiseSampler.h"
#include "engine/effects/QBPhaser.h"
#include "engine/effects/QBReverb.h"

namespace QBEffectFactory
{

namespace
{
    // Points into the innermost living `ScopedOverride`, or is null when none is open. Nothing
    // synchronises it, so no scope may open or close while another thread is in `create`.
    const ScopedOverride::Maker* overridingMaker = nullptr;
}

// Both bounds matter to `getIdentifier`, which indexes an array with any number accepted here. The
// upper one is exclusive: with types 1 to 11, 12 is already refused.
bool isEffectType (int type) noexcept
{
    return type > effectEmpty && type < numEffectTypes;
}

juce::String getIdentifier (int type)
{
    // The check comes before the cast because a negative type would turn into a huge `size_t`
    // index.
    return isEffectType (type) ? QBIds::effectIds[(size_t) type] : juce::String();
}

// The answer depends on the type as well as the parameter: the dry/wet default is 0.1 for the
// delay but 0.15 for the distortion.
std::optional<double> getDefaultValue (int type, QBEffectParameterId parameter) noexcept
{
    using Id = QBEffectParameterId;

    struct Default { Id id; double value; };

    // Searches one effect's short list in order and takes the first match. Every default is
    // widened to double to share one entry type.
    const auto find = [parameter] (std::initializer_list<Default> defaults) -> std::optional<double>
    {
        for (const auto& d : defaults)
            if (d.id == parameter)
                return d.value;

        // None differs from a default of 0: callers must test the optional rather than its value.
        return std::nullopt;
    };

    switch (type)
    {
        case effectReverb:      return find ({ { Id::presetSelected, QBReverb::defaultPreset }, { Id::dryWet, QBReverb::defaultDryWet } });
        // Whole numbers and switches come back as doubles: the left rate as 7.0, and sync, on by
        // default, as 1.0.
        case effectDelay:       return find ({ { Id::timeLeft, QBDelay::defaultTimeMs }, { Id::rateLeft, QBDelay::defaultLeftRate },
                                               { Id::timeRight, QBDelay::defaultTimeMs }, { Id::rateRight, QBDelay::defaultRightRate },
                                               { Id::feedback, QBDelay::defaultFeedback }, { Id::spread, QBDelay::defaultSpread },
                                               { Id::sync, QBDelay::defaultSync ? 1.0 : 0.0 }, { Id::dryWet, QBDelay::defaultDryWet } });
        // Frequencies 1, 2 and 3 run from the high band down to the low one, so the band constants
        // must keep this pairing.
        case effectEQ:          return find ({ { Id::highGain, QB3BandEQ::defaultGain }, { Id::midGain, QB3BandEQ::defaultGain },
                                               { Id::lowGain, QB3BandEQ::defaultGain },
                                               { Id::frequency1, QB3BandEQ::defaultFrequencies[QB3BandEQ::highBand] },
                                               { Id::frequency2, QB3BandEQ::defaultFrequencies[QB3BandEQ::midBand] },
                                               { Id::frequency3, QB3BandEQ::defaultFrequencies[QB3BandEQ::lowBand] } });
        // With no dry/wet entry in this list, asking the filter for that default gives none.
        case effectFilter:      return find ({ { Id::frequency, QBFilter::defaultCutoff }, { Id::resonance, QBFilter::defaultResonance },
                                               { Id::type, QBFilter::defaultType } });
        // These constants are floats, so the drive comes back as about 0.69999999 rather than
        // exactly 0.7.
        case effectDistortion:  return find ({ { Id::drive, QBDistortion::defaultDrive }, { Id::dryWet, QBDistortion::defaultWet } });
        case effectChorus:      return find ({ { Id::rate, QBChorus::defaultRate }, { Id::depth, QBChorus::defaultDepth },
                                               { Id::dryWet, QBChorus::defaultWet } });
        case effectPhaser:      return find ({ { Id::rate, QBPhaser::defaultRate }, { Id::depth, QBPhaser::defaultDepth },
                                               { Id::frequency, QBPhaser::defaultFrequency }, { Id::feedback, QBPhaser::defaultFeedback },
                                               { Id::mix, QBPhaser::defaultMix }, { Id::dryWet, QBPhaser::defaultWet } });
        case effectLoFi:        return find ({ { Id::noise, QBLoFi::defaultNoise }, { Id::bit, QBLoFi::defaultBits },
                                               { Id::rate, QBLoFi::defaultHoldLength }, { Id::dryWet, QBLoFi::defaultWet } });
        case effectCompressor:  return find ({ { Id::threshold, QBCompressor::defaultThresholdGain }, { Id::ratio, QBCompressor::defaultRatio },
                                               { Id::attack, QBCompressor::defaultAttackMs }, { Id::release, QBCompressor::defaultReleaseMs },
                                               { Id::dryWet, QBCompressor::defaultDryWet } });
        case effectLimiter:     return find ({ { Id::threshold, QBLimiter::defaultThresholdGain }, { Id::release, QBLimiter::defaultReleaseMs },
                                               { Id::compensateGain, QBLimiter::defaultCompensateGain ? 1.0 : 0.0 } });
        case effectNoise:       return find ({ { Id::volume, QBNoiseSampler::defaultVolume }, { Id::tune, QBNoiseSampler::defaultTune },
                                               { Id::attack, QBNoiseSampler::defaultAttack }, { Id::decay, QBNoiseSampler::defaultDecay },
                                               { Id::sustain, QBNoiseSampler::defaultSustain }, { Id::release, QBNoiseSampler::defaultRelease },
                                               { Id::noise, QBNoiseSampler::defaultNoiseType } });
        default:                return std::nullopt;
    }
}

// The caller owns the result and has to allow for null. `manager` and `layerIndex` reach only the
// effects that take them.
std::unique_ptr<QBProcessorBase> create (int type, QBManager* manager, juce::int8 layerIndex)
{
    // Asked before the type is checked, so a maker may also supply an effect for a number the
    // switch below would refuse. It is given the type alone, without manager or layer.
    if (overridingMaker != nullptr)
        if (auto made = (*overridingMaker) (type))
            return made;

    switch (type)
    {
        case effectReverb:      return std::make_unique<QBReverb>();
        case effectDelay:       return std::make_unique<QBDelay> (manager);
        case effectEQ:          return std::make_unique<QB3BandEQ>();
        case effectFilter:      return std::make_unique<QBFilter>();
        case effectDistortion:  return std::make_unique<QBDistortion>();
        case effectChorus:      return std::make_unique<QBChorus>();
        case effectPhaser:      return std::make_unique<QBPhaser>();
        case effectLoFi:        return std::make_unique<QBLoFi>();
        case effectCompressor:  return std::make_unique<QBCompressor>();
        case effectLimiter:     return std::make_unique<QBLimiter>();
        // The noise generator takes the master chain's -1 as 255: its top bit marks the master.
        case effectNoise:       return std::make_unique<QBNoiseSampler> (manager, (juce::uint8) layerIndex);
        default:                return nullptr;
    }
}

// `maker` is initialised first, as the class declares it first, so the pointer published next
// refers to a finished object. That pointer aims inside this object, which is why a scope can't be
// copied.
ScopedOverride::ScopedOverride (Maker makerToUse)
    : maker (std::move (makerToUse)),
      previous (std::exchange (overridingMaker, &maker))
{
}

ScopedOverride::~ScopedOverride()
{
    // Scopes must end in reverse order of opening. If A opens, then B, and A ends first, B's end
    // would bring back a pointer to A's destroyed maker.
    overridingMaker = previous;
}

} // namespace QBEffectFactory
