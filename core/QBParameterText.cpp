/*
 * Turns text typed for a parameter into its value, and converts between a choice's index and its
 * normalised position. The pan and switch readers deal with their own letters and words first and
 * leave the rest to readNumber, so the same number rules hold for them.
 */
#include "core/QBParameterText.h"

#include <cmath>

namespace QBParameterText
{
std::optional<double> readNumber (const juce::String& text)
{
    auto t = text.trim();

    if (t.endsWithChar ('%'))
        t = t.dropLastCharacters (1).trimEnd();

    if (t.startsWithChar ('+'))
        t = t.substring (1);

    // The sign is set aside so that the check below sees only digits and points; a lone "-" leaves
    // an empty body and is refused.
    const auto body = t.startsWithChar ('-') ? t.substring (1) : t;

    // The framework's conversion reads any prefix it likes; only a whole number is accepted here.
    if (body.isEmpty() || ! body.containsOnly ("0123456789.") || body.indexOfChar ('.') != body.lastIndexOfChar ('.')
        || body == ".")
        return std::nullopt;

    const auto value = t.getDoubleValue();
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

std::optional<float> readPan (const juce::String& text)
{
    const auto t = text.trim().toUpperCase();

    if (t == "C")
        return 0.0f;

    const auto side = t.startsWithChar ('L') ? -1.0 : 1.0;
    const auto steps = (t.startsWithChar ('L') || t.startsWithChar ('R')) ? readNumber (t.substring (1)) : readNumber (t);
    const auto signedSteps = (t.startsWithChar ('L') || t.startsWithChar ('R')) ? side : 1.0;

    if (! steps.has_value())
        return std::nullopt;

    // "L25" gives -1 * 25 / 50 = -0.5, and "R80" gives 1.6, which is held at 1.
    return juce::jlimit (-1.0f, 1.0f, (float) (signedSteps * *steps / 50.0));
}

std::optional<bool> readSwitch (const juce::String& text)
{
    const auto t = text.trim();

    if (t.equalsIgnoreCase ("On"))
        return true;

    if (t.equalsIgnoreCase ("Off"))
        return false;

    if (const auto number = readNumber (t))
        return *number > 0.5;

    return std::nullopt;
}

std::optional<int> readChoice (const juce::String& text, const juce::StringArray& choices)
{
    const auto t = text.removeCharacters (" ");

    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].removeCharacters (" ").equalsIgnoreCase (t))
            return i;

    return std::nullopt;
}

float choiceCentre (int index, float stepWidth) noexcept
{
    return ((float) index + 0.5f) * stepWidth;
}

int choiceIndex (float value, float stepWidth, int numChoices) noexcept
{
    if (! (value > 0.0f))   // also NaN
        return 0;

    // With four choices of width 0.25, the centre of index 2 is 0.625 and truncates back to 2,
    // while 1.0 gives 4 and is held at 3.
    return (int) juce::jmin (std::trunc (value / stepWidth), (float) (numChoices - 1));
}
}
