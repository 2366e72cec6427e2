/*
 * Reduces a name from outside to one plain file name, or to empty text, by cutting first and
 * checking what is left. Numbering repeats is a separate step whose only memory is the caller's
 * set.
 */
#include "library/QBArchiveNames.h"

namespace QBArchiveNames
{

juce::String lastComponent (const juce::String& name)
{
    // Without a separator both searches give -1, so the substring starts at 0 and is the whole
    // text.
    const auto lastSeparator = juce::jmax (name.lastIndexOfChar ('/'), name.lastIndexOfChar ('\\'));
    return name.substring (lastSeparator + 1);
}

bool isPlainFileName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f)
            return false;
    }

    return true;
}

juce::String toPlainFileName (const juce::String& name)
{
    const auto last = lastComponent (name);
    return isPlainFileName (last) ? last : juce::String();
}

juce::String makeUnique (const juce::String& name, std::set<juce::String>& used)
{
    if (used.insert (name).second)
        return name;

    // The extension starts at the last "." of the last component, when there is one.
    const auto nameStart = name.length() - lastComponent (name).length();
    // A dot counts only inside the last component and not as its first character: "a.b/kick"
    // becomes "a.b/kick(1)" and ".wav" becomes ".wav(1)".
    const auto dot = name.lastIndexOfChar ('.');
    const auto stem = dot > nameStart ? name.substring (0, dot) : name;
    const auto extension = dot > nameStart ? name.substring (dot) : juce::String();

    for (int count = 1;; ++count)
    {
        const auto candidate = stem + "(" + juce::String (count) + ")" + extension;

        if (used.insert (candidate).second)
            return candidate;
    }
}

} // namespace QBArchiveNames
