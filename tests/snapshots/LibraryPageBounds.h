#pragma once

// Where the library page lies in an editor of a given size, for the sheets that draw its parts
// at the sizes the page gives them.

#include "SnapshotRegistry.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBEditor.h"
#include "editor/library/QBLibraryPanel.h"

#include <memory>

/** The library page's bounds in an editor of this size (the shared instrument's editor). */
inline juce::Rectangle<int> libraryPageBounds (int width, int height)
{
    const QBEditor::ScopedDisplayHeight display (1080);
    auto& processor = SnapshotRegistry::getProcessor();
    processor.getManager().setEditorSize (width, height);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    const auto bounds = dynamic_cast<QBEditor&> (*editor).libraryPanel->getBounds();
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    processor.getManager().setEditorSize (1024, 768);
    return bounds;
}
