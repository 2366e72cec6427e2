#include "core/QBManager.h"
#include "core/QBProcessor.h"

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
