#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBEditor.h"
#include "editor/framework/QBPopupController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

TEST (QBEditorTests, OpensAtTheStoredEditorSizeWithoutADisplay)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    QBProcessor processor;
    processor.getManager().setEditorSize (1200, 900);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 900);

    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (snapshot.getWidth(), 1200);

    processor.editorBeingDeleted (editor.get());
}

TEST (QBEditorTests, SizeLimitsAreFourByThreeFromThirtyToNinetyFivePercentOfTheDisplayHeight)
{
    struct Case { int displayHeight, minWidth, minHeight, maxWidth, maxHeight; };

    for (const auto& c : { Case { 1000, 400, 300, 1266, 950 },
                           Case { 1200, 480, 360, 1520, 1140 },
                           Case { 768, 307, 230, 972, 729 } })
    {
        const auto limits = QBEditor::sizeLimitsFor (c.displayHeight);
        EXPECT_EQ (limits.minWidth, c.minWidth) << c.displayHeight;
        EXPECT_EQ (limits.minHeight, c.minHeight) << c.displayHeight;
        EXPECT_EQ (limits.maxWidth, c.maxWidth) << c.displayHeight;
        EXPECT_EQ (limits.maxHeight, c.maxHeight) << c.displayHeight;
    }

    const auto limits = QBEditor::sizeLimitsFor (1000);
    EXPECT_EQ (limits.hold (12, 9), juce::Point<int> (400, 300));
    EXPECT_EQ (limits.hold (100000, 100000), juce::Point<int> (1266, 950));
    EXPECT_EQ (limits.hold (1024, 768), juce::Point<int> (1024, 768));
    EXPECT_EQ (limits.hold (2000, 100), juce::Point<int> (1266, 300));
}

TEST (QBPopupControllerTests, MissingSampleReportsJoinOnePopup)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    QBPopupController popups;

    popups.addPopupMessage (QBPopupType::missingSamples, "a.wav");
    popups.addPopupMessage (QBPopupType::missingSamples, "b.wav");
    popups.addPopupMessage (QBPopupType::missingSamples, "a.wav");
    popups.addPopupMessage (QBPopupType::newerVersion, {});

    ASSERT_EQ (popups.getMessages().size(), 2u);
    EXPECT_EQ (popups.getMessages()[0].text, "a.wav\nb.wav");
    EXPECT_EQ (popups.getMessages()[1].type, QBPopupType::newerVersion);
    EXPECT_EQ (QBPopupController::headlineFor (QBPopupType::newerVersion),
               "The preset or plugin state was saved with newer version of Brindlex");
}

TEST (QBPopupControllerTests, MessagesFromOtherThreadsArriveOnTheMessageThreadAndAnswersReachTheirCaller)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    QBPopupController popups;
    int answer = -1;

    std::thread worker ([&] { popups.addPopupMessage (QBPopupType::deleteSounds, "kick.wav", [&] (int result) { answer = result; }); });
    worker.join();

    EXPECT_TRUE (popups.getMessages().empty());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_EQ (popups.getMessages().size(), 1u);

    popups.dismissCurrent (1);
    EXPECT_EQ (answer, 1);
    EXPECT_TRUE (popups.getMessages().empty());
}
