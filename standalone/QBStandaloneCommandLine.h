#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    Reads the command line the program was started with. The whole line is one path (the system
    hands a file opened with the program as the only argument), so it is not split into words:
    a pack path followed by anything else names no pack. Pure functions, any thread.
*/
struct QBStandaloneCommandLine
{
    /** The line without one pair of surrounding quotes: a leading double or single quote is
        removed, and a trailing quote too when there is one. */
    static juce::String unquote (const juce::String& commandLine);

    /** The pack archive the line names: a path ending in ".qvpack", compared case-sensitively.
        A relative path is taken from the current working folder. */
    static std::optional<juce::File> findPackArchive (const juce::String& commandLine);
};
