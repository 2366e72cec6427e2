#pragma once

#include <juce_core/juce_core.h>

/**
    File paths kept in the program's files. They are stored with "/" as the separator so that a
    library written on one system reads on another; older files may hold "\\". Pure functions,
    any thread.
*/
namespace QBStoredPath
{
    /** The path as it is written to a file: every "\\" becomes "/". */
    juce::String toStored (const juce::String& path);

    /** The file named by a stored path written with either separator; an absolute path stays
        absolute, and an empty one gives no file. */
    juce::File toFile (const juce::String& storedPath);
}
