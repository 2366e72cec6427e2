#pragma once

#include <juce_core/juce_core.h>

/**
    Where one sample lives: a plain file, or an entry of a pack's sample archive
    ("samples.qvsample") read in place. A plain value, copied freely on any thread.

    An archived sample is the pair (archive file, entry name); it is never turned into one
    juce::File. Its text form is the archive's path, a "/" and the entry name; when text is read
    back, "\\" is accepted as the separator as well, and the text is split at the last separator
    after ".qvsample".
*/
struct QBSampleLocation
{
    static constexpr const char* archiveMarker = ".qvsample";

    /** A location from its text form (either separator). Text containing ".qvsample" with a
        separator after it names an archived sample; any other text names a plain file. */
    static QBSampleLocation fromPath (const juce::String& pathText);

    static QBSampleLocation fromFile (const juce::File& file);
    static QBSampleLocation inArchive (const juce::File& archive, const juce::String& entryName);

    bool isArchived() const noexcept                { return archived; }

    /** The text form: the file's path, or the archive's path, "/" and the entry name. */
    juce::String getPathText() const;

    /** Identity of the sample: the framework's 64-bit hash of the text form. */
    juce::int64 getFileId() const;

    /** Identity of the resource that supplies the bytes: the hash of the archive's path for an
        archived sample, the file id otherwise. */
    juce::int64 getResourceKey() const;

    juce::URL url;          // carried for the sound library; the read path never looks at it
    juce::File file;        // the sample file itself, or the archive that holds it
    juce::String entryName; // the entry inside the archive, "/" between folders; empty for a plain file

private:
    bool archived = false;
};

/** The location whose path identifies the resource: the archive for an archived sample, the
    sample itself otherwise. */
QBSampleLocation getResourceLocation (const QBSampleLocation& location);
