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

juce::String toStoredInFolder (const juce::File& file, const juce::File& folder)
{
    if (folder != juce::File() && file.isAChildOf (folder))
        return toStored (file.getRelativePathFrom (folder));

    return file.getFullPathName();
}

std::optional<juce::File> toFileInFolder (const juce::String& storedPath, const juce::File& folder)
{
    const auto path = toStored (storedPath);

    if (path.isEmpty())
        return std::nullopt;

    if (juce::File::isAbsolutePath (path))
        return juce::File (path);

    if (folder == juce::File())
        return std::nullopt;

    const auto file = folder.getChildFile (path);

    if (! file.isAChildOf (folder))
        return std::nullopt;

    return file;
}

} // namespace QBStoredPath
