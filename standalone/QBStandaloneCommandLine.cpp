/*
 * Strips optional quotes from the line, checks for the pack ending and resolves what remains to a
 * file.
 */
#include "standalone/QBStandaloneCommandLine.h"

#include "core/QBIdentifiers.h"

namespace
{
    bool isQuote (juce::juce_wchar c) noexcept
    {
        return c == '"' || c == '\'';
    }
}

juce::String QBStandaloneCommandLine::unquote (const juce::String& commandLine)
{
    if (! isQuote (commandLine[0]))
        return commandLine;

    auto text = commandLine.substring (1);

    // The two quotes need not match; a line of one lone quote ends up as empty text.
    if (isQuote (text.getLastCharacter()))
        text = text.dropLastCharacters (1);

    return text;
}

std::optional<juce::File> QBStandaloneCommandLine::findPackArchive (const juce::String& commandLine)
{
    const auto path = unquote (commandLine);

    if (! path.endsWith (QBIds::packExtension))
        return std::nullopt;

    // An absolute path replaces the working folder.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
