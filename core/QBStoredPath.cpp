#include "core/QBStoredPath.h"

namespace QBStoredPath
{

juce::String toStored (const juce::String& path)
{
    return path.replaceCharacter ('\\', '/');
}

juce::File toFile (const juce::String& storedPath)
{
    if (storedPath.isEmpty())
        return {};

    // Stored paths come from editable files: a relative one is taken from the working folder
    // rather than tripping the framework's assertion about relative paths.
    return juce::File::getCurrentWorkingDirectory().getChildFile (toStored (storedPath));
}

} // namespace QBStoredPath
