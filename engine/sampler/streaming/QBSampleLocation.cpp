/*
 * Turns sample paths into locations and back, and derives the two ids that the pool looks them up
 * by. Text comes in through fromPath, which hands over to inArchive or fromFile; getPathText
 * builds it again from the stored parts. Both ids are hashes of path text, so they hold only while
 * that text stays the same.
 */
#include "engine/sampler/streaming/QBSampleLocation.h"

#include "core/QBStoredPath.h"

#include <cstring>

namespace
{
    bool isSeparator (juce::juce_wchar c) noexcept     { return c == '/' || c == '\\'; }
}

QBSampleLocation QBSampleLocation::fromPath (const juce::String& pathText)
{
    const auto marker = pathText.lastIndexOf (archiveMarker);

    if (marker >= 0)
    {
        // Stops at the end of the marker, so an archive path with nothing after it becomes a plain
        // file.
        for (int i = pathText.length(); --i >= marker + (int) std::strlen (archiveMarker);)
        {
            if (isSeparator (pathText[i]))
            {
                return inArchive (QBStoredPath::toFile (pathText.substring (0, i)), pathText.substring (i + 1));
            }
        }
    }

    return fromFile (QBStoredPath::toFile (pathText));
}

QBSampleLocation QBSampleLocation::fromFile (const juce::File& file)
{
    QBSampleLocation location;
    location.url = juce::URL (file);
    location.file = file;
    return location;
}

QBSampleLocation QBSampleLocation::inArchive (const juce::File& archive, const juce::String& entryName)
{
    QBSampleLocation location;
    location.url = juce::URL (archive);
    location.file = archive;
    // With one spelling for the entry, either separator gives the same file id.
    location.entryName = entryName.replaceCharacter ('\\', '/');
    location.archived = true;
    return location;
}

juce::String QBSampleLocation::getPathText() const
{
    if (archived)
        return file.getFullPathName() + "/" + entryName;

    return file.getFullPathName();
}

juce::int64 QBSampleLocation::getFileId() const
{
    return getPathText().hashCode64();
}

juce::int64 QBSampleLocation::getResourceKey() const
{
    return file.getFullPathName().hashCode64();
}

QBSampleLocation getResourceLocation (const QBSampleLocation& location)
{
    // Dropping the entry makes the result's file id equal to the resource key of `location`.
    if (location.isArchived())
        return QBSampleLocation::fromFile (location.file);

    return location;
}
