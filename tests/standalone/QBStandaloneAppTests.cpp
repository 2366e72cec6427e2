/*
 * Drives the standalone application object through its life: initialise with a command line, work
 * on its window and manager, then a quit request or shutdown. The fixture supplies a private
 * display, a JUCE session and a clean state file for each test, and the tests call the entry
 * points that a running program would receive from the system. What happens asynchronously, such
 * as a pack import, a delayed quit or a signal, is awaited with runMessageLoopUntil. Persistence
 * is checked by parsing the file that shutdown writes.
 */
#include "standalone/QBStandaloneApp.h"

#include "core/QBDataFolders.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "core/qbr/ZipTestSupport.h"
#include "editor/framework/QBEditor.h"
#include "library/QBLibraryManager.h"
#include "standalone/QBStandaloneHolder.h"
#include "standalone/QBStandaloneWindow.h"
#include "standalone/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{

/** Makes the framework see a standalone program while it lives, as the program's entry does. */
struct ScopedApplicationFactory
{
    // JUCE decides whether it runs in a standalone application by testing if this pointer is set,
    // so a factory that returns null is enough here.
    ScopedApplicationFactory()  { juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; }; }
    // Cleared again so that later tests in the same process do not count as standalone.
    ~ScopedApplicationFactory() { juce::JUCEApplicationBase::createInstance = nullptr; }
};

/** Runs the message loop until the condition holds or the time is up. */
template <typename Condition>
bool runMessageLoopUntil (Condition&& condition, int milliseconds = 3000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (! condition() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    // Asked once more after the loop, so a condition that came true in the last slice counts even
    // if the deadline has passed.
    return condition();
}

bool quitWasRequested()
{
    // The flag belongs to the MessageManager, which goes away with each test's JUCE initialiser,
    // so a quit in one test is not seen by the next.
    return juce::MessageManager::getInstance()->hasStopMessageBeenSent();
}

/** The program's application object on a private X display, with the real audio devices of
    the machine (none on a build machine: the program must start without them). */
class QBStandaloneAppTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failure here skips the test body but not TearDown, which therefore has to cope with an
        // application that was never initialised.
        ASSERT_TRUE (display.isRunning()) << "Xvfb could not be started";
        stateFile.deleteFile();
    }

    void TearDown() override
    {
        // The window is null if initialise never ran or the test has already shut down, so
        // shutdown is not run a second time. It writes the state file, which is why the deletion
        // comes after it.
        if (app->getWindow() != nullptr)
            app->shutdown();

        stateFile.deleteFile();
    }

    // These accessors dereference without checking, so use them only between initialise and
    // shutdown.
    QBStandaloneWindow& window()        { return *app->getWindow(); }
    QBStandaloneHolder& holder()        { return *window().getHolder(); }
    QBManager& manager()                { return holder().getProcessor().getManager(); }

    // Members are built in this order and destroyed in reverse: the display is there before JUCE
    // starts, and the application is gone before JUCE and the display are.
    const XvfbDisplay display;
    const juce::ScopedJuceInitialiser_GUI juce;
    const ScopedApplicationFactory factory;
    const QBProgramKind::ScopedOverride standalone { true };
    const std::unique_ptr<QBStandaloneApp> app = std::make_unique<QBStandaloneApp>();
    const juce::File stateFile = getApplicationDataFolder().getChildFile ("state.kvx");
};

TEST_F (QBStandaloneAppTests, FirstStartShowsTheEditorInTheMainWindow)
{
    app->initialise ({});
    ASSERT_NE (app->getWindow(), nullptr);

    EXPECT_EQ (window().getName(), "Brindlex");
    EXPECT_TRUE (window().isOnDesktop());
    EXPECT_TRUE (window().isVisible());
    EXPECT_FALSE (window().isUsingNativeTitleBar());
    EXPECT_EQ (window().getBackgroundColour(), juce::Colour (0xff1c1c23));
    EXPECT_NE (window().getMinimiseButton(), nullptr);
    EXPECT_EQ (window().getMaximiseButton(), nullptr);
    EXPECT_NE (window().getCloseButton(), nullptr);
    EXPECT_FALSE (window().isResizable());

    auto* editor = holder().getEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (window().getContentComponent(), editor);
    EXPECT_EQ (editor->getWidth(), 1024);
    EXPECT_EQ (editor->getHeight(), 768);
    EXPECT_TRUE (editor->isShowing());

    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // One pixel of tolerance covers the rounding when an odd width is halved. Only the horizontal
    // centre is compared.
    EXPECT_LE (std::abs (window().getBounds().getCentreX() - screen.getCentreX()), 1);

    EXPECT_TRUE (holder().getProcessor().getParameters().isEmpty());
    EXPECT_EQ (holder().getProcessor().getTotalNumOutputChannels(), 2);

    // The window follows the editor's size.
    editor->setSize (1100, 800);
    EXPECT_EQ (window().getContentComponent()->getWidth(), 1100);
    EXPECT_EQ (window().getContentComponent()->getHeight(), 800);
    // The content is exactly 800 high, and the window adds its border above and below that.
    EXPECT_EQ (window().getHeight(), 800 + window().getContentComponentBorder().getTopAndBottom());
}

TEST_F (QBStandaloneAppTests, ShutdownWritesTheStateFileAndClosesTheWindow)
{
    app->initialise ({});
    // The size is set on the manager, not on the editor, and must turn up in the file as e-width
    // 1200.
    manager().setEditorSize (1200, 900);

    app->shutdown();

    EXPECT_EQ (app->getWindow(), nullptr);
    // parse() gives null for a missing file as well as for malformed XML, so the assertion below
    // covers both.
    const auto xml = juce::XmlDocument::parse (stateFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Quillbright.Brindlex_State");
    EXPECT_EQ (xml->getIntAttribute ("e-width"), 1200);
    EXPECT_NE (xml->getChildByName ("Settings"), nullptr);
}

TEST_F (QBStandaloneAppTests, APackNamedAtStartIsImportedAndTheLibraryShownOverThePage)
{
    const ziptest::ScratchFolder scratch;
    const auto archive = scratch.folder.getChildFile ("My Pack.qvpack");
    ziptest::writeWithPython (archive, { { "pack.kvx", ziptest::bytesOf ("<Quillbright.Brindlex_Pack name='My Pack'>"
                                                                         "<Presets/><Groups/><Sounds/></Quillbright.Brindlex_Pack>") } });

    // The file name contains a space, so the quotes keep the path together as one argument.
    app->initialise ("\"" + archive.getFullPathName() + "\"");

    // The library lists the pack and selects it.
    auto& library = manager().getLibraryManager();
    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        // The condition may be evaluated before the pack has arrived, so the index is checked
        // against both ends of the list before it is used.
        const auto selected = library.getSelectedPackIndex();
        return selected >= 0 && selected < (int) library.getPacks().size() && library.getPacks()[(size_t) selected]->name == "My Pack";
    }));
    EXPECT_TRUE (manager().isShowingLibraryPanel());
    EXPECT_EQ (manager().getCurrentEditorPanel(), (int) QBEditorPanel::main) << "the page under the library stays the stored one";
}

TEST_F (QBStandaloneAppTests, AnUppercaseExtensionImportsNothing)
{
    // Only the case of the extension differs from the form accepted in the test above, and the
    // library panel must stay hidden.
    app->initialise ("/tmp/x.QVPACK");

    EXPECT_FALSE (manager().isShowingLibraryPanel());
    EXPECT_EQ (manager().getCurrentEditorPanel(), (int) QBEditorPanel::main);
}

TEST_F (QBStandaloneAppTests, ResumingReadsTheLibraryFileAgain)
{
    app->initialise ({});
    auto& library = manager().getLibraryManager();
    const auto libraryFile = library.getLibraryFile();

    // Another instance wrote the shared file meanwhile.
    ASSERT_TRUE (libraryFile.replaceWithText ("<Quillbright.Brindlex_PresetLibrary><Favorite/>"
                                              "<Packs><Pack name='From elsewhere'/></Packs></Quillbright.Brindlex_PresetLibrary>"));
    // Called directly in place of a system resume. The loop is not run before the checks, so the
    // list must be reloaded by the time this returns.
    app->resumed();

    ASSERT_EQ (library.getPacks().size(), 1u);
    EXPECT_EQ (library.getPacks()[0]->name, "From elsewhere");
    // TearDown removes only the state file, so the library file is deleted here.
    libraryFile.deleteFile();
}

TEST_F (QBStandaloneAppTests, TheCloseButtonQuitsWithoutAsking)
{
    app->initialise ({});

    window().closeButtonPressed();

    EXPECT_TRUE (quitWasRequested());
}

TEST_F (QBStandaloneAppTests, ASystemQuitRequestDismissesOpenDialogsAndMenusFirst)
{
    app->initialise ({});

    // Starting at -1 tells a callback that never ran apart from a dismissal, which reports 0, and
    // from a real choice, which reports 1 or more.
    int dialogResult = -1;
    int menuResult = -1;

    juce::AlertWindow dialog ("Question", "Keep going?", juce::MessageBoxIconType::QuestionIcon);
    dialog.addButton ("OK", 1);
    dialog.enterModalState (true, juce::ModalCallbackFunction::create ([&dialogResult] (int r) { dialogResult = r; }));

    juce::PopupMenu menu;
    menu.addItem (1, "First");
    menu.addItem (2, "Second");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (holder().getEditor()),
                        [&menuResult] (int r) { menuResult = r; });

    auto& modals = *juce::ModalComponentManager::getInstance();
    // Both the dialog and the menu are modal as soon as they are opened, without running the loop.
    ASSERT_EQ (modals.getNumModalComponents(), 2);

    const auto requested = juce::Time::getMillisecondCounterHiRes();
    app->systemRequestedQuit();

    // The first request only closes what is open. The quit itself must still be pending, because
    // it is retried after quitRetryMilliseconds.
    EXPECT_EQ (modals.getNumModalComponents(), 0);
    EXPECT_FALSE (quitWasRequested());

    ASSERT_TRUE (runMessageLoopUntil (quitWasRequested));
    // The 5 ms of slack allow for the timer and this clock not agreeing exactly.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - requested, QBStandaloneApp::quitRetryMilliseconds - 5);
    // JUCE delivers modal results from the message loop, so they are read only after the wait
    // above. Both must be 0, the result of a dismissal without a choice.
    EXPECT_EQ (dialogResult, 0);
    EXPECT_EQ (menuResult, 0);
}

TEST_F (QBStandaloneAppTests, WithNothingOpenASystemQuitRequestQuitsAtOnce)
{
    app->initialise ({});

    // The loop is not run afterwards, so the quit must be requested within this call, without the
    // retry delay.
    app->systemRequestedQuit();

    EXPECT_TRUE (quitWasRequested());
}

class QBStandaloneAppSignalTests : public QBStandaloneAppTests,
                                   public ::testing::WithParamInterface<int>
{
};

TEST_P (QBStandaloneAppSignalTests, ATerminationSignalIsAQuitRequestThatSavesTheState)
{
    app->initialise ({});

    std::raise (GetParam());

    ASSERT_TRUE (runMessageLoopUntil (quitWasRequested));
    // No application main loop runs here, so the test does the shutdown that would follow the
    // quit. SetUp deleted the state file, so finding it afterwards shows that this run wrote it.
    app->shutdown();
    EXPECT_TRUE (stateFile.existsAsFile());
}

INSTANTIATE_TEST_SUITE_P (Signals, QBStandaloneAppSignalTests, ::testing::Values (SIGTERM, SIGHUP));

struct StoredSize
{
    const char* name;
    int width, height;
};

// GoogleTest finds this overload through the namespace of StoredSize. Without it the parameter
// would be printed as raw bytes, including a pointer value.
void PrintTo (const StoredSize& size, std::ostream* os)   { *os << size.name; }

class QBStandaloneAppStoredSizeTests : public QBStandaloneAppTests,
                                       public ::testing::WithParamInterface<StoredSize>
{
};

TEST_P (QBStandaloneAppStoredSizeTests, OpensAWindowThatCanBeSeenAndClosedAndSavesWhatItShowed)
{
    const auto stored = GetParam();
    // The folder may not exist yet, as the application has not started. The file has to be in
    // place before initialise, which reads the stored size.
    ASSERT_TRUE (stateFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (stateFile.replaceWithText ("<Quillbright.Brindlex_State e-width=\"" + juce::String (stored.width)
                                            + "\" e-height=\"" + juce::String (stored.height) + "\"/>"));
    app->initialise ({});

    auto* editor = holder().getEditor();
    ASSERT_NE (editor, nullptr);
    const auto limits = editor->getSizeLimits();
    ASSERT_TRUE (limits.has_value());
    // The stored size may lie outside the limits, as 0 by 0 does, so the editor must open with a
    // corrected size and not the one in the file.
    EXPECT_GE (editor->getWidth(), limits->minWidth);
    EXPECT_LE (editor->getWidth(), limits->maxWidth);
    EXPECT_GE (editor->getHeight(), limits->minHeight);
    EXPECT_LE (editor->getHeight(), limits->maxHeight);

    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_TRUE (window().isShowing());
    // Keeping to the editor's limits is not enough: the whole window, border included, must fit
    // into the usable screen area.
    EXPECT_TRUE (screen.contains (window().getBounds())) << window().getBounds().toString();

    auto* close = window().getCloseButton();
    ASSERT_NE (close, nullptr);
    EXPECT_TRUE (close->isShowing());
    EXPECT_GE (close->getWidth(), 10);
    EXPECT_TRUE (screen.contains (close->getScreenBounds()));

    // Copied before shutdown, since the window is gone afterwards and the editor pointer must not
    // be used any more.
    const auto shown = editor->getBounds();
    app->shutdown();

    const auto xml = juce::XmlDocument::parse (stateFile);
    ASSERT_NE (xml, nullptr);
    // The file must now hold the size that was shown: a stored 100000 must not survive the run.
    EXPECT_EQ (xml->getIntAttribute ("e-width"), shown.getWidth());
    EXPECT_EQ (xml->getIntAttribute ("e-height"), shown.getHeight());
}

// Test names may contain only letters, digits and underscores, so the name function strips the
// spaces: "too flat" becomes "tooflat".
INSTANTIATE_TEST_SUITE_P (Sizes, QBStandaloneAppStoredSizeTests, ::testing::Values (
    StoredSize { "speck", 12, 9 },
    StoredSize { "nothing", 0, 0 },
    StoredSize { "beyond any screen", 100000, 100000 },
    StoredSize { "larger than this display", 5000, 3750 },
    StoredSize { "too flat", 1500, 100 }),
    [] (const auto& info) { return juce::String (info.param.name).removeCharacters (" ").toStdString(); });

} // namespace
