/*
 * Keeps one table of parameter texts and one of prebuilt identifiers, both indexed by the enum's
 * number. The lookups by id index straight into them, while the reverse lookup searches the texts
 * and returns the position as an id.
 */
#include "engine/effects/QBEffectParameterIds.h"

#include "core/QBIdentifiers.h"

#include <array>

namespace
{
    // Position is the only link to the enum: `drive` is number 20, so its text must stand at index
    // 20. A swapped pair would still compile and exchange two parameters.
    struct Vocabulary
    {
        Vocabulary()
        {
            using namespace QBIds;

            // In the order of QBEffectParameterId. Copies of the vocabulary's strings share their
            // text, which `find` compares by address first.
            texts = { dryWet, Reverb::presetSelected,
                      Delay::timeLeft, Delay::syncRateLeft, Delay::rateLeft, Delay::timeRight, Delay::syncRateRight,
                      Delay::rateRight, Delay::feedback, Delay::sync, Delay::spread,
                      EQ::highGain, EQ::frequency1, EQ::midGain, EQ::frequency2, EQ::lowGain, EQ::frequency3,
                      Filter::frequency, Filter::resonance, Filter::type,
                      Distortion::drive, Chorus::depth, Chorus::rate, Phaser::mix, LoFi::noise, LoFi::bit,
                      Compressor::threshold, Compressor::ratio, Compressor::attack, Compressor::release,
                      Limiter::compensateGain,
                      Noise::volume, Noise::tune, Noise::decay, Noise::sustain };

            for (size_t i = 0; i < texts.size(); ++i)
                identifiers[i] = juce::Identifier (texts[i]);
        }

        std::array<juce::String, QBEffectParameterIds::count> texts;
        std::array<juce::Identifier, QBEffectParameterIds::count> identifiers;
    };

    const Vocabulary& vocabulary()
    {
        // A local static is built once even if threads race to the first call; the references
        // handed out stay valid until program exit.
        static const Vocabulary instance;
        return instance;
    }
}

const juce::String& QBEffectParameterIds::getText (QBEffectParameterId id)
{
    return vocabulary().texts[(size_t) id];
}

const juce::Identifier& QBEffectParameterIds::getIdentifier (QBEffectParameterId id)
{
    return vocabulary().identifiers[(size_t) id];
}

std::optional<QBEffectParameterId> QBEffectParameterIds::find (const juce::String& text) noexcept
{
    const auto& texts = vocabulary().texts;
    const auto* address = text.getCharPointer().getAddress();

    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i].getCharPointer().getAddress() == address)
            return atIndex ((int) i);

    // Reached by equal texts held in a buffer of their own, such as one built at run time. The
    // comparison is case-sensitive.
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text)
            return atIndex ((int) i);

    return std::nullopt;
}
