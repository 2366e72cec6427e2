/*
 * Checks the editor's popups at three levels: the fixed content of each type, the queue without a
 * window, and the popups laid out, drawn and answered in a 1024 x 768 headless window. A popup is
 * queued with a type, a text, a callback and an optional progress pointer; a button, a key, a
 * click beside it or a removal by type ends it and gives the callback a result. Calls on the
 * message thread act at once, while those from another thread wait for the message loop, so tests
 * that post must run it.
 */
#include "editor/framework/QBPopupController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

namespace
{

// One expected row of the content table. Its position in the table has to equal the numeric value
// of its type.
struct TypeCase
{
    QBPopupType type;
    const char* label;          // with the passed text "NAME"
    const char* buttons;        // the buttons' texts in the order they are made
    bool list;
    bool progress;
};

// Passed for every type in the table test, so a row whose label lacks NAME also proves that the
// type ignores the text.
const juce::String passed { "NAME" };

// Every type's label for the passed text "NAME", and its buttons.
const std::vector<TypeCase> typeCases {
    { QBPopupType::presetSystemFailed,      "Failed to create preset system on your drive.\r\n\r\nPlease contact support if the problem persists.", "Ok", false, false },
    { QBPopupType::groupSaveFailed,         "Unable to save group.", "Ok", false, false },
    { QBPopupType::imageLoadFailed,         "Failed to load image file.", "Ok", false, false },
    { QBPopupType::packImportFailed,        "Failed to import pack:\r\n\r\nNAME", "Ok", false, false },
    { QBPopupType::packExportFailed,        "Failed to export pack.", "Ok", false, false },
    { QBPopupType::packNameExists,          "Pack with the following name already exists:\r\n\r\nNAME", "Ok", false, false },
    { QBPopupType::spare6,                  "", "Ok", false, false },
    { QBPopupType::presetLoadFailed,        "Failed to load preset with name:\r\n\r\nNAME", "Ok", false, false },
    { QBPopupType::presetSaveFailed,        "Failed to save preset with name:\r\n\r\nNAME", "Ok", false, false },
    { QBPopupType::presetNameExists,        "Preset with the following name already exists:\r\n\r\nNAME", "Ok", false, false },
    { QBPopupType::newerVersion,            "The preset or plugin state was saved with newer version of Brindlex", "Ok", false, false },
    { QBPopupType::groupLoadFailed,         "Failed to load group with name:\r\n\r\nNAME", "Ok", false, false },
    { QBPopupType::groupExportFailed,       "Failed to export group.", "Ok", false, false },
    { QBPopupType::groupImportFailed,       "Failed to import group.\r\n\r\nThe file may be damaged.", "Ok", false, false },
    { QBPopupType::groupNameExists,         "Group with the following name already exists:\r\n\r\nNAME", "Ok", false, false },
    { QBPopupType::groupNameMissing,        "Unable to save group without a name.\r\n\r\n Please add a name before attempting to save.", "Ok", false, false },
    { QBPopupType::patternLoadFailed,       "Failed to load pattern with name:\r\n\r\nNAME", "Ok", false, false },
    { QBPopupType::patternSaveFailed,       "Failed to save pattern with name:\r\n\r\nNAME", "Ok", false, false },
    { QBPopupType::libraryFolderInvalid,    "", "Ok", false, false },
    { QBPopupType::samplesMissing,          "The following audio samples are missing or invalid:", "Ok", true, false },
    { QBPopupType::libraryTransferFailed,   "Failed to move the sample library: this file could not be copied.\r\n\r\nThe library stays at its old location.", "Ok", true, false },
    { QBPopupType::confirmDeletePack,       "Are you sure you want to delete NAME pack?\r\n\r\nRemove user presets and imported samples along with the pack?", "Cancel Yes No", false, false },
    { QBPopupType::confirmDeletePreset,     "Are you sure you want to delete this preset:\r\n\r\nNAME", "Yes No", false, false },
    { QBPopupType::spare23,                 "", "Yes No", false, false },
    { QBPopupType::confirmDeleteGroup,      "Are you sure you want to Delete this Group ?\r\n\r\nNAME \r\n\r\nThe Group will be permanently deleted which may affect Presets that are using this Group.", "Yes No", false, false },
    { QBPopupType::spare25,                 "", "Yes No", false, false },
    { QBPopupType::confirmDeleteSounds,     "Are you sure you want to delete the following sounds?\r\n\r\n", "Yes No", true, false },
    { QBPopupType::confirmOverwriteGroup,   "Are you sure you want to Overwrite this Group ?\r\n\r\nNAME", "Yes No", false, false },
    { QBPopupType::confirmOverwritePreset,  "Are you sure you want to Overwrite this Preset ?\r\n\r\nNAME", "Yes No", false, false },
    { QBPopupType::confirmLibraryTransfer,  "Would you like to transfer content of the library folder to new location?\r\nThis action is recommended", "Yes No", true, false },
    { QBPopupType::spare30,                 "", "Ok", false, false },
    { QBPopupType::libraryTransferProgress, "Transfering library content to new location", "Ok", false, true },
    { QBPopupType::loadingProgress,         "Loading...\r\n\r\nPlease wait.", "", false, true },
    { QBPopupType::exportingProgress,       "Exporting...\r\n\r\nPlease wait.", "", false, true },
    { QBPopupType::processingProgress,      "Processing...\r\n\r\nPlease wait.", "", false, true },
};

// Joins the button texts with single spaces so that a whole row of buttons compares as one string;
// a type without buttons gives an empty string.
juce::String buttonTexts (const QBPopupContent& content)
{
    juce::StringArray texts;

    for (const auto& button : content.buttons)
        texts.add (button.text);

    return texts.joinIntoString (" ");
}

// Holds a controller that has no parent component, so these tests see the queue and the callbacks
// but no layout or focus.
class QBPopupControllerTest : public ::testing::Test
{
protected:
    // Dispatches messages for 50 ms on the calling thread, which must be the message thread. Calls
    // posted from a job have no effect until this runs.
    static void runMessageLoop()    { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    // Lists the open popups from oldest to newest, the order in which the queue keeps them.
    std::vector<QBPopupType> openTypes() const
    {
        std::vector<QBPopupType> types;

        for (const auto& popup : popups.getPopupQueue())
            types.push_back (popup->getType());

        return types;
    }

    // Declared before the controller, so JUCE is running when the controller is built and is shut
    // down after it has been destroyed.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    QBPopupController popups;
};

//==============================================================================
TEST (QBPopupContent, EveryTypeHasItsTextTitleButtonsListAndProgressBar)
{
    // A type added to the enum without a row here stops the test at this point, before any row is
    // compared.
    ASSERT_EQ (typeCases.size(), (size_t) numPopupTypes);

    for (size_t i = 0; i < typeCases.size(); ++i)
    {
        const auto& c = typeCases[i];
        SCOPED_TRACE ((int) c.type);
        // The title check below relies on i being the type's number, so a row out of place ends
        // the test instead of giving misleading failures.
        ASSERT_EQ ((size_t) c.type, i);

        const auto content = QBPopupContent::forType (c.type, passed);

        EXPECT_EQ (content.labelText, juce::String (c.label));
        // Types 0 to 20, up to libraryTransferFailed, are errors. Type 21, confirmDeletePack,
        // begins the warnings, which also take in spare30 and the progress types.
        EXPECT_EQ (content.title, i <= 20 ? "ERROR" : "WARNING");
        EXPECT_EQ (buttonTexts (content), juce::String (c.buttons));
        EXPECT_EQ (content.showsList, c.list);
        // The passed text goes into the list when the type shows one; for other types the list
        // text has to stay empty even though a text was given.
        EXPECT_EQ (content.listText, c.list ? passed : juce::String());
        EXPECT_EQ (content.showsProgressBar, c.progress);
    }
}

// The same type has two wordings: an empty text gives a general sentence ending in a full stop, a
// file name turns it into a heading with the name below.
TEST (QBPopupContent, AnImportFailureWithoutDetailSaysTheFileMayBeDamaged)
{
    EXPECT_EQ (QBPopupContent::getLabelText (QBPopupType::packImportFailed, {}),
               "Failed to import pack.\r\n\r\nThe file may be damaged.");
    EXPECT_EQ (QBPopupContent::getLabelText (QBPopupType::packImportFailed, "no pack.kvx"),
               "Failed to import pack:\r\n\r\nno pack.kvx");
}

TEST (QBPopupContent, ButtonsReportTheirResultsAndTakeTheirKeys)
{
    // Each tuple holds a button's text, the result it reports and its shortcut key, with 0 for no
    // key.
    struct Case { QBPopupType type; std::vector<std::tuple<const char*, int, int>> buttons; };

    const auto escape = juce::KeyPress::escapeKey;
    const auto enter = juce::KeyPress::returnKey;

    // Escape belongs to the mildest answer on offer. With a Cancel button it gives -1 and No is
    // left without a key; in a plain Yes and No question it gives No, 0.
    const std::vector<Case> cases {
        { QBPopupType::presetLoadFailed,    { { "Ok", 3, escape } } },
        { QBPopupType::confirmDeletePack,   { { "Cancel", -1, escape }, { "Yes", 1, enter }, { "No", 0, 0 } } },
        { QBPopupType::confirmDeletePreset, { { "Yes", 1, enter }, { "No", 0, escape } } },
        { QBPopupType::loadingProgress,     {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.type);
        const auto buttons = QBPopupContent::getButtons (c.type);
        // The loop below indexes both vectors by the same i, so differing sizes must end the test
        // here.
        ASSERT_EQ (buttons.size(), c.buttons.size());

        for (size_t i = 0; i < buttons.size(); ++i)
        {
            EXPECT_EQ (buttons[i].text, juce::String (std::get<0> (c.buttons[i])));
            EXPECT_EQ (buttons[i].result, std::get<1> (c.buttons[i]));
            EXPECT_EQ (buttons[i].shortcutKey, std::get<2> (c.buttons[i]));
        }
    }
}

//==============================================================================
TEST_F (QBPopupControllerTest, FurtherMissingSampleReportsJoinTheOpenListAndTheirCallbacksAreDropped)
{
    // The first callback adds 1 and each later one would add 100, so the total shows which of them
    // ran: 1 is right, 101 would mean that one joined report was answered too.
    int calls = 0;
    popups.addPopupMessage (QBPopupType::samplesMissing, "a.wav", [&] (int) { ++calls; });
    // Puts a popup of another type on top, so the later reports must find the open list beneath
    // the newest popup.
    popups.addPopupMessage (QBPopupType::newerVersion);

    // Of these five texts two are added. The empty one and the repeated "a.wav" are skipped, and
    // so is "b", because it already occurs within "b.wav".
    for (const auto* text : { "b.wav", "", "a.wav", "b", "c.wav" })
        popups.addPopupMessage (QBPopupType::samplesMissing, text, [&] (int) { calls += 100; });

    ASSERT_EQ (openTypes(), (std::vector<QBPopupType> { QBPopupType::samplesMissing, QBPopupType::newerVersion }));
    EXPECT_EQ (popups.getPopupQueue()[0]->getContent().listText, "a.wav\r\nb.wav\r\nc.wav")
        << "empty text and text already in the list add nothing";

    popups.removePopupMessage (QBPopupType::samplesMissing, QBPopupController::resultOk);
    EXPECT_EQ (calls, 1) << "only the first report's callback hears the answer";
}

// Removal by type looks for the newest popup of that type wherever it lies in the queue, and
// passes the given result to its callback.
TEST_F (QBPopupControllerTest, RemovingAnswersTheNewestOfTheTypeAndNothingWhenNoneIsOpen)
{
    std::vector<int> answers;
    // Makes a callback that records its tag times ten plus the result, so with result 0 the popup
    // tagged 3 leaves 30 and the one tagged 1 leaves 10.
    const auto record = [&] (int tag) { return [&answers, tag] (int result) { answers.push_back (tag * 10 + result); }; };

    popups.addPopupMessage (QBPopupType::loadingProgress, {}, record (1));
    popups.addPopupMessage (QBPopupType::presetLoadFailed, "x", record (2));
    popups.addPopupMessage (QBPopupType::loadingProgress, {}, record (3));

    // Two loading popups are open, with tags 1 and 3. The later one is answered, and the preset
    // error between them keeps its place.
    popups.removePopupMessage (QBPopupType::loadingProgress, 0);
    EXPECT_EQ (answers, std::vector<int> { 30 });
    EXPECT_EQ (openTypes(), (std::vector<QBPopupType> { QBPopupType::loadingProgress, QBPopupType::presetLoadFailed }));

    // No exporting popup is open, so this changes nothing. Of the two loading removals that
    // follow, the first answers tag 1 and the second finds none left.
    popups.removePopupMessage (QBPopupType::exportingProgress, 0);
    popups.removePopupMessage (QBPopupType::loadingProgress, 0);
    popups.removePopupMessage (QBPopupType::loadingProgress, 0);
    EXPECT_EQ (answers, (std::vector<int> { 30, 10 }));
    EXPECT_EQ (openTypes(), std::vector<QBPopupType> { QBPopupType::presetLoadFailed });
}

// A press is accepted when the popup has a button with that result. It then calls the callback and
// closes the popup, and onLastPopupClosed follows once the queue is empty.
TEST_F (QBPopupControllerTest, AButtonPressAnswersThenClosesAndOnlyTheLastCloseIsReported)
{
    std::vector<int> answers;
    int lastClosed = 0;
    popups.onLastPopupClosed = [&] { ++lastClosed; };

    popups.addPopupMessage (QBPopupType::presetLoadFailed, "x", [&] (int r) { answers.push_back (r); });
    popups.addPopupMessage (QBPopupType::confirmDeletePack, "Drums", [&] (int r) { answers.push_back (r); });

    auto* question = popups.getNewestPopup();
    ASSERT_NE (question, nullptr);
    // The buttons of confirmDeletePack report -1, 1 and 0, so a press of Ok, which is 3, matches
    // none of them and the question stays open.
    EXPECT_FALSE (popups.pressButton (*question, QBPopupController::resultOk)) << "a question has no Ok";
    EXPECT_TRUE (popups.pressButton (*question, QBPopupController::resultCancel));
    EXPECT_FALSE (popups.pressButton (*question, QBPopupController::resultYes)) << "it has gone";
    // The preset error is still queued beneath the question, so this close was not the last one.
    EXPECT_EQ (lastClosed, 0);

    EXPECT_TRUE (popups.pressButton (*popups.getNewestPopup(), QBPopupController::resultOk));
    EXPECT_EQ (answers, (std::vector<int> { -1, 3 }));
    EXPECT_EQ (lastClosed, 1);

    // Closing by removal is the owner's doing, not the user's: no report.
    std::atomic<double> progress { 0.0 };
    // The popup keeps the address of the atomic, not a copy of its value, so it has to be removed
    // before this local variable goes out of scope.
    popups.addPopupMessage (QBPopupType::exportingProgress, {}, {}, &progress);
    EXPECT_EQ (popups.getNewestPopup()->getProgress(), &progress);
    popups.removePopupMessage (QBPopupType::exportingProgress, 0);
    EXPECT_TRUE (popups.getPopupQueue().empty());
    EXPECT_EQ (lastClosed, 1);
}

// The queue is judged after the callback has run: the popup it opened is still there, so the
// answered question does not count as the last one closed.
TEST_F (QBPopupControllerTest, ACallbackThatOpensAPopupLeavesTheNewOneOpenOnTop)
{
    int lastClosed = 0;
    popups.onLastPopupClosed = [&] { ++lastClosed; };

    popups.addPopupMessage (QBPopupType::confirmLibraryTransfer, "old\r\nnew", [&] (int result)
    {
        if (result == QBPopupController::resultYes)
            popups.addPopupMessage (QBPopupType::libraryTransferProgress);
    });

    EXPECT_TRUE (popups.pressButton (*popups.getNewestPopup(), QBPopupController::resultYes));
    EXPECT_EQ (openTypes(), std::vector<QBPopupType> { QBPopupType::libraryTransferProgress });
    EXPECT_EQ (lastClosed, 0);
}

// Guards against re-entry. The popup being answered must not be found again by the removal inside
// its own callback, or that callback would run a second time.
TEST_F (QBPopupControllerTest, ACallbackThatRemovesItsOwnTypeIsNotCalledTwice)
{
    int calls = 0;
    popups.addPopupMessage (QBPopupType::loadingProgress, {}, [&] (int)
    {
        ++calls;
        popups.removePopupMessage (QBPopupType::loadingProgress, 0);
    });

    popups.removePopupMessage (QBPopupType::loadingProgress, 0);
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (popups.getPopupQueue().empty());
}

// The job posts its calls to the message thread, where the callbacks also run, so the answers
// vector needs no lock.
TEST_F (QBPopupControllerTest, AddsAndRemovalsFromAnotherThreadArriveInPostingOrder)
{
    std::vector<int> answers;

    std::thread job ([&]
    {
        popups.addPopupMessage (QBPopupType::loadingProgress, {}, [&] (int r) { answers.push_back (r); });
        popups.addPopupMessage (QBPopupType::packImportFailed, {});
        // At this place in the order one loading popup exists, and it is answered with 0. Were the
        // removal handled after the last add, the newer popup would be answered instead and 10
        // recorded.
        popups.removePopupMessage (QBPopupType::loadingProgress, 0);
        popups.addPopupMessage (QBPopupType::loadingProgress, {}, [&] (int r) { answers.push_back (10 + r); });
    });
    // Joining first makes the next check meaningful: the job has made all its calls, yet the queue
    // is empty because no message has been dispatched.
    job.join();

    EXPECT_TRUE (popups.getPopupQueue().empty()) << "nothing happens on the job's thread";
    runMessageLoop();

    EXPECT_EQ (answers, std::vector<int> { 0 });
    EXPECT_EQ (openTypes(), (std::vector<QBPopupType> { QBPopupType::packImportFailed, QBPopupType::loadingProgress }));
}

// Posted calls may outlive the controller they are meant for, so their delivery has to notice that
// it has gone instead of using it.
TEST (QBPopupControllerLifetime, ACallPostedToAControllerThatHasGoneDoesNothing)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    bool called = false;

    {
        QBPopupController popups;
        // Still open when the block ends. Destroying the controller must drop this callback
        // without calling it.
        popups.addPopupMessage (QBPopupType::confirmDeletePreset, {}, [&] (int) { called = true; });

        // Both calls are posted while the controller exists but cannot be delivered before it is
        // destroyed, since the block runs no message loop. The removal would set the flag if it
        // still took effect.
        std::thread job ([&]
        {
            popups.addPopupMessage (QBPopupType::presetLoadFailed, "late");
            popups.removePopupMessage (QBPopupType::confirmDeletePreset, 1);
        });
        job.join();
    }

    // The calls left over from the job are delivered here, after the controller's destructor has
    // finished.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (called) << "a controller that goes calls no callback of its open popups";
}

} // namespace

//==============================================================================
// The controller as the editor shows it: a 1024 x 768 editor on screen holds it over all of
// its area.

#include "WidgetTestSupport.h"
#include "support/HeadlessWindow.h"

#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBFonts.h"

namespace
{

// Places the controller in a window that counts as on screen, so that layout, visibility, keyboard
// focus and drawing can be tested together.
class QBPopupViewTest : public ::testing::Test
{
protected:
    QBPopupViewTest()
    {
        editor.setLookAndFeel (&lookAndFeel);
        // Added without being made visible, because the controller shows itself when it has a
        // popup and hides itself again when the queue is empty.
        editor.addChildComponent (popups);
        popups.setBounds (editor.getLocalBounds());
    }

    // Detaches the controller and clears the look-and-feel while all members still exist, so no
    // component is left pointing at one that is being destroyed.
    ~QBPopupViewTest() override
    {
        editor.removeChildComponent (&popups);
        editor.setLookAndFeel (nullptr);
    }

    // Dereferences without a check, so at least one popup must be open. The reference is to be
    // fetched again after a popup closes, as another one is then the newest.
    QBPopupController::Popup& newest()          { return *popups.getNewestPopup(); }
    static void runMessageLoop()                { juce::MessageManager::getInstance()->runDispatchLoopUntil (60); }

    /** Opens a popup whose answers are recorded in `answers`. */
    void open (QBPopupType type, const juce::String& text = "NAME")
    {
        popups.addPopupMessage (type, text, [this] (int result) { answers.push_back (result); });
    }

    // Hands the controller a press at (10, 10), which is outside the popup area beginning at x
    // 246, then runs the loop so that an answer given asynchronously has arrived.
    void clickBeside()
    {
        popups.mouseDown (WidgetTest::mouseEvent (popups, { 10.0f, 10.0f }, WidgetTest::leftButton, { 10.0f, 10.0f }));
        runMessageLoop();
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // Declared before the look-and-feel, the window and the controller, so this share of the
    // images is released after all three.
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
    HeadlessWindow editor { 1024, 768 };
    QBPopupController popups;
    std::vector<int> answers;
};

// Where a popup lies in a 1024 x 768 editor: 246 is free on both sides, but 268 above and 308
// below, so it sits 20 higher than the exact middle.
const juce::Rectangle<int> popupArea (246, 268, 532, 192);

TEST_F (QBPopupViewTest, APopupLiesInTheMiddleOfTheEditorWithItsButtonsAlongTheBottom)
{
    EXPECT_EQ (QBPopupController::getPopupBounds (1024, 768), popupArea);
    EXPECT_FALSE (popups.isVisible());

    open (QBPopupType::confirmDeletePack);
    EXPECT_TRUE (popups.isVisible());
    EXPECT_EQ (newest().getBounds(), popupArea);
    // The three cells share 532 by rounding their edges, not their widths: thirds fall at 177.33
    // and 354.67, giving edges 177 and 355 and widths 177, 178 and 177. On screen the order is
    // Yes, No, Cancel, although Cancel is made first.
    EXPECT_EQ (newest().getButton (QBPopupController::resultYes)->getBounds(), juce::Rectangle<int> (0, 162, 177, 30));
    EXPECT_EQ (newest().getButton (QBPopupController::resultNo)->getBounds(), juce::Rectangle<int> (177, 162, 178, 30));
    EXPECT_EQ (newest().getButton (QBPopupController::resultCancel)->getBounds(), juce::Rectangle<int> (355, 162, 177, 30));
    // The argument false asks whether the popup itself has the focus, not one of its buttons; its
    // shortcut keys depend on that.
    EXPECT_TRUE (newest().hasKeyboardFocus (false));

    open (QBPopupType::confirmDeletePreset);
    // Two buttons take half of 532 each, 266, and in the popup below a single one takes the full
    // width.
    EXPECT_EQ (newest().getButton (QBPopupController::resultYes)->getBounds(), juce::Rectangle<int> (0, 162, 266, 30));
    EXPECT_EQ (newest().getButton (QBPopupController::resultNo)->getBounds(), juce::Rectangle<int> (266, 162, 266, 30));

    open (QBPopupType::presetLoadFailed);
    EXPECT_EQ (newest().getButton (QBPopupController::resultOk)->getBounds(), juce::Rectangle<int> (0, 162, 532, 30));
    // The label is inset by 5 on each side, 532 - 10 = 522, and fills the height from the title
    // band at 28 down to the buttons at 162, which is 134.
    EXPECT_EQ (newest().getMessageLabel().getBounds(), juce::Rectangle<int> (5, 28, 522, 134));
}

TEST_F (QBPopupViewTest, ListsAndProgressBarsTakeTheirBands)
{
    // An empty rectangle means that the type has no such component, so the same row gives both
    // presence and position.
    struct Case { QBPopupType type; juce::Rectangle<int> list, progress, label; };

    // Title band 28 (23 above the missing-samples list), buttons at 162; the list 76 high just
    // above the buttons, the progress bar 1 high at 12 % from the sides.
    const Case cases[] {
        { QBPopupType::samplesMissing,          { 0, 86, 532, 76 }, {}, { 5, 23, 522, 63 } },
        { QBPopupType::confirmDeleteSounds,     { 0, 86, 532, 76 }, {}, { 5, 28, 522, 58 } },
        { QBPopupType::confirmLibraryTransfer,  { 0, 86, 532, 76 }, {}, { 5, 28, 522, 58 } },
        { QBPopupType::libraryTransferProgress, {}, { 63, 110, 406, 1 }, { 5, 28, 522, 52 } },
        { QBPopupType::loadingProgress,         {}, { 63, 110, 406, 1 }, { 5, 28, 522, 52 } },
        { QBPopupType::exportingProgress,       {}, { 63, 110, 406, 1 }, { 5, 28, 522, 52 } },
        { QBPopupType::processingProgress,      {}, { 63, 110, 406, 1 }, { 5, 28, 522, 52 } },
    };

    std::atomic<double> progress { 0.0 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.type);
        // Earlier popups stay open beneath, which is harmless to the checks because each type
        // occurs once and so gets a popup of its own.
        popups.addPopupMessage (c.type, "one.wav\r\ntwo.wav", {}, &progress);
        auto& popup = newest();

        // Presence is compared first; without these two checks a missing list or bar would simply
        // skip the conditional blocks below.
        EXPECT_EQ (popup.getListEditor() != nullptr, ! c.list.isEmpty());
        EXPECT_EQ (popup.getProgressBar() != nullptr, ! c.progress.isEmpty());

        if (auto* list = popup.getListEditor())
        {
            EXPECT_EQ (list->getBounds(), c.list);
            // JUCE's text editor returns line breaks as a single line feed, so the text differs
            // here from the one passed in.
            EXPECT_EQ (list->getText(), "one.wav\ntwo.wav");
            EXPECT_TRUE (list->isReadOnly());
            // The list font is 6 % of the popup's height of 192, or 11.52; the label's further
            // down is 7 %, or 13.44.
            EXPECT_FLOAT_EQ (list->getFont().getHeight(), QBFonts::getRegularFont (192.0f * 6.0f / 100.0f, 0.05f).getHeight());
        }

        if (auto* bar = popup.getProgressBar())
            EXPECT_EQ (bar->getBounds(), c.progress);

        // The label ends where the next band begins: at 86 above a list, as 23 + 63 or 28 + 58,
        // and at 80 above a progress bar, 30 short of the bar itself.
        EXPECT_EQ (popup.getMessageLabel().getBounds(), c.label);
        EXPECT_FLOAT_EQ (popup.getMessageLabel().getFont().getHeight(), QBFonts::getRegularFont (192.0f * 7.0f / 100.0f, 0.05f).getHeight());
    }
}

TEST_F (QBPopupViewTest, EveryLineOfAListIsCentred)
{
    // Two lines of one width: they must start at one x, the first line as the second.
    open (QBPopupType::confirmDeleteSounds, "Warm Pad C3\r\nWarm Pad C4");
    auto& list = *newest().getListEditor();
    const auto image = WidgetTest::snapshot (list);
    // Text is light on a dark list, so brightness above one half picks out the glyphs and leaves
    // the background.
    const auto isText = [] (juce::Colour c) { return c.getBrightness() > 0.5f; };

    const auto all = WidgetTest::boundsOf (image, isText);
    ASSERT_FALSE (all.isEmpty());
    // Both lines are equally tall, so the middle of their common bounds falls in the gap between
    // them and divides the image into one line each.
    const auto middle = all.getCentreY();
    const auto first = WidgetTest::boundsOf (image.getClippedImage (image.getBounds().withBottom (middle)), isText);
    const auto second = WidgetTest::boundsOf (image.getClippedImage (image.getBounds().withTop (middle)), isText);

    // The clips start at x 0, so their coordinates are still those of the list, and both centres
    // must come within 2 of 266, half its width.
    EXPECT_NEAR (first.getCentreX(), list.getWidth() / 2, 2);
    EXPECT_NEAR (second.getCentreX(), list.getWidth() / 2, 2);
}

TEST_F (QBPopupViewTest, KeysAnswerTheNewestPopup)
{
    struct Case { QBPopupType type; int key; std::vector<int> answers; };

    // An empty answer list means that the key does nothing: Return is no shortcut for a lone Ok,
    // and a loading popup has no buttons at all.
    const Case cases[] {
        { QBPopupType::confirmDeletePack,   juce::KeyPress::escapeKey, { -1 } },
        { QBPopupType::confirmDeletePack,   juce::KeyPress::returnKey, { 1 } },
        { QBPopupType::confirmDeletePreset, juce::KeyPress::escapeKey, { 0 } },
        { QBPopupType::confirmDeletePreset, juce::KeyPress::returnKey, { 1 } },
        { QBPopupType::presetLoadFailed,    juce::KeyPress::escapeKey, { 3 } },
        { QBPopupType::presetLoadFailed,    juce::KeyPress::returnKey, {} },
        { QBPopupType::loadingProgress,     juce::KeyPress::escapeKey, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.type) + " key " + juce::String (c.key));
        answers.clear();
        open (c.type);
        // The key is sent to the window and not to the popup, so it arrives only if the popup has
        // taken the keyboard focus.
        editor.pressKey (juce::KeyPress (c.key));
        EXPECT_EQ (answers, c.answers);

        // Popups that ignored their key are still open and would take part in the next case. The
        // removals may record further zeros, which the clear at the start of the next round
        // discards.
        while (auto* popup = popups.getNewestPopup())
            popups.removePopupMessage (popup->getType(), 0);
    }
}

TEST_F (QBPopupViewTest, AClickBesideAPopupAnswersOkOrNoAndIsIgnoredByProgress)
{
    struct Case { QBPopupType type; std::vector<int> answers; };

    // A click beside gives Ok where there is one and otherwise No, even when the question also
    // offers Cancel. The library transfer popup has an Ok button and so answers 3 despite its
    // progress bar, while exporting has no button and stays open.
    for (const auto& c : { Case { QBPopupType::presetLoadFailed, { 3 } },
                           Case { QBPopupType::confirmDeletePreset, { 0 } },
                           Case { QBPopupType::confirmDeletePack, { 0 } },
                           Case { QBPopupType::libraryTransferProgress, { 3 } },
                           Case { QBPopupType::exportingProgress, {} } })
    {
        SCOPED_TRACE ((int) c.type);
        answers.clear();
        // Lives for one round, so whatever is still bound to it must be closed at the end of that
        // round.
        std::atomic<double> progress { 0.0 };
        popups.addPopupMessage (c.type, {}, [this] (int result) { answers.push_back (result); }, &progress);
        clickBeside();
        EXPECT_EQ (answers, c.answers);
        EXPECT_EQ (popups.getPopupQueue().size(), c.answers.empty() ? 1u : 0u);

        popups.removePopupsBoundTo (&progress);
    }
}

TEST_F (QBPopupViewTest, StackedPopupsShareOnePlaceAndCloseNewestFirst)
{
    int lastClosed = 0;
    popups.onLastPopupClosed = [&] { ++lastClosed; };

    open (QBPopupType::presetLoadFailed, "first");
    open (QBPopupType::confirmDeletePreset, "second");
    open (QBPopupType::groupExportFailed, "third");

    ASSERT_EQ (popups.getPopupQueue().size(), 3u);

    for (const auto& popup : popups.getPopupQueue())
        EXPECT_EQ (popup->getBounds(), popupArea);

    // JUCE draws children in index order, so of three popups the one at index 2 lies on top.
    EXPECT_EQ (popups.getChildComponent (2), &newest()) << "the newest is on top";

    // Escape presses the Ok of the third popup, Return then presses Yes on the second and Escape
    // the Ok of the first, which gives the answers 3, 1, 3.
    editor.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (newest().getType(), QBPopupType::confirmDeletePreset);
    EXPECT_TRUE (newest().hasKeyboardFocus (false)) << "the one below takes the keys";
    EXPECT_TRUE (popups.isVisible());

    editor.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (newest().getType(), QBPopupType::presetLoadFailed);
    // One popup is left after two closes, so the report is still due; it comes with the final key.
    EXPECT_EQ (lastClosed, 0);

    editor.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (answers, (std::vector<int> { 3, 1, 3 }));
    EXPECT_TRUE (popups.getPopupQueue().empty());
    EXPECT_FALSE (popups.isVisible());
    EXPECT_EQ (lastClosed, 1);
}

// The owner ending its own progress popup hides the controller as a user's answer would, but
// onLastPopupClosed stays silent.
TEST_F (QBPopupViewTest, RemovingTheLastPopupHidesTheControllerWithoutReportingAClose)
{
    int lastClosed = 0;
    popups.onLastPopupClosed = [&] { ++lastClosed; };
    std::atomic<double> progress { 0.0 };

    popups.addPopupMessage (QBPopupType::loadingProgress, {}, {}, &progress);
    EXPECT_TRUE (popups.isVisible());
    popups.removePopupMessage (QBPopupType::loadingProgress, 0);

    EXPECT_FALSE (popups.isVisible());
    EXPECT_EQ (lastClosed, 0);
}

TEST_F (QBPopupViewTest, APopupRaisedWhileNoEditorShowsAppearsAtTheNextLayout)
{
    editor.removeChildComponent (&popups);
    // With no parent the popup is merely queued. It gets its bounds and the focus when a layout
    // finds the controller on screen.
    open (QBPopupType::presetLoadFailed);

    EXPECT_FALSE (popups.isVisible());
    EXPECT_TRUE (newest().getBounds().isEmpty()) << "not laid out by the call that raised it";

    // An editor that exists but is not on screen does not show it either.
    juce::Component hiddenEditor;
    hiddenEditor.setSize (1024, 768);
    hiddenEditor.addChildComponent (popups);
    // This component has a size but no window behind it, so a layout alone must not make the
    // controller visible.
    popups.layoutPopups();
    EXPECT_FALSE (popups.isVisible());
    hiddenEditor.removeChildComponent (&popups);

    editor.addChildComponent (popups);
    popups.setBounds (editor.getLocalBounds());
    // Setting bounds equal to the present ones causes no resized call in JUCE, so the layout is
    // requested explicitly.
    popups.layoutPopups();
    EXPECT_TRUE (popups.isVisible());
    EXPECT_EQ (newest().getBounds(), popupArea);
    EXPECT_TRUE (newest().hasKeyboardFocus (false));
}

TEST_F (QBPopupViewTest, QueuedPopupsAppearWhenTheirEditorComesOnScreen)
{
    editor.removeChildComponent (&popups);
    open (QBPopupType::newerVersion);

    // An editor opened while nothing shows it: laid out in its constructor, the popup stays hidden.
    juce::Component laterEditor;
    laterEditor.setBounds (editor.getLocalBounds());
    laterEditor.addChildComponent (popups);
    popups.setBounds (laterEditor.getLocalBounds());
    popups.layoutPopups();
    EXPECT_FALSE (popups.isVisible());

    // Put into a window that is already on screen.
    editor.addAndMakeVisible (laterEditor);
    // No layout is requested after the editor joins the window: the controller has to notice by
    // itself that it has come on screen.
    EXPECT_TRUE (popups.isVisible());
    EXPECT_EQ (newest().getBounds(), popupArea);
    editor.removeChildComponent (&laterEditor);

    // Put into a window that is shown only afterwards, as a host opens its editor windows.
    open (QBPopupType::presetLoadFailed);
    // Declared after the later editor and therefore destroyed before it.
    HeadlessWindow hiddenWindow (1024, 768);
    hiddenWindow.setVisible (false);
    hiddenWindow.addAndMakeVisible (laterEditor);
    // The editor and the controller are in a window now, but isShowing also requires every parent
    // to be visible, and the window is not.
    EXPECT_FALSE (popups.isShowing());

    hiddenWindow.setVisible (true);
    EXPECT_TRUE (popups.isShowing());
    EXPECT_EQ (newest().getType(), QBPopupType::presetLoadFailed);
    // Showing the window is enough to lay out the queue and move the focus to the newer of the two
    // waiting popups.
    EXPECT_TRUE (newest().hasKeyboardFocus (false));

    // The local parents are about to be destroyed, so the chain is taken apart first and the
    // controller returned to the fixture's window, from which the destructor removes it.
    hiddenWindow.removeChildComponent (&laterEditor);
    laterEditor.removeChildComponent (&popups);
    editor.addChildComponent (popups);
}

TEST_F (QBPopupViewTest, ACallbackThatRaisesAPopupLeavesTheControllerShowingIt)
{
    int lastClosed = 0;
    popups.onLastPopupClosed = [&] { ++lastClosed; };
    std::atomic<double> progress { 0.0 };

    popups.addPopupMessage (QBPopupType::confirmLibraryTransfer, "old\r\nnew", [&] (int result)
    {
        if (result == QBPopupController::resultYes)
            popups.addPopupMessage (QBPopupType::libraryTransferProgress, {}, {}, &progress);
    });

    // In JUCE triggerClick posts the click instead of performing it, so nothing is answered until
    // the loop below has run.
    newest().getButton (QBPopupController::resultYes)->triggerClick();
    runMessageLoop();

    ASSERT_EQ (popups.getPopupQueue().size(), 1u);
    EXPECT_EQ (newest().getType(), QBPopupType::libraryTransferProgress);
    EXPECT_TRUE (popups.isVisible());
    EXPECT_EQ (newest().getBounds(), popupArea);
    EXPECT_EQ (lastClosed, 0);

    // The transfer popup opened by the callback holds the address of a local variable and would
    // otherwise outlast it in the fixture's controller.
    popups.removePopupsBoundTo (&progress);
}

TEST_F (QBPopupViewTest, AFurtherMissingSampleShowsInTheOpenList)
{
    open (QBPopupType::samplesMissing, "a.wav");
    open (QBPopupType::samplesMissing, "b.wav");

    ASSERT_EQ (popups.getPopupQueue().size(), 1u);
    // The popup on screen is extended in place: its content keeps the line break as CR LF, while
    // the editor component reports a single line feed.
    EXPECT_EQ (newest().getContent().listText, "a.wav\r\nb.wav");
    EXPECT_EQ (newest().getListEditor()->getText(), "a.wav\nb.wav");
}

TEST_F (QBPopupViewTest, TheProgressBarShowsAMessageThreadCopyOfTheJobsValue)
{
    std::atomic<double> progress { 0.25 };
    popups.addPopupMessage (QBPopupType::exportingProgress, {}, {}, &progress);
    auto& popup = newest();
    // The first value is read when the popup is made, so the bar starts at 0.25 without waiting
    // for a timer tick.
    EXPECT_EQ (popup.getShownProgress(), 0.25);

    std::thread job ([&] { progress = 0.75; });
    job.join();
    // The job has finished writing 0.75, but no timer callback can run while the test keeps the
    // message thread, so the shown copy is unchanged.
    EXPECT_EQ (popup.getShownProgress(), 0.25) << "read only by the popup's timer";

    runMessageLoop();
    EXPECT_EQ (popup.getShownProgress(), 0.75);

    popups.removePopupMessage (QBPopupType::exportingProgress, 0);
}

TEST_F (QBPopupViewTest, APopupDrawsItsBodyTitleSignAndLines)
{
    open (QBPopupType::confirmDeletePack);
    auto& popup = newest();
    auto image = WidgetTest::snapshot (popup);

    // Taken at mid-width in the title band, to the right of the title and above the message label,
    // where nothing covers the body colour.
    EXPECT_EQ (WidgetTest::pixel (image, 266, 20), QBUI::themeRaisedColour) << "the body";
    EXPECT_LT (WidgetTest::pixel (image, 0, 0).getAlpha(), 255) << "a rounded corner";

    // The orange sign, then the title in the text colour from 6.8 % of the width.
    const auto sign = popup.getWarningBounds();
    EXPECT_GT (sign.getWidth(), 10.0f);
    EXPECT_LT (sign.getRight(), 30.0f);

    // Demands much more red than blue, which keeps out the near-grey text that has the two almost
    // equal.
    const auto isOrange = [] (juce::Colour c) { return c.getRed() > 200 && c.getRed() > c.getBlue() + 80; };
    const auto orange = WidgetTest::boundsOf (image.getClippedImage ({ 0, 0, 150, 60 }), isOrange);
    EXPECT_FALSE (orange.isEmpty());
    // The clip begins at (0, 0), so both rectangles use the popup's coordinates; the margin of 1
    // allows for smoothed edges.
    EXPECT_TRUE (sign.expanded (1.0f).contains (orange.toFloat()));

    // Starts at 30, to the right of the sign, so the title is the one bright thing in it. The
    // clip's own x starts at 0, hence the 30 added back below: 6.8 % of 532 is 36.2, within the 36
    // to 40 allowed.
    const auto titleBand = juce::Rectangle<int> (30, 0, 120, 28);
    const auto title = WidgetTest::boundsOf (image.getClippedImage (titleBand), [] (juce::Colour c) { return c.getBrightness() > 0.5f; });
    EXPECT_GE (title.getX() + titleBand.getX(), 36);
    EXPECT_LE (title.getX() + titleBand.getX(), 40);

    // The separators in the line colour: along the top of the buttons and between Yes and No.
    EXPECT_NE (WidgetTest::pixel (image, 100, 161), QBUI::themeRaisedColour);
    EXPECT_NE (WidgetTest::pixel (image, 177, 175), QBUI::themeRaisedColour);
    EXPECT_EQ (WidgetTest::pixel (image, 100, 158), QBUI::themeRaisedColour);

    // A held button's cell is filled in the highlight colour.
    auto* yes = popup.getButton (QBPopupController::resultYes);
    // The point lies in the Yes cell far to the left of its centred text. Checking it before the
    // press shows that the fill comes from holding the button.
    EXPECT_NE (WidgetTest::pixel (image, 10, 170), QBUI::themeHighlightColour);
    WidgetTest::press (*yes, WidgetTest::leftButton);
    image = WidgetTest::snapshot (popup);
    EXPECT_EQ (WidgetTest::pixel (image, 10, 170), QBUI::themeHighlightColour);
}

TEST_F (QBPopupViewTest, TheShadowLiesAroundThePopupOnly)
{
    open (QBPopupType::presetLoadFailed);
    // Photographs the whole controller and not the popup, so the shadow outside the popup's bounds
    // is included and coordinates are those of the editor.
    const auto image = WidgetTest::snapshot (popups);

    EXPECT_TRUE (WidgetTest::pixel (image, 10, 10).isTransparent()) << "the editor stays visible around it";
    // Column 242 is 4 to the left of the popup, so any opacity there comes from the shadow.
    EXPECT_GT (WidgetTest::pixel (image, popupArea.getX() - 4, popupArea.getCentreY()).getAlpha(), 0);
    EXPECT_EQ (WidgetTest::pixel (image, popupArea.getX() + 300, popupArea.getY() + 20), QBUI::themeRaisedColour);
}

} // namespace
