#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBEditor.h"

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
