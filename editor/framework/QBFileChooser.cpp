/*
 * Opens file dialogs asynchronously and passes the chosen URL, or the list of URLs, to a callback.
 * Each launch first looks for a process-wide replacement of its own kind, which then receives the
 * request and the callback instead of a dialog. The scoped launchers install such a replacement
 * for their lifetime and put the former one back.
 */
#include "editor/framework/QBFileChooser.h"

#include <utility>

namespace
{
// Empty until a scoped launcher fills it; the reference lets that launcher swap the stored
// function in place.
QBFileChooser::Launcher& replacementLauncher()
{
    static QBFileChooser::Launcher launcher;
    return launcher;
}

QBFileChooser::ResultsLauncher& replacementResultsLauncher()
{
    static QBFileChooser::ResultsLauncher launcher;
    return launcher;
}
} // namespace

QBFileChooser::QBFileChooser() = default;
QBFileChooser::~QBFileChooser() = default;

void QBFileChooser::launch (const Request& request, ResultCallback onResult)
{
    if (const auto& replacement = replacementLauncher())
    {
        replacement (request, std::move (onResult));
        return;
    }

    // The previous dialog, if still open, closes with its chooser and answers nothing.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.initialFileOrDirectory, request.filePatterns,
                                                   true, false, request.parent);
    // The call returns at once, so the callback moves into the lambda and the chooser stays in a
    // member, as the dialog needs it alive. Cancelling still calls back, with an empty URL.
    chooser->launchAsync (request.flags, [callback = std::move (onResult)] (const juce::FileChooser& answered)
    {
        callback (answered.getURLResult());
    });
}

void QBFileChooser::launchForResults (const Request& request, ResultsCallback onResults)
{
    if (const auto& replacement = replacementResultsLauncher())
    {
        replacement (request, std::move (onResults));
        return;
    }

    // Both launches share this member, so opening either kind replaces a dialog of the other.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.initialFileOrDirectory, request.filePatterns,
                                                   true, false, request.parent);
    chooser->launchAsync (request.flags, [callback = std::move (onResults)] (const juce::FileChooser& answered)
    {
        callback (answered.getURLResults());
    });
}

juce::File QBFileChooser::existingFolderOrNone (const juce::File& folder)
{
    // A missing folder, or a path naming a plain file, becomes an empty File.
    return folder != juce::File() && folder.isDirectory() ? folder : juce::File();
}

// Scopes must end in reverse order: with B opened inside A, ending B restores A, and ending A
// restores what preceded it.
QBFileChooser::ScopedLauncher::ScopedLauncher (Launcher launcher)
    : previous (std::exchange (replacementLauncher(), std::move (launcher)))
{
}

QBFileChooser::ScopedLauncher::~ScopedLauncher()
{
    replacementLauncher() = std::move (previous);
}

// This slot is separate, so replacing the single-result launcher leaves this kind untouched.
QBFileChooser::ScopedResultsLauncher::ScopedResultsLauncher (ResultsLauncher launcher)
    : previous (std::exchange (replacementResultsLauncher(), std::move (launcher)))
{
}

QBFileChooser::ScopedResultsLauncher::~ScopedResultsLauncher()
{
    replacementResultsLauncher() = std::move (previous);
}
