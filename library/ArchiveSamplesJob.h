#pragma once

#include "library/QBLibraryJob.h"
#include "library/QBSampleArchive.h"

#include <memory>
#include <vector>

struct QBLibraryPack;

/**
    Compacts a pack's samples into "samples.qvsample" or expands them again, then rewrites the
    sample paths of the pack's presets and of the groups they play, behind the progress popup
    "Processing...". It shows no other message, whatever the outcome.

    The job holds what it needs of the pack as it was when it was made (the sample folder and
    the preset files), so the pack list may change while it runs. It holds a claim on the
    folder for as long as it exists, queued or running: a second job for the same folder, of
    this instance or another one in the process, is not made. Made on the message thread, run
    on a pool thread; the library manager cancels and waits for it when it goes.
*/
class ArchiveSamplesJob : public QBLibraryJob
{
public:
    static const juce::String jobName;      // "archive-samples-job"

    /** A job that moves the pack into the archived (`archive` true) or plain form; null when a
        job for the pack's folder is queued or running. Message thread. */
    static std::unique_ptr<ArchiveSamplesJob> create (QBLibraryManager& library, const QBLibraryPack& pack, bool archive);

    ~ArchiveSamplesJob() override;

    bool archiveFiles() const;
    bool extractFiles() const;
    juce::String toArchivedPath (const juce::String& path) const    { return samples.toArchivedPath (path); }
    juce::String toExpandedPath (const juce::String& path) const    { return samples.toExpandedPath (path); }

private:
    class FolderClaim;

    ArchiveSamplesJob (QBLibraryManager& library, const QBLibraryPack& pack, bool archive, std::unique_ptr<FolderClaim> claim);

    void run() override;

    QBSampleArchive samples;
    std::vector<juce::File> presetFiles;
    const bool archive;
    std::unique_ptr<FolderClaim> claim;
};
