#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

/**
    The samples of one pack folder ("Imported Samples" / the pack's sample folder) in either of
    their two forms: plain files, or one archive "samples.qvsample" in the folder that holds
    them all as stored entries named by their bare file names. Moves a folder from one form to
    the other and rewrites the stored sample paths of presets and groups to match.

    Only a flat folder is compacted: an archived path names the archive in the sample's own
    folder by the sample's bare name, so a file in a sub-folder, or two names the archive
    reader could not tell apart (it ignores letter case), would leave paths that find nothing.

    A plain value made on the message thread from the pack as it was then; the work runs on the
    thread that calls it (a pool thread) and reads nothing of the library manager. The caller
    keeps two runs from working on one folder at the same time.
*/
class QBSampleArchive
{
public:
    /** Says whether the work should stop early (an instance that is closing). */
    using StopCheck = std::function<bool()>;

    /** No folder at all (so nothing is ever archived) when the pack names none, or one that
        would lie outside "Imported Samples". */
    QBSampleArchive (const juce::File& sampleLibraryFolder, const juce::String& packSampleFolder);

    const juce::File& getFolder() const noexcept        { return folder; }
    juce::File getArchiveFile() const;

    /** The folder directly holds "samples.qvsample". */
    bool isArchived() const;

    /** Writes every sample of the folder into "samples.qvsample" (progress 0 to 0.9), then
        deletes the files. False, with the files and the folder untouched, when there is nothing
        to archive, the folder is not flat, a file cannot be read or the archive not written. */
    bool archiveFiles (std::atomic<double>& progress, const StopCheck& shouldStop) const;

    /** Extracts every entry of "samples.qvsample" into the folder (progress 0 to 0.9), then
        deletes the archive. On failure the files this run made are deleted again and the
        archive stays. */
    bool extractFiles (std::atomic<double>& progress, const StopCheck& shouldStop) const;

    /** A stored path of a sample in this folder, as the path of its entry in the archive;
        any other path as it is. */
    juce::String toArchivedPath (const juce::String& path) const;

    /** A stored path of an entry of this folder's archive, as the path of the plain file;
        any other path as it is. */
    juce::String toExpandedPath (const juce::String& path) const;

    /** Rewrites the "f" attributes of the presets' own sounds, and of the groups their other
        layers play (each group once), into the archived (true) or expanded form, adding
        0.1 / number of presets to the progress per preset. A file that holds no preset or
        group, or no "Layers", is left as it is; a file is written only when a path in it
        changed, and replaced only by a complete new version. */
    void rewriteSamplePaths (bool archived,
                             const std::vector<juce::File>& presetFiles,
                             const std::function<juce::File (const juce::String& groupReference)>& groupFileOf,
                             std::atomic<double>& progress) const;

private:
    /** Sets every attribute whose name begins with "f" to its converted value; true when one
        changed. */
    static bool convertSamplePaths (juce::XmlElement& sound, const std::function<juce::String (const juce::String&)>& convert);

    juce::File libraryFolder;
    juce::File folder;
};
