#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class QBSignalBridge;
class QBStandaloneWindow;

/**
    The standalone program's application object: opens the main window at start-up, imports a
    pack named on the command line, closes open menus and dialogs before a quit requested by
    the system, and writes the state file at shut-down.

    Owns the main window and the bridge that turns termination signals into quit requests.
    Message thread only.
*/
class QBStandaloneApp : public juce::JUCEApplication
{
public:
    static constexpr int quitRetryMilliseconds = 100;

    QBStandaloneApp();
    ~QBStandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override                      { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void suspended() override                                       {}
    void resumed() override;
    void unhandledException (const std::exception*, const juce::String&, int) override {}
    void memoryWarningReceived() override                           {}
    bool backButtonPressed() override                               { return false; }

    /** The main window between `initialise` and `shutdown`, otherwise null. */
    QBStandaloneWindow* getWindow() noexcept                        { return window.get(); }

private:
    std::unique_ptr<QBStandaloneWindow> window;
    std::unique_ptr<QBSignalBridge> signalBridge;

    JUCE_DECLARE_NON_COPYABLE (QBStandaloneApp)
};
