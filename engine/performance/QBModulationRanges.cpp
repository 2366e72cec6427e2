/*
 * Builds one table of parameter ranges and answers lookups by name. The constructor feeds `add`
 * the master entries, then the layers, then each effect slot, and an entry's position in that
 * order is the index that the lookups return. Names, bytes and ranges sit in parallel vectors,
 * while a hash map of views into the stored bytes leads from a name to its index. The order of the
 * `add` calls therefore decides the indexes, and the reserved capacity keeps the views valid.
 */
#include "engine/performance/QBModulationRanges.h"

#include "core/QBIdentifiers.h"

#include <string_view>

namespace
{
    struct EffectRange
    {
        // Held by reference, so each id must outlive the vector that `effectRanges` returns.
        const juce::String& compositeId;
        float minimum, maximum, defaultValue;
    };

    /** The 49 modulatable effect parameters. Gains in decibels are linear gains here. */
    std::vector<EffectRange> effectRanges()
    {
        using namespace QBIds::Composite;
        // The limits are linear like the defaults: -24 dB is about 0.063, +6 dB about 1.995, and
        // the default 1.0 is 0 dB.
        const auto eqLow = (float) QBIds::eqGainRange.getStart();     // -24 dB
        const auto eqHigh = (float) QBIds::eqGainRange.getEnd();      // +6 dB

        return {
            { reverbDryWet,        0.0f,   1.0f,     1.0f },
            { delayTimeLeft,       0.1f,   1000.0f,  500.0f },
            { delayRateLeft,       0.0f,   21.0f,    7.0f },
            { delayTimeRight,      0.1f,   1000.0f,  500.0f },
            { delayRateRight,      0.0f,   21.0f,    4.0f },
            { delayFeedback,       0.0f,   1.0f,     0.5f },
            { delaySpread,         0.0f,   1.0f,     0.75f },
            { delaySync,           0.0f,   1.0f,     1.0f },
            { delayDryWet,         0.0f,   1.0f,     1.0f },
            { filterFrequency,     50.0f,  15001.0f, 15001.0f },
            { filterResonance,     1.0f,   15.0f,    1.0f },
            { filterDryWet,        0.0f,   1.0f,     1.0f },
            { distortionDrive,     0.0f,   1.0f,     1.0f },
            { distortionDryWet,    0.0f,   1.0f,     1.0f },
            { chorusRate,          0.1f,   99.0f,    2.0f },
            { chorusDepth,         0.0f,   1.0f,     0.02f },
            { chorusDryWet,        0.0f,   1.0f,     1.0f },
            { phaserRate,          0.1f,   99.0f,    2.0f },
            { phaserDepth,         0.0f,   1.0f,     0.5f },
            { phaserFrequency,     1.0f,   99.0f,    25.0f },
            { phaserFeedback,      -1.0f,  1.0f,     0.5f },
            { phaserMix,           0.0f,   1.0f,     1.0f },
            { phaserDryWet,        0.0f,   1.0f,     1.0f },
            { lofiNoise,           0.0f,   1.0f,     0.0f },
            { lofiBit,             1.0f,   33.0f,    32.0f },
            { lofiRate,            1.0f,   4.0f,     3.0f },
            { lofiDryWet,          0.0f,   1.0f,     0.5f },
            { compressorThreshold, 0.1f,   1.0f,     QBIds::compressorThresholdDefault },
            { compressorRatio,     1.0f,   20.0f,    2.0f },
            { compressorAttack,    0.1f,   1000.0f,  2.0f },
            { compressorRelease,   0.1f,   1000.0f,  300.0f },
            { compressorDryWet,    0.0f,   1.0f,     1.0f },
            { limiterThreshold,    0.0f,   1.0f,     1.0f },
            { limiterRelease,      0.1f,   1000.0f,  100.0f },
            { limiterDryWet,       0.0f,   1.0f,     1.0f },
            { noiseVolume,         0.0f,   1.0f,     0.5f },
            { noiseTune,           -24.0f, 24.0f,    0.0f },
            { noiseAttack,         0.0f,   1.0f,     0.0f },
            { noiseDecay,          0.0f,   1.0f,     0.0f },
            { noiseSustain,        0.0f,   1.0f,     1.0f },
            { noiseRelease,        0.0f,   1.0f,     0.0f },
            { noiseDryWet,         0.0f,   1.0f,     1.0f },
            { eqHighGain,          eqLow,  eqHigh,   1.0f },
            { eqMidGain,           eqLow,  eqHigh,   1.0f },
            { eqLowGain,           eqLow,  eqHigh,   1.0f },
            { eqFrequency1,        6000.0f, 20000.0f, 20000.0f },
            { eqFrequency2,        600.0f, 6000.0f,  2000.0f },
            { eqFrequency3,        20.0f,  600.0f,   200.0f },
            { eqDryWet,            0.0f,   1.0f,     1.0f },
        };
    }

    // These counts must agree with the factors in `numEntries`, which sizes the reservations.
    constexpr int numChainsWithSlots = 5;   // the master's chain, then layers 1 to 4
    constexpr int numSlots = 4;
    constexpr int numLayers = 4;
}

const QBModulationRanges& QBModulationRanges::getInstance()
{
    // A function-local static is initialised once even when threads race for it; the first caller
    // pays for the build and its allocations.
    static const QBModulationRanges table;
    return table;
}

QBModulationRanges::QBModulationRanges()
{
    names.reserve (numEntries);
    // This reservation is needed for correctness, not just speed: a short `std::string` keeps its
    // characters inside the object, so a reallocation would leave the map's views dangling.
    utf8Names.reserve (numEntries);
    ranges.reserve (numEntries);
    indexByName.reserve (numEntries);

    add (QBIds::volumeMaster, 0.0f, 1.0f, 1.0f);
    add (QBIds::panMaster, -1.0f, 1.0f, 0.0f);

    // Each layer fills five consecutive entries after the two master ones: layer 3 takes 2 + 2 * 5
    // = 12 to 16.
    for (int layer = 1; layer <= numLayers; ++layer)
    {
        add (QBIds::layerControlName (QBIds::volumeLayer, layer), 0.0f, 1.0f, 1.0f);
        add (QBIds::layerControlName (QBIds::panLayer, layer), -1.0f, 1.0f, 0.0f);
        add (QBIds::layerControlName (QBIds::octaveLayer, layer), -2400.0f, 2400.0f, 0.0f);
        add (QBIds::layerControlName (QBIds::transposeLayer, layer), -1200.0f, 1200.0f, 0.0f);
        add (QBIds::layerControlName (QBIds::fineLayer, layer), -100.0f, 100.0f, 0.0f);
    }

    const auto effects = effectRanges();

    // Effects start at entry 22, with 4 * 49 = 196 entries per chain. Chain 2, slot 3, first
    // effect is 22 + 2 * 196 + 2 * 49 = 512. Chain 0 takes the master's names; chains 1 to 4 serve
    // directly as layer numbers.
    for (int chain = 0; chain < numChainsWithSlots; ++chain)
        for (int slot = 1; slot <= numSlots; ++slot)
            for (const auto& effect : effects)
                add (chain == 0 ? QBIds::masterEffectParameterName (effect.compositeId, slot)
                                : QBIds::layerEffectParameterName (effect.compositeId, chain, slot),
                     effect.minimum, effect.maximum, effect.defaultValue);

    // `add` skips a repeated name, so two ids that produce the same text would show up here as a
    // short count in debug builds.
    jassert ((int) names.size() == numEntries);
}

namespace
{
    /** The text's own UTF-8 bytes, without decoding them (which the framework's byte count does). */
    std::string_view bytesOf (const juce::String& text) noexcept
    {
        // The view ends at the terminating null and borrows the string's buffer, so it's valid
        // only while `text` lives unchanged.
        return text.toRawUTF8();
    }
}

void QBModulationRanges::add (const juce::String& name, float minimum, float maximum, float defaultValue)
{
    // A name stored twice keeps its first entry.
    if (indexOf (name) != notFound)
        return;

    jassert (utf8Names.size() < utf8Names.capacity());   // the views below must never move
    names.push_back (name);
    utf8Names.emplace_back (name.toStdString());
    // `ranges` hasn't grown yet, so its size is the index this entry is about to take, 0 for the
    // first. The key views the stored copy, since `name` may be a temporary.
    indexByName.emplace (utf8Names.back(), (int) ranges.size());
    ranges.push_back ({ { minimum, maximum }, defaultValue });
}

int QBModulationRanges::indexOf (const juce::String& name) const noexcept
{
    // Looking up through a view avoids building a `std::string`; the bytes must match exactly,
    // case included.
    const auto found = indexByName.find (bytesOf (name));
    return found != indexByName.end() ? found->second : notFound;
}

ModulationRange QBModulationRanges::find (const juce::String& name) const noexcept
{
    // An unknown name gives a plain zero range, so a caller that must tell it from a real entry
    // needs `indexOf`.
    const auto index = indexOf (name);
    return index != notFound ? ranges[(size_t) index] : ModulationRange {};
}

std::vector<int> QBModulationRanges::findNamesContainedIn (const juce::String& text) const
{
    const auto haystack = bytesOf (text);
    std::vector<int> found;

    // Unlike `indexOf`, this walks the whole table and allocates its result. One text can match
    // several entries, for instance when one name is contained in another.
    for (size_t i = 0; i < utf8Names.size(); ++i)
        if (utf8Names[i].size() <= haystack.size() && haystack.find (utf8Names[i]) != std::string_view::npos)
            found.push_back ((int) i);

    return found;
}
