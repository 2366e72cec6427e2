#pragma once

#include <cstdint>

/** The effect held by an effect slot, as stored in the slot element's "type" attribute. */
enum QBEffectType : uint8_t
{
    effectEmpty = 0,
    effectReverb,
    effectDelay,
    effectEQ,
    effectFilter,
    effectDistortion,
    effectChorus,
    effectPhaser,
    effectLoFi,
    effectCompressor,
    effectLimiter,
    effectNoise
};

constexpr int numEffectTypes = 12;
