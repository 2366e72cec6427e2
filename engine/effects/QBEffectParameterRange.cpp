/*
 * Looks up a parameter's range in a constant map keyed by composite id, falling back to 0 to 1
 * when the id has no entry.
 */
#include "engine/effects/QBEffectParameterRange.h"

#include "core/QBIdentifiers.h"

#include <map>

namespace
{
    // `centre` must lie strictly between `start` and `end`, as the skew comes from the logarithm
    // of its relative position. For 50, 15001 and 2000 that position is about 0.13, giving a skew
    // of about 0.34.
    juce::NormalisableRange<float> centred (float start, float end, float centre)
    {
        juce::NormalisableRange<float> range (start, end);
        range.setSkewForCentre (centre);
        return range;
    }

    const std::map<juce::String, juce::NormalisableRange<float>>& rangeTable()
    {
        using namespace QBIds::Composite;

        static const std::map<juce::String, juce::NormalisableRange<float>> table = []
        {
            // Linear, so the midpoint 0.5 maps to 500.05 ms.
            const juce::NormalisableRange<float> milliseconds (0.1f, 1000.0f);
            const juce::NormalisableRange<float> eqGain ((float) QBIds::eqGainRange.getStart(), (float) QBIds::eqGainRange.getEnd());
            const auto centredRate = centred (0.1f, 99.0f, 25.0f);

            // No range sets a step, so the stepped parameters also yield fractions: a delay rate
            // at 0.5 gives 10.5, which `QBDelay::divisionFromRate` rounds to 10. Keys must be
            // unique, since the map silently drops a repeated one.
            return std::map<juce::String, juce::NormalisableRange<float>> {
                { delayTimeLeft,     milliseconds },
                { delayRateLeft,     { 0.0f, 21.0f } },
                { delayTimeRight,    milliseconds },
                { delayRateRight,    { 0.0f, 21.0f } },
                { filterFrequency,   centred (50.0f, 15001.0f, 2000.0f) },
                { filterResonance,   { 1.0f, 15.0f } },
                { filterType,        { 0.0f, 2.0f } },
                { chorusRate,        centredRate },
                { phaserRate,        centredRate },
                { phaserFrequency,   centred (1.0f, 99.0f, 25.0f) },
                { phaserFeedback,    { -1.0f, 1.0f } },
                { lofiBit,           { 1.0f, 33.0f } },
                { lofiRate,          { 1.0f, 4.0f } },
                { limiterRelease,    milliseconds },
                { compressorRatio,   { 1.0f, 20.0f } },
                { compressorAttack,  milliseconds },
                { compressorRelease, milliseconds },
                { noiseTune,         { -24.0f, 24.0f } },
                { eqHighGain,        eqGain },
                { eqMidGain,         eqGain },
                { eqLowGain,         eqGain },
                { eqFrequency1,      { 6000.0f, 20000.0f } },
                { eqFrequency2,      { 600.0f, 6000.0f } },
                { eqFrequency3,      { 20.0f, 600.0f } },
            };
        }();

        return table;
    }
}

juce::NormalisableRange<float> getEffectParameterRange (const juce::String& compositeId)
{
    const auto& table = rangeTable();
    const auto found = table.find (compositeId);
    // A mistyped or forgotten id ends up in the fallback without any error, so a new parameter
    // with another range needs its own entry. The range is returned by value, leaving the shared
    // table untouched.
    return found != table.end() ? found->second : juce::NormalisableRange<float> (0.0f, 1.0f);
}
