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
    const ScopedOverride::Maker* overridingMaker = nullptr;
}

bool isEffectType (int type) noexcept
{
    return type > effectEmpty && type < numEffectTypes;
}

juce::String getIdentifier (int type)
{
    return isEffectType (type) ? QBIds::effectIds[(size_t) type] : juce::String();
}

std::unique_ptr<QBProcessorBase> create (int type, QBManager* manager, juce::int8 layerIndex)
{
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

ScopedOverride::ScopedOverride (Maker makerToUse)
    : maker (std::move (makerToUse)),
      previous (std::exchange (overridingMaker, &maker))
{
}

ScopedOverride::~ScopedOverride()
{
    overridingMaker = previous;
}

} // namespace QBEffectFactory
