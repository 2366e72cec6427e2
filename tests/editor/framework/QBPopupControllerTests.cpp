#include "editor/framework/QBPopupController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

namespace
{

struct TypeCase
{
    QBPopupType type;
    const char* label;          // with the passed text "NAME"
    const char* buttons;        // the buttons' texts in the order they are made
    bool list;
    bool progress;
};

const juce::String passed { "NAME" };

// Every type's label for the passed text "NAME", and its buttons.
const std::vector<TypeCase> typeCases {
    { QBPopupType::presetSystemFailed,      "Failed to create preset system on your drive.\r\n\r\nPlease contact support if the problem persists.", "Ok", false, false },
    { QBPopupType::spare1,                  "", "Ok", false, false },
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
    { QBPopupType::spare20,                 "", "Ok", false, false },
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

juce::String buttonTexts (const QBPopupContent& content)
{
    juce::StringArray texts;

    for (const auto& button : content.buttons)
        texts.add (button.text);

    return texts.joinIntoString (" ");
}

class QBPopupControllerTest : public ::testing::Test
{
protected:
    static void runMessageLoop()    { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

    std::vector<QBPopupType> openTypes() const
    {
        std::vector<QBPopupType> types;

        for (const auto& popup : popups.getPopupQueue())
            types.push_back (popup->getType());

        return types;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    QBPopupController popups;
};

//==============================================================================
TEST (QBPopupContent, EveryTypeHasItsTextTitleButtonsListAndProgressBar)
{
    ASSERT_EQ (typeCases.size(), (size_t) numPopupTypes);

    for (size_t i = 0; i < typeCases.size(); ++i)
    {
        const auto& c = typeCases[i];
        SCOPED_TRACE ((int) c.type);
        ASSERT_EQ ((size_t) c.type, i);

        const auto content = QBPopupContent::forType (c.type, passed);

        EXPECT_EQ (content.labelText, juce::String (c.label));
        EXPECT_EQ (content.title, i <= 20 ? "ERROR" : "WARNING");
        EXPECT_EQ (buttonTexts (content), juce::String (c.buttons));
        EXPECT_EQ (content.showsList, c.list);
        EXPECT_EQ (content.listText, c.list ? passed : juce::String());
        EXPECT_EQ (content.showsProgressBar, c.progress);
    }
}

TEST (QBPopupContent, AnImportFailureWithoutDetailSaysTheFileMayBeDamaged)
{
    EXPECT_EQ (QBPopupContent::getLabelText (QBPopupType::packImportFailed, {}),
               "Failed to import pack.\r\n\r\nThe file may be damaged.");
    EXPECT_EQ (QBPopupContent::getLabelText (QBPopupType::packImportFailed, "no pack.kvx"),
               "Failed to import pack:\r\n\r\nno pack.kvx");
}

TEST (QBPopupContent, ButtonsReportTheirResultsAndTakeTheirKeys)
{
    struct Case { QBPopupType type; std::vector<std::tuple<const char*, int, int>> buttons; };

    const auto escape = juce::KeyPress::escapeKey;
    const auto enter = juce::KeyPress::returnKey;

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
    int calls = 0;
    popups.addPopupMessage (QBPopupType::samplesMissing, "a.wav", [&] (int) { ++calls; });
    popups.addPopupMessage (QBPopupType::newerVersion);

    for (const auto* text : { "b.wav", "", "a.wav", "b", "c.wav" })
        popups.addPopupMessage (QBPopupType::samplesMissing, text, [&] (int) { calls += 100; });

    ASSERT_EQ (openTypes(), (std::vector<QBPopupType> { QBPopupType::samplesMissing, QBPopupType::newerVersion }));
    EXPECT_EQ (popups.getPopupQueue()[0]->getContent().listText, "a.wav\r\nb.wav\r\nc.wav")
        << "empty text and text already in the list add nothing";

    popups.removePopupMessage (QBPopupType::samplesMissing, QBPopupController::resultOk);
    EXPECT_EQ (calls, 1) << "only the first report's callback hears the answer";
}

TEST_F (QBPopupControllerTest, RemovingAnswersTheNewestOfTheTypeAndNothingWhenNoneIsOpen)
{
    std::vector<int> answers;
    const auto record = [&] (int tag) { return [&answers, tag] (int result) { answers.push_back (tag * 10 + result); }; };

    popups.addPopupMessage (QBPopupType::loadingProgress, {}, record (1));
    popups.addPopupMessage (QBPopupType::presetLoadFailed, "x", record (2));
    popups.addPopupMessage (QBPopupType::loadingProgress, {}, record (3));

    popups.removePopupMessage (QBPopupType::loadingProgress, 0);
    EXPECT_EQ (answers, std::vector<int> { 30 });
    EXPECT_EQ (openTypes(), (std::vector<QBPopupType> { QBPopupType::loadingProgress, QBPopupType::presetLoadFailed }));

    popups.removePopupMessage (QBPopupType::exportingProgress, 0);
    popups.removePopupMessage (QBPopupType::loadingProgress, 0);
    popups.removePopupMessage (QBPopupType::loadingProgress, 0);
    EXPECT_EQ (answers, (std::vector<int> { 30, 10 }));
    EXPECT_EQ (openTypes(), std::vector<QBPopupType> { QBPopupType::presetLoadFailed });
}

TEST_F (QBPopupControllerTest, AButtonPressAnswersThenClosesAndOnlyTheLastCloseIsReported)
{
    std::vector<int> answers;
    int lastClosed = 0;
    popups.onLastPopupClosed = [&] { ++lastClosed; };

    popups.addPopupMessage (QBPopupType::presetLoadFailed, "x", [&] (int r) { answers.push_back (r); });
    popups.addPopupMessage (QBPopupType::confirmDeletePack, "Drums", [&] (int r) { answers.push_back (r); });

    auto* question = popups.getNewestPopup();
    ASSERT_NE (question, nullptr);
    EXPECT_FALSE (popups.pressButton (*question, QBPopupController::resultOk)) << "a question has no Ok";
    EXPECT_TRUE (popups.pressButton (*question, QBPopupController::resultCancel));
    EXPECT_FALSE (popups.pressButton (*question, QBPopupController::resultYes)) << "it has gone";
    EXPECT_EQ (lastClosed, 0);

    EXPECT_TRUE (popups.pressButton (*popups.getNewestPopup(), QBPopupController::resultOk));
    EXPECT_EQ (answers, (std::vector<int> { -1, 3 }));
    EXPECT_EQ (lastClosed, 1);

    // Closing by removal is the owner's doing, not the user's: no report.
    std::atomic<double> progress { 0.0 };
    popups.addPopupMessage (QBPopupType::exportingProgress, {}, {}, &progress);
    EXPECT_EQ (popups.getNewestPopup()->getProgress(), &progress);
    popups.removePopupMessage (QBPopupType::exportingProgress, 0);
    EXPECT_TRUE (popups.getPopupQueue().empty());
    EXPECT_EQ (lastClosed, 1);
}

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

TEST_F (QBPopupControllerTest, AddsAndRemovalsFromAnotherThreadArriveInPostingOrder)
{
    std::vector<int> answers;

    std::thread job ([&]
    {
        popups.addPopupMessage (QBPopupType::loadingProgress, {}, [&] (int r) { answers.push_back (r); });
        popups.addPopupMessage (QBPopupType::packImportFailed, {});
        popups.removePopupMessage (QBPopupType::loadingProgress, 0);
        popups.addPopupMessage (QBPopupType::loadingProgress, {}, [&] (int r) { answers.push_back (10 + r); });
    });
    job.join();

    EXPECT_TRUE (popups.getPopupQueue().empty()) << "nothing happens on the job's thread";
    runMessageLoop();

    EXPECT_EQ (answers, std::vector<int> { 0 });
    EXPECT_EQ (openTypes(), (std::vector<QBPopupType> { QBPopupType::packImportFailed, QBPopupType::loadingProgress }));
}

TEST (QBPopupControllerLifetime, ACallPostedToAControllerThatHasGoneDoesNothing)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    bool called = false;

    {
        QBPopupController popups;
        popups.addPopupMessage (QBPopupType::confirmDeletePreset, {}, [&] (int) { called = true; });

        std::thread job ([&]
        {
            popups.addPopupMessage (QBPopupType::presetLoadFailed, "late");
            popups.removePopupMessage (QBPopupType::confirmDeletePreset, 1);
        });
        job.join();
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (called) << "a controller that goes calls no callback of its open popups";
}

} // namespace
