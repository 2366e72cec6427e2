/*
 * Returns one line of an embedded text list: the overload without arguments hands a random picker
 * to the other, which clamps the picked index.
 */
#include "editor/framework/QBRandomPhrase.h"

#include <QBResources.h>

namespace
{
const juce::StringArray& getPhrases()
{
    // Lines are separated by CR LF; the last has no line end.
    static const auto phrases = juce::StringArray::fromLines (
        juce::String::fromUTF8 (QBResources::_5000_random_phrases_txt, QBResources::_5000_random_phrases_txtSize));
    return phrases;
}
} // namespace

juce::String getRandomPhrase()
{
    return getRandomPhrase ([] (int numLines) { return juce::Random().nextInt (numLines); });
}

juce::String getRandomPhrase (const std::function<int (int numLines)>& pickLine)
{
    const auto& phrases = getPhrases();

    // Checked before picking, because nextInt needs a positive bound and jlimit an upper limit of
    // at least 0.
    if (phrases.isEmpty())
        return {};

    return phrases[juce::jlimit (0, phrases.size() - 1, pickLine (phrases.size()))];
}
