#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    Opens the editor's file and folder choosers, one at a time per owner, and hands the chosen
    location back. Every chooser of the editor opens through one replaceable launcher, so that
    tests answer them without a dialog; the system's launcher uses the desktop's own dialog
    (zenity or kdialog on Linux, when one is installed) and otherwise the framework's.

    The owner keeps one QBFileChooser as long as a dialog may be open: the framework's chooser
    lives here until the next launch or until this goes, which closes an open dialog without a
    result. Message thread only; the result arrives on the message thread.
*/
class QBFileChooser
{
public:
    /** What a chooser shows and lets the user pick. */
    struct Request
    {
        juce::String title;
        juce::File initialFileOrDirectory;      // empty: the dialog's own starting place
        juce::String filePatterns;              // empty: every file
        int flags = 0;                          // juce::FileBrowserComponent::FileChooserFlags
        juce::Component* parent = nullptr;      // the dialog stays over it, when given
    };

    /** The chosen location; an empty URL when the user cancelled. */
    using ResultCallback = std::function<void (const juce::URL&)>;

    /** Opens a chooser for the request and later calls the callback once, or never when the
        chooser is closed without an answer. */
    using Launcher = std::function<void (const Request&, ResultCallback)>;

    /** The chosen locations of a chooser that takes several; empty when the user cancelled. */
    using ResultsCallback = std::function<void (const juce::Array<juce::URL>&)>;
    using ResultsLauncher = std::function<void (const Request&, ResultsCallback)>;

    QBFileChooser();
    ~QBFileChooser();

    /** Opens a chooser for the request, replacing (and closing) the one this opened before. */
    void launch (const Request& request, ResultCallback onResult);

    /** The same for a chooser that may answer with several locations (multiple selection). */
    void launchForResults (const Request& request, ResultsCallback onResults);

    /** Makes every chooser of the process open through `launcher` while it lives. For tests. */
    class ScopedLauncher
    {
    public:
        explicit ScopedLauncher (Launcher launcher);
        ~ScopedLauncher();

        ScopedLauncher (const ScopedLauncher&) = delete;
        ScopedLauncher& operator= (const ScopedLauncher&) = delete;

    private:
        Launcher previous;
    };

    /** Makes every chooser of several locations open through `launcher` while it lives. For
        tests. */
    class ScopedResultsLauncher
    {
    public:
        explicit ScopedResultsLauncher (ResultsLauncher launcher);
        ~ScopedResultsLauncher();

        ScopedResultsLauncher (const ScopedResultsLauncher&) = delete;
        ScopedResultsLauncher& operator= (const ScopedResultsLauncher&) = delete;

    private:
        ResultsLauncher previous;
    };

    /** The folder a chooser should start in, or nothing (the dialog's own starting place) when
        it does not exist. */
    static juce::File existingFolderOrNone (const juce::File& folder);

private:
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE (QBFileChooser)
};
