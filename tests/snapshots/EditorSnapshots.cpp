// The editor as a musician sees it at 1024 x 768: each page 0 to 9 and both overlays.

#include "SnapshotRegistry.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBEditor.h"

namespace
{
/** The instrument's editor opened on `page`, with `overlay` over it, drawn and closed again. */
juce::Image renderEditor (QBEditorPanel page, QBExtraPanel overlay = QBExtraPanel::none)
{
    // Fixes the display height the editor sees, so the picture does not depend on the screen of
    // the machine. It must outlive the editor.
    const QBEditor::ScopedDisplayHeight display (1080);
    auto& processor = SnapshotRegistry::getProcessor();
    auto& manager = processor.getManager();
    manager.setEditorSize (1024, 768);
    // The editor always opens on the main page, and any other page is reached by switching while
    // it is open.
    manager.setCurrentEditorPanel (QBEditorPanel::main);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    if (page != QBEditorPanel::main)
        manager.setCurrentEditorPanel (page);

    if (overlay != QBExtraPanel::none)
        manager.setCurrentExtraPanel (overlay);

    auto image = SnapshotRegistry::renderComponent (*editor, 1024, 768);

    // JUCE's processor remembers its active editor. It has to be told before the deletion, or the
    // next `createEditorIfNeeded` would return the deleted one.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    // The panel choices live in the shared manager, so both go back to their defaults for the next
    // snapshot.
    manager.setCurrentExtraPanel (QBExtraPanel::none);
    manager.setCurrentEditorPanel (QBEditorPanel::main);
    return image;
}

// The position in this list is the page number cast to QBEditorPanel, so the order must follow
// that enum.
const char* const pageNames[] { "main", "controls", "effects", "modulation", "master", "sound-editor", "arpeggiator",
                                "library", "xy-pad", "chords" };

// The constant exists only so that its initialiser registers the pages at start-up. `page` is
// captured by value because the pictures are drawn after the loop has ended.
const bool pagesRegistered = []
{
    for (int page = 0; page < 10; ++page)
        SnapshotRegistry::getInstance().add ("editor/page-" + juce::String (page) + "-" + pageNames[page],
                                             [page] { return renderEditor ((QBEditorPanel) page); });

    return true;
}();

BRINDLEX_SNAPSHOT ("editor/overlay-1-info", [] { return renderEditor (QBEditorPanel::main, QBExtraPanel::info); });
BRINDLEX_SNAPSHOT ("editor/overlay-2-settings", [] { return renderEditor (QBEditorPanel::main, QBExtraPanel::settings); });
} // namespace
