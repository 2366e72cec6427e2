// The effects page as an open editor shows it at 1024 x 768 and at 1266 x 950: its four columns
// in the three states (a layer off, a layer with its effects off, layers with effects), the slot
// rows selected, not selected, EMPTY and selected, under a drag and switched off, the FX switch
// on, off and halfway, and a slot stack in the middle of a re-order drag.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBEditor.h"
#include "editor/framework/QBEffectsPanel.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/layers/QBAnimatedStack.h"
#include "editor/layers/QBEffectSelector.h"
#include "editor/layers/QBLayerEffectsComponent.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/sampler/QBLayer.h"

#include <functional>

namespace
{
/** The instrument as the sheets show it, put back as it was when the sheet is done: layer 1
    with four effects, the third switched off; layer 2 with its effects off; layer 3 off; layer 4
    with a delay and empty slots, the empty second slot selected. */
struct PageStates
{
    explicit PageStates (QBManager& m) : manager (m)
    {
        auto& first = chain (0);
        first.rebuildSlots (0, effectReverb, true);
        first.rebuildSlots (1, effectDelay, true);
        first.rebuildSlots (2, effectDistortion, true);
        first.rebuildSlots (3, effectCompressor, true);
        first.setSlotBypassed (2, true);
        first.setSelectedSlot (1, true);

        chain (1).rebuildSlots (0, effectChorus, true);
        chain (1).setActive (false);
        manager.getLayer (2).setActive (false, true);

        chain (3).rebuildSlots (0, effectDelay, true);
        chain (3).setSelectedSlot (1, true);
        manager.setCurrentEditorPanel (QBEditorPanel::effects);
    }

    ~PageStates()
    {
        for (int layer = 0; layer < 4; ++layer)
        {
            for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
            {
                chain (layer).setSlotBypassed (slot, false);
                chain (layer).rebuildSlots (slot, effectEmpty, true);
            }

            chain (layer).setSelectedSlot (0, true);
            chain (layer).setActive (true);
            manager.getLayer (layer).setActive (true, true);
        }

        manager.setCurrentEditorPanel (QBEditorPanel::main);
    }

    QBAudioProcessorGraph& chain (int layer)    { return manager.getLayer (layer).getEffectChain(); }

    QBManager& manager;
};

void withEffectsPage (juce::Point<int> size, const std::function<void (QBEditor&)>& use)
{
    SnapshotRegistry::withEditor (size.x, size.y, [&] (QBEditor& editor)
    {
        PageStates states (editor.manager);
        use (editor);
    });
}

QBLayerEffectsComponent& column (QBEditor& editor, int layer)
{
    return *editor.effectsPanel->layerViews[(size_t) layer];
}

juce::Image pageSheet()
{
    SnapshotSheet sheet ({ "" }, 1280, 720);

    for (auto size : SnapshotSheet::editorSizes)
    {
        withEffectsPage (size, [&] (QBEditor& editor)
        {
            sheet.addRow (SnapshotSheet::describe (size) + ": effects, effects off, layer off, an empty slot selected");
            sheet.addCell (SnapshotRegistry::snapshotOf (*editor.effectsPanel));
        });
    }

    return sheet.render();
}

juce::Image rowSheet()
{
    SnapshotSheet sheet ({ "selected", "not selected", "EMPTY, selected", "dragged over", "switched off" }, 330, 90);

    for (auto size : SnapshotSheet::editorSizes)
    {
        withEffectsPage (size, [&] (QBEditor& editor)
        {
            auto& first = *column (editor, 0).slotStack;
            auto& last = *column (editor, 3).slotStack;
            const auto picture = [] (QBEffectSelector& row) { return SnapshotRegistry::snapshotOf (row); };

            sheet.addRow (SnapshotSheet::describe (size));
            sheet.addCell (picture (*first.rows[1]), "DELAY, selected");
            sheet.addCell (picture (*first.rows[0]), "REVERB");
            sheet.addCell (picture (*last.rows[1]));

            auto& target = *first.rows[3];
            const juce::DragAndDropTarget::SourceDetails drag (first.rows[0]->getDragDescription(), &first.rows[0]->nameButton, {});
            target.nameButton.itemDragEnter (drag);
            sheet.addCell (picture (target), "COMPRESSOR, REVERB over it");
            target.nameButton.itemDragExit (drag);

            sheet.addCell (picture (*first.rows[2]), "DISTORTION, off");
        });
    }

    return sheet.render();
}

juce::Image switchSheet()
{
    SnapshotSheet sheet ({ "on", "off", "halfway off" }, 200, 60);

    for (auto size : SnapshotSheet::editorSizes)
    {
        withEffectsPage (size, [&] (QBEditor& editor)
        {
            // Each switch over its column, whose colour its track stands on.
            const auto picture = [&] (int layer)
            {
                auto& shown = column (editor, layer);
                return SnapshotRegistry::snapshotOf (shown).getClippedImage (shown.fxSwitch->getBounds());
            };

            auto& button = *column (editor, 0).fxSwitch;
            sheet.addRow (SnapshotSheet::describe (size));
            sheet.addCell (picture (0));
            sheet.addCell (picture (1), "LAYER 2, off");

            button.setToggleState (false, juce::dontSendNotification);
            button.startTimer (QBSwitchButton::glideIntervalMs);

            for (int tick = 0; tick < 5; ++tick)
                button.timerCallback();

            sheet.addCell (picture (0));
            button.stopTimer();
            button.setToggleState (true, juce::dontSendNotification);
            button.resized();
        });
    }

    return sheet.render();
}

/** A mouse event on a row's own area, pressed at `press`. */
juce::MouseEvent eventOn (QBEffectSelector& row, juce::Point<float> at, juce::Point<float> press, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &row, &row, now, press, now, 1, dragged };
}

juce::Image stackSheet()
{
    SnapshotSheet sheet ({ "at rest", "row 1 past row 2, half slid", "row 1 at the bottom, slid" }, 330, 260);

    for (auto size : SnapshotSheet::editorSizes)
    {
        withEffectsPage (size, [&] (QBEditor& editor)
        {
            auto& stack = *column (editor, 0).slotStack;
            auto& row = *stack.rows[0];
            const auto rowHeight = stack.rowArea.getHeight();
            const juce::Point<float> press (4.0f, (float) rowHeight / 2.0f);

            sheet.addRow (SnapshotSheet::describe (size));
            sheet.addCell (SnapshotRegistry::snapshotOf (stack));

            // The press as a shown stack takes it (the tool's editor is on no screen).
            stack.draggedRow = &row;
            stack.dragOffset = 0;
            stack.mouseDrag (eventOn (row, press.translated (0.0f, (float) (rowHeight + rowHeight / 3)), press, true));

            for (int tick = 0; tick < 5; ++tick)
                stack.timerCallback();

            sheet.addCell (SnapshotRegistry::snapshotOf (stack));

            stack.mouseDrag (eventOn (row, press.translated (0.0f, (float) (3 * rowHeight)), press, true));

            while (stack.isTimerRunning())
                stack.timerCallback();

            sheet.addCell (SnapshotRegistry::snapshotOf (stack));

            // Let go where it started: nothing is re-ordered.
            stack.mouseDrag (eventOn (row, press, press, true));
            stack.mouseUp (eventOn (row, press, press, true));
        });
    }

    return sheet.render();
}
} // namespace

BRINDLEX_SNAPSHOT ("layers/effects_page", pageSheet);
BRINDLEX_SNAPSHOT ("layers/effect_rows", rowSheet);
BRINDLEX_SNAPSHOT ("layers/fx_switch", switchSheet);
BRINDLEX_SNAPSHOT ("layers/effect_stack_drag", stackSheet);
