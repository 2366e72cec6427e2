#include "standalone/QBStandaloneApp.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "library/QBLibraryManager.h"
#include "standalone/QBSignalBridge.h"
#include "standalone/QBStandaloneHolder.h"
#include "standalone/QBStandaloneWindow.h"

QBStandaloneApp::QBStandaloneApp() = default;

QBStandaloneApp::~QBStandaloneApp()
{
    window.reset();
}

const juce::String QBStandaloneApp::getApplicationName()
{
    return QBIds::productName;
}

const juce::String QBStandaloneApp::getApplicationVersion()
{
    return QBIds::programVersion;
}

void QBStandaloneApp::initialise (const juce::String& commandLine)
{
    // First, so that a termination signal during start-up still ends in an orderly shut-down.
    signalBridge = std::make_unique<QBSignalBridge> ([this] (int) { systemRequestedQuit(); });

    auto mainWindow = std::make_unique<QBStandaloneWindow> (getApplicationName());
    mainWindow->setHolder (std::make_unique<QBStandaloneHolder>());
    mainWindow->centreWithSize (mainWindow->getWidth(), mainWindow->getHeight());

    window = std::move (mainWindow);
    window->setVisible (true);

    if (commandLine.isNotEmpty())
        window->getHolder()->openFileFromCommandLine (commandLine);
}

void QBStandaloneApp::shutdown()
{
    if (window != nullptr)
        window->getHolder()->saveState();

    window.reset();
    signalBridge.reset();
}

void QBStandaloneApp::anotherInstanceStarted (const juce::String& commandLine)
{
    if (window != nullptr && commandLine.isNotEmpty())
        window->getHolder()->openFileFromCommandLine (commandLine);
}

void QBStandaloneApp::systemRequestedQuit()
{
    auto& modals = *juce::ModalComponentManager::getInstance();
    const auto numModal = modals.getNumModalComponents();

    if (numModal > 0)
    {
        // Dismissed menus and dialogs finish asynchronously; ask again once they have.
        modals.cancelAllModalComponents();

        juce::Timer::callAfterDelay (quitRetryMilliseconds, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });

        return;
    }

    quit();
}

void QBStandaloneApp::resumed()
{
    // Another instance may have changed the shared library file meanwhile. Linux sends no
    // resume notification, so there the library is read afresh only at every start.
    if (window != nullptr)
        window->getHolder()->getProcessor().getManager().getLibraryManager().loadContent();
}
