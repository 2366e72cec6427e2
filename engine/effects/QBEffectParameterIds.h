#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Every attribute of a slot element "S" that holds an effect parameter's value, numbered so
    that fixed storage can keep one entry per attribute. Effects that share a parameter id
    ("DRY_WET", "RATE", ...) share its entry, as they share the attribute. */
enum class QBEffectParameterId : juce::uint8
{
    dryWet, presetSelected,
    timeLeft, syncRateLeft, rateLeft, timeRight, syncRateRight, rateRight, feedback, sync, spread,
    highGain, frequency1, midGain, frequency2, lowGain, frequency3,
    frequency, resonance, type,
    drive, depth, rate, mix, noise, bit,
    threshold, ratio, attack, release, compensateGain,
    volume, tune, decay, sustain
};

/**
    The texts of the effect parameter ids and their lookup. The texts are the identifier
    vocabulary's own (`QBIds`); the `juce::Identifier`s are made once, on the first call from any
    function here, so that the audio thread never builds one from text (which would lock the
    framework's global string pool). `QBAudioProcessorGraph` makes the first call when it is
    built, on the thread that builds the instrument.
*/
class QBEffectParameterIds
{
public:
    static constexpr int count = 35;

    /** The attribute's text, such as "DRY_WET". */
    static const juce::String& getText (QBEffectParameterId id);

    /** The attribute's name as a prebuilt `juce::Identifier`. */
    static const juce::Identifier& getIdentifier (QBEffectParameterId id);

    /** The id an attribute text names, if any. Allocation-free; a text that shares its buffer with
        the vocabulary's own (a copy of a `QBIds` constant) is found without comparing texts. */
    static std::optional<QBEffectParameterId> find (const juce::String& text) noexcept;

    static constexpr int indexOf (QBEffectParameterId id) noexcept      { return (int) id; }
    static constexpr QBEffectParameterId atIndex (int index) noexcept   { return (QBEffectParameterId) index; }
};
