#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    Reads back the texts that the host parameters show (`getText`), so that a value typed into a
    host's parameter field lands where the user meant. Each reader answers nothing for text it
    cannot read; the parameter then keeps its current value. Pure functions, any thread.
*/
namespace QBParameterText
{
    /** A decimal number, optionally signed, optionally followed by "%", with blanks around it:
        "75", "-24", "+3", "12.5", "20 %". */
    std::optional<double> readNumber (const juce::String& text);

    /** A pan as shown: "C", "L25", "R50" (case-insensitive, 0 to 50 steps of 1/50), or a plain
        signed number of steps. Answers the pan, -1 to 1. */
    std::optional<float> readPan (const juce::String& text);

    /** "On" or "Off" (case-insensitive), or a number (above 0.5 is on). */
    std::optional<bool> readSwitch (const juce::String& text);

    /** The position of `text` among `choices` (case-insensitive, blanks ignored). */
    std::optional<int> readChoice (const juce::String& text, const juce::StringArray& choices);

    /** The normalised centre of choice `index` of `numChoices`: what a choice parameter reports,
        so that mapping it back by truncation always gives the same index. */
    float choiceCentre (int index, float stepWidth) noexcept;

    /** The choice that a normalised value selects: trunc (value / stepWidth), held within
        0 to numChoices - 1. */
    int choiceIndex (float value, float stepWidth, int numChoices) noexcept;
}
