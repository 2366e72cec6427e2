#pragma once

#include <juce_core/juce_core.h>

#include <set>

/**
    Names that arrive inside archives (packs, group archives) and become file or folder names on
    this machine. Outside text must never lead out of the folder it is meant for, so a name is
    cut to its last component and refused when what remains could name anything but one plain
    entry of that folder. Pure functions, any thread.
*/
namespace QBArchiveNames
{
    /** The text after the last "/" or "\\" (the whole text when it has neither). */
    juce::String lastComponent (const juce::String& name);

    /** True for a name that can only be a plain child of a folder: not empty, not "." or "..",
        and without "/", "\\", ":" or control characters. */
    bool isPlainFileName (const juce::String& name);

    /** The last component of the name when that is a plain file name, otherwise "". */
    juce::String toPlainFileName (const juce::String& name);

    /** The name itself when `used` does not hold it yet, else the first of name(1).ext,
        name(2).ext, ...  that it does not hold; the result is added to `used`. */
    juce::String makeUnique (const juce::String& name, std::set<juce::String>& used);
}
