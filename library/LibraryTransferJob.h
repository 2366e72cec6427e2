#pragma once

#include "library/QBLibraryJob.h"

#include <memory>

/**
    Moves the sample library to a new folder: after the user confirms, copies every sample file
    (the formats the sampler reads, Windows Media files and sample archives) to the same place
    below the new folder, behind a progress popup with a button to stop. When every copy has
    landed the library manager switches to the new folder and saves the library file, and only
    once that is on disk are the old copies deleted; the old folders stay. A copy that fails, or
    a stop, deletes the copies made so far and keeps the old folder; a failure names the file
    that could not be copied. Other files and the folder tree stay where they are. A stop ends
    only its own move: another move, or the clean-up after an earlier one, goes on.

    Made on the message thread, run on a pool thread; only the message thread changes the
    library's location. The library manager cancels and waits for it when it goes.
*/
class LibraryTransferJob : public QBLibraryJob
{
public:
    static const juce::String jobName;      // "LibraryTransferJob"

    /** Asks whether to move the library to `newFolder`, and moves it when the answer is yes.
        Nothing happens for an empty path, the current folder, or a folder that does not
        exist. Message thread. */
    static void askToMove (QBLibraryManager& library, const juce::File& newFolder);

    /** The copies made and the sources they replace, shared with the progress popup's handler. */
    struct Transfer;

    LibraryTransferJob (QBLibraryManager& library, std::shared_ptr<Transfer> transfer);

    /** The files that move: every file below the folder, at any depth, whose name matches the
        sampler's readable formats, ".wma", ".asf", ".wmv" or ".qvsample", in any letter case. */
    static juce::Array<juce::File> findFilesToMove (QBLibraryManager& library, const juce::File& folder);

    /** Picks the job that runs this transfer, and no other. */
    class Selector : public juce::ThreadPool::JobSelector
    {
    public:
        explicit Selector (const Transfer& transfer) : transfer (transfer) {}
        bool isJobSuitable (juce::ThreadPoolJob* job) override;

    private:
        const Transfer& transfer;
    };

private:
    static void startMoving (QBLibraryManager& library, const juce::File& newFolder);
    static void finish (QBLibraryManager& library, const std::shared_ptr<Transfer>& transfer, int result);

    void run() override;
    bool copyAll();

    std::shared_ptr<Transfer> transfer;
};
