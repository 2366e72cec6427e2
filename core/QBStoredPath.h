#pragma once

#include <juce_core/juce_core.h>

#include <optional>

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

    /** The path of a file as stored beside a folder of the user's: relative to `folder`, with
        "/" between names, when the file lies inside it at any depth; otherwise the full path. */
    juce::String toStoredInFolder (const juce::File& file, const juce::File& folder);

    /** The file a stored path names (either separator): an absolute path as stored, a relative
        one inside `folder`. A relative path that leads out of the folder ("..") names none, so
        outside text cannot reach files beside the folder; neither does an empty one. */
    std::optional<juce::File> toFileInFolder (const juce::String& storedPath, const juce::File& folder);
}
