/*
 * Turns block peaks into a dB reading that jumps up and falls linearly: `prepare` sets the length
 * of the fall, then each `update` advances it and publishes the result.
 */
#include "engine/sampler/QBLevelMeter.h"

#include <cmath>

void QBLevelMeter::prepare (double sampleRate, double fallSeconds)
{
    level.reset ((int) std::floor (sampleRate * fallSeconds));
    level.setCurrentAndTargetValue (silentLevelDb);
    published.store (silentLevelDb, std::memory_order_relaxed);
}

void QBLevelMeter::update (float peak, int numSamples) noexcept
{
    // The running fall moves on by this block's length first, so the new peak is compared with the
    // level at the block's end.
    level.skip (numSamples);
    const auto levelDb = peakToDecibels (peak);

    if (levelDb < level.getCurrentValue())
    {
        // Keeps the fall that runs towards the same level instead of starting it again.
        if (! juce::approximatelyEqual (levelDb, level.getTargetValue()))
            level.setTargetValue (levelDb);
    }
    else
    {
        level.setCurrentAndTargetValue (levelDb);
    }

    published.store (level.getCurrentValue(), std::memory_order_relaxed);
}

float QBLevelMeter::peakToDecibels (float peak) noexcept
{
    // Written as a negation so that NaN also reads as the floor.
    if (! (peak > 0.0f))
        return silentLevelDb;

    return juce::jmax (silentLevelDb, 20.0f * std::log10 (peak));
}
