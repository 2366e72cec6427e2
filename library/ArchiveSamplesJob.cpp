/*
 * Converts a pack's sample folder between loose files and an archive, then rewrites the paths that
 * refer to the samples. A process-wide set of folder paths admits one job per folder: create()
 * enters the path, and the claim carried by the job takes it out again. The paths are rewritten
 * only after the file step succeeds, because they must match the form the samples then have.
 */
#include "library/ArchiveSamplesJob.h"

#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"

#include <mutex>
#include <set>

const juce::String ArchiveSamplesJob::jobName { "archive-samples-job" };

//==============================================================================
/** A pack folder reserved for one job in the whole process: two instances share the library. */
class ArchiveSamplesJob::FolderClaim
{
public:
    static std::unique_ptr<FolderClaim> tryClaim (const juce::File& folder)
    {
        const std::lock_guard<std::mutex> guard (mutex());

        // insert() tells whether the path was new, so the test and the reservation are one step
        // under the mutex and two threads cannot both get the folder.
        if (! claimedFolders().insert (folder.getFullPathName()).second)
            return {};

        return std::unique_ptr<FolderClaim> (new FolderClaim (folder.getFullPathName()));
    }

    ~FolderClaim()
    {
        const std::lock_guard<std::mutex> guard (mutex());
        claimedFolders().erase (path);
    }

private:
    explicit FolderClaim (juce::String claimedPath) : path (std::move (claimedPath)) {}

    static std::mutex& mutex()
    {
        static std::mutex instance;
        return instance;
    }

    static std::set<juce::String>& claimedFolders()
    {
        static std::set<juce::String> instance;
        return instance;
    }

    const juce::String path;
};

//==============================================================================
std::unique_ptr<ArchiveSamplesJob> ArchiveSamplesJob::create (QBLibraryManager& library, const QBLibraryPack& pack, bool archive)
{
    const QBSampleArchive samples (library.getSampleLibraryFolder(), pack.sampleFolder);

    // Without this check, all packs that yield no folder would compete for a claim on the same
    // empty path.
    if (samples.getFolder() == juce::File())
        return {};

    auto claim = FolderClaim::tryClaim (samples.getFolder());

    if (claim == nullptr)
        return {};

    return std::unique_ptr<ArchiveSamplesJob> (new ArchiveSamplesJob (library, pack, archive, std::move (claim)));
}

ArchiveSamplesJob::ArchiveSamplesJob (QBLibraryManager& library, const QBLibraryPack& pack, bool archiveSamples, std::unique_ptr<FolderClaim> folderClaim)
    : QBLibraryJob (jobName, library),
      samples (library.getSampleLibraryFolder(), pack.sampleFolder),
      archive (archiveSamples),
      claim (std::move (folderClaim))
{
    for (const auto& reference : pack.presets)
        presetFiles.push_back (library.getPresetFile (reference));
}

ArchiveSamplesJob::~ArchiveSamplesJob() = default;

bool ArchiveSamplesJob::archiveFiles() const
{
    // Progress goes into the value the popup was opened with, and the callback lets the work
    // notice that the job was cancelled.
    return samples.archiveFiles (getOwner().archiveProgress, [this] { return shouldExit(); });
}

bool ArchiveSamplesJob::extractFiles() const
{
    return samples.extractFiles (getOwner().archiveProgress, [this] { return shouldExit(); });
}

void ArchiveSamplesJob::run()
{
    auto& library = getOwner();
    library.showProgressPopup (QBPopupType::processingProgress, library.archiveProgress);

    // The popup closes on every way out, an exception included.
    // The folder is free again as soon as the work is done, before the pool deletes the job.
    struct Finisher
    {
        QBLibraryManager& library;
        // A reference to the job's own pointer, so the guard can free the folder while the job
        // object still exists.
        std::unique_ptr<FolderClaim>& claim;

        ~Finisher()
        {
            library.closeProgressPopup (QBPopupType::processingProgress, 0);
            // Leaves the pointer null, so the job's destructor erases nothing later, when another
            // job may already have claimed the same path.
            claim.reset();
        }
    } finisher { library, claim };

    if (! (archive ? archiveFiles() : extractFiles()))
        return;

    auto& groups = library.getGroupManager();
    // The job knows only the preset files beforehand; the callback turns a group reference into
    // its file when the rewriting needs it.
    samples.rewriteSamplePaths (archive, presetFiles,
                                [&groups] (const juce::String& reference) { return groups.getGroupFile (reference); },
                                library.archiveProgress);
}
