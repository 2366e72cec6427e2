#include "library/LibraryTransferJob.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "editor/framework/QBPopupController.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundsManager.h"
#include "library/QBLibraryManager.h"

const juce::String LibraryTransferJob::jobName { "LibraryTransferJob" };

namespace
{
    // Formats the framework reads on Windows only, so that a library from there moves whole.
    const juce::String extraWildcard { ";*.wma;*.asf;*.wmv;*.qvsample" };

    void deleteAll (const juce::Array<juce::File>& files)
    {
        for (const auto& file : files)
            if (file.existsAsFile())
                file.deleteFile();
    }
}

struct LibraryTransferJob::Transfer
{
    juce::File oldFolder, newFolder;
    juce::Array<juce::File> sources;    // moved: deleted once the new location is saved
    juce::File uncopied;                // the file whose copy failed, set before `failed`
    std::atomic<bool> failed { false };
};

bool LibraryTransferJob::Selector::isJobSuitable (juce::ThreadPoolJob* job)
{
    const auto* transferJob = dynamic_cast<LibraryTransferJob*> (job);
    return transferJob != nullptr && transferJob->transfer.get() == &transfer;
}

//==============================================================================
void LibraryTransferJob::askToMove (QBLibraryManager& library, const juce::File& newFolder)
{
    const auto& oldFolder = library.getSampleLibraryFolder();

    // On a case-sensitive file system another spelling is another folder.
    if (newFolder == juce::File() || newFolder.getFullPathName() == oldFolder.getFullPathName() || ! newFolder.exists())
        return;

    const auto text = "Old sample library location:\r\n" + oldFolder.getFullPathName()
                    + "\r\n\r\nNew sample library location:\r\n" + newFolder.getFullPathName();

    library.getManager().getPopupController().addPopupMessage (QBPopupType::confirmLibraryTransfer, text,
        [&library, newFolder, alive = library.getAliveToken()] (int result)
        {
            if (! alive.expired() && result != QBPopupController::resultNo)
                startMoving (library, newFolder);
        });
}

void LibraryTransferJob::startMoving (QBLibraryManager& library, const juce::File& newFolder)
{
    auto& popups = library.getManager().getPopupController();
    const auto importedSamples = newFolder.getChildFile (QBIds::importedSamplesFolderName);

    if (! importedSamples.isDirectory() && importedSamples.createDirectory().failed())
    {
        popups.addPopupMessage (QBPopupType::libraryFolderInvalid);
        return;
    }

    auto transfer = std::make_shared<Transfer>();
    transfer->oldFolder = library.getSampleLibraryFolder();
    transfer->newFolder = newFolder;

    library.transferProgress = 0.0;
    library.addJob (std::make_unique<LibraryTransferJob> (library, transfer));

    popups.addPopupMessage (QBPopupType::libraryTransferProgress, {},
        [&library, transfer, alive = library.getAliveToken()] (int result)
        {
            if (! alive.expired())
                finish (library, transfer, result);
        },
        &library.transferProgress);
}

void LibraryTransferJob::finish (QBLibraryManager& library, const std::shared_ptr<Transfer>& transfer, int result)
{
    if (result != QBPopupController::resultYes || transfer->failed)
    {
        // A stop: the job deletes its copies on its way out; the location stays. Only this
        // move's job goes: a queued clean-up of an earlier move must still delete its old files.
        Selector thisMove (*transfer);
        library.removeJobs (thisMove);
        return;
    }

    // The old copies go only once the library file names the new location.
    if (library.commitLibraryPath (transfer->newFolder))
    {
        const auto sources = transfer->sources;
        library.addJob (jobName, [sources] (QBLibraryJob&) { deleteAll (sources); });
    }
}

//==============================================================================
LibraryTransferJob::LibraryTransferJob (QBLibraryManager& library, std::shared_ptr<Transfer> transferToRun)
    : QBLibraryJob (jobName, library),
      transfer (std::move (transferToRun))
{
}

juce::Array<juce::File> LibraryTransferJob::findFilesToMove (QBLibraryManager& library, const juce::File& folder)
{
    const auto wildcard = library.getManager().getLayer (0).getSamplerEngine().getSounds().getSampleFileWildcard() + extraWildcard;
    const auto patterns = juce::StringArray::fromTokens (wildcard, ";", {});
    juce::Array<juce::File> found;

    // Matched here without regard to case: the framework's own matching follows the file
    // system's, and "KICK.WAV" is a sample on every system.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
    {
        const auto name = file.getFileName();

        for (const auto& pattern : patterns)
        {
            if (name.matchesWildcard (pattern.trim(), true))
            {
                found.add (file);
                break;
            }
        }
    }

    return found;
}

void LibraryTransferJob::run()
{
    auto& library = getOwner();
    library.transferProgress = 0.0;

    if (! copyAll())
    {
        // Stopped by the popup's handler or the instance closing: the handler is the caller,
        // or nobody is left to tell.
        if (! transfer->failed)
            return;

        auto& popups = library.getManager().getPopupController();
        popups.removePopupMessage (QBPopupType::libraryTransferProgress, QBPopupController::resultCancel);
        popups.addPopupMessage (QBPopupType::libraryTransferFailed, transfer->uncopied.getFullPathName());
        return;
    }

    library.transferProgress = 1.0;
    library.getManager().getPopupController().removePopupMessage (QBPopupType::libraryTransferProgress, QBPopupController::resultYes);
}

bool LibraryTransferJob::copyAll()
{
    const auto files = findFilesToMove (getOwner(), transfer->oldFolder);
    const auto step = 1.0 / juce::jmax (1, files.size());
    juce::Array<juce::File> copies, sources;

    for (const auto& file : files)
    {
        const auto target = transfer->newFolder.getChildFile (file.getRelativePathFrom (transfer->oldFolder));

        // A target that exists already belongs to someone: it is never replaced, and a copy
        // that fails stops the move rather than leaving a library with holes.
        const auto copied = ! shouldExit() && target != file && ! target.exists()
                          && target.getParentDirectory().createDirectory().wasOk() && file.copyFileTo (target);

        if (! copied)
        {
            transfer->uncopied = file;
            transfer->failed = ! shouldExit();
            deleteAll (copies);
            return false;
        }

        copies.add (target);
        sources.add (file);
        getOwner().transferProgress = getOwner().transferProgress.load() + step;
    }

    transfer->sources = sources;
    return true;
}
