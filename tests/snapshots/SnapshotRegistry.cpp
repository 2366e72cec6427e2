/*
 * Collects named render functions and hands them out in name order, and gives them the means to
 * draw: components rendered at a set size, and real editors opened on one shared processor. That
 * processor is created on first request and kept between snapshots, so a change one of them makes
 * is seen by the next. releaseProcessor has to run while JUCE is still initialised, because the
 * holder is a static that would otherwise be destroyed only after main has returned.
 */
#include "SnapshotRegistry.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBControlsPanel.h"
#include "editor/framework/QBEditor.h"

#include <algorithm>

namespace
{
std::unique_ptr<QBProcessor>& processorHolder()
{
    static std::unique_ptr<QBProcessor> processor;
    return processor;
}
} // namespace

SnapshotRegistry& SnapshotRegistry::getInstance()
{
    // Built on the first call, so it is ready even for registrations made during static
    // initialisation.
    static SnapshotRegistry registry;
    return registry;
}

void SnapshotRegistry::add (const juce::String& name, Render render)
{
    jassert (std::none_of (snapshots.begin(), snapshots.end(), [&] (const Snapshot& s) { return s.name == name; }));
    snapshots.push_back ({ name, std::move (render) });
}

std::vector<SnapshotRegistry::Snapshot> SnapshotRegistry::getSnapshots() const
{
    auto sorted = snapshots;
    std::sort (sorted.begin(), sorted.end(), [] (const Snapshot& a, const Snapshot& b) { return a.name < b.name; });
    return sorted;
}

juce::Image SnapshotRegistry::renderComponent (juce::Component& component, int width, int height)
{
    component.setSize (width, height);
    return snapshotOf (component);
}

juce::Image SnapshotRegistry::snapshotOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

void SnapshotRegistry::withEditor (int width, int height, const std::function<void (QBEditor&)>& use)
{
    const QBEditor::ScopedDisplayHeight display (1080);
    auto& processor = getProcessor();
    // The size is stored before the editor is created, so the editor can open with it.
    processor.getManager().setEditorSize (width, height);

    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    use (*dynamic_cast<QBEditor*> (created.get()));

    // The processor must forget the editor before `created` deletes it on return; JUCE asserts
    // otherwise.
    processor.editorBeingDeleted (created.get());
}

juce::Image SnapshotRegistry::renderPage (QBProcessor& processor, juce::Point<int> size, int page,
                                          const std::function<void (QBEditor&)>& prepare)
{
    auto& manager = processor.getManager();
    const QBEditor::ScopedDisplayHeight display (1080);
    manager.setEditorSize (size.x, size.y);
    std::unique_ptr<QBEditor> editor (dynamic_cast<QBEditor*> (processor.createEditorIfNeeded()));
    manager.setCurrentEditorPanel ((QBEditorPanel) page);
    prepare (*editor);

    // Every page fills the same area of the editor.
    auto image = renderComponent (*editor, size.x, size.y);
    // Read now, since the panel goes away with the editor, while the crop comes last.
    const auto pageBounds = editor->controlsPanel->getBounds();
    manager.setCurrentEditorPanel (QBEditorPanel::main);
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    return image.getClippedImage (pageBounds);
}

QBProcessor& SnapshotRegistry::getProcessor()
{
    auto& processor = processorHolder();

    if (processor == nullptr)
        processor = std::make_unique<QBProcessor>();

    return *processor;
}

void SnapshotRegistry::releaseProcessor()
{
    processorHolder().reset();
}
