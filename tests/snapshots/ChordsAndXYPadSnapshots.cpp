// The chords page and the XY pad page as an open editor shows them at 1024 x 768 and at
// 1266 x 950: the chords all off and one column on with its bend; the pad off and moving with
// four, three and two layers, in a plug-in and in the standalone program.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBEditor.h"
#include "editor/performance/QBChordsPanel.h"
#include "editor/performance/QBXYPadPanel.h"
#include "engine/performance/QBChordEngine.h"
#include "engine/performance/QBXYPadEngine.h"
#include "engine/sampler/QBLayer.h"

#include <functional>

namespace
{
/** The page of an editor of this size, with `prepare` run on the instrument once it shows. */
juce::Image renderPerformancePage (QBProcessor& processor, juce::Point<int> size, QBEditorPanel page,
                                   const std::function<void (QBManager&)>& prepare)
{
    // The page travels as an int, and the lambda ignores the editor it is handed because `prepare`
    // changes only the instrument behind it.
    return SnapshotRegistry::renderPage (processor, size, (int) page, [&] (QBEditor&) { prepare (processor.getManager()); });
}

// Both rows share one processor, so their order matters: the first row must be drawn before
// anything is edited, as the second leaves layer 2 switched on.
juce::Image chordsPage()
{
    // An instrument of this function's own, not the registry's shared one, so the edits below
    // disappear with it and need no undoing.
    QBProcessor processor;
    SnapshotSheet sheet ({ "editor " + SnapshotSheet::describe (SnapshotSheet::editorSizes[0]),
                           "editor " + SnapshotSheet::describe (SnapshotSheet::editorSizes[1]) }, 1260, 610);

    sheet.addRow ("all four columns off, as a new instrument has them");

    for (auto size : SnapshotSheet::editorSizes)
        sheet.addCell (renderPerformancePage (processor, size, QBEditorPanel::chords, [] (QBManager&) {}));

    sheet.addRow ("layer 2 on: E Major, Minor7, octave +12, first inversion, offsets, random strum, bend on");

    for (auto size : SnapshotSheet::editorSizes)
    {
        sheet.addCell (renderPerformancePage (processor, size, QBEditorPanel::chords, [] (QBManager& manager)
        {
            // Layers count from 0 here and from 1 in the row title, so index 1 is layer 2.
            auto& chords = manager.getLayer (1).getChordEngine();
            chords.enabled = true;
            // These are positions in lists, spelled out by the row title: key 4 is E when C is 0,
            // and an `octaveOffset` of 3 is the +12 of the title, not three octaves.
            chords.key = 4;
            chords.scale = 1;
            chords.chordType = 7;
            chords.octaveOffset = 3;
            chords.inversion = 3;
            chords.velocityOffset = 40;
            chords.strumOffset = 25;
            chords.strumOffsetMode = 2;
            chords.bendEnabled = true;
            chords.bendAmount = 60;
            // The fields above are written directly, so this single call after the last of them
            // announces the whole set. A field added below it would change without notice.
            chords.notifyChordSettingsChanged();
        }));
    }

    return sheet.render();
}

// One processor passes through five states at two sizes, ten cells in all. The pad carries its
// settings from cell to cell, so every cell first returns it to a common start.
juce::Image xyPadPage()
{
    QBProcessor processor;
    SnapshotSheet sheet ({ "editor " + SnapshotSheet::describe (SnapshotSheet::editorSizes[0]),
                           "editor " + SnapshotSheet::describe (SnapshotSheet::editorSizes[1]) }, 1260, 610);

    struct State
    {
        const char* title;
        bool standalone, active, moving, synced;
        // An initializer_list does not own its numbers. Initialising `states` in place keeps them
        // alive as long as the array; a State copied out to live longer would point at nothing.
        std::initializer_list<int> disabledLayers;
        QBMovementShapes shape;
    };

    // Disabled layers count from 0: { 3 } leaves layers 0, 1 and 2, while { 1, 2 } leaves 0 and 3.
    const State states[] {
        { "plug-in, pad off, four layers", false, false, false, false, {}, QBMovementShapes::Circle },
        { "plug-in, pad on, moving (square, 2.5 Hz), four layers", false, true, true, false, {}, QBMovementShapes::Square },
        { "plug-in, pad on, synced (RATE), three layers", false, true, true, true, { 3 }, QBMovementShapes::Triangle },
        { "plug-in, pad on, movement off, two layers (shapes 2 to 5 unavailable)", false, true, false, false, { 1, 2 }, QBMovementShapes::Circle },
        { "standalone program, pad on, moving: SYNC disabled", true, true, true, false, {}, QBMovementShapes::RandomMove },
    };

    for (const auto& state : states)
    {
        sheet.addRow (state.title);

        for (auto size : SnapshotSheet::editorSizes)
        {
            // Declared before the editor is created and kept until the cell is drawn, so that the
            // editor is both built and painted as the wanted kind of program.
            const QBProgramKind::ScopedOverride kind (state.standalone);
            sheet.addCell (renderPerformancePage (processor, size, QBEditorPanel::xyPad, [&state] (QBManager& manager)
            {
                auto& pad = manager.getXYPad();
                // The pad still holds the previous cell's state, so movement and pad go off and
                // all four layers come back on. Without this the fifth row would inherit layers 1
                // and 2 disabled from the fourth.
                pad.setMovementActive (false);
                pad.setActive (false);

                for (int layer = 0; layer < 4; ++layer)
                    pad.setLayerEnabled (layer, true);

                for (auto layer : state.disabledLayers)
                    pad.setLayerEnabled (layer, false);

                pad.setActive (state.active);
                pad.setMovementActive (state.moving);
                pad.setMovementSyncActive (state.synced);
                pad.setMovementShapeSelected (state.shape);
                // Frequency and amplitude are the same in every state, so the rows differ only by
                // program kind, switches, shape, layers and position.
                pad.setMovementFrequency (2.5f);
                pad.setMovementShapeAmplitud (0.7f);
                // Two layers mix along the centre line.
                if (state.disabledLayers.size() == 2)
                    pad.setPosition (juce::MathConstants<float>::pi, 0.4f);
                else
                    pad.setPosition (-0.6f, 0.45f);
            }));
        }
    }

    return sheet.render();
}
} // namespace

BRINDLEX_SNAPSHOT ("performance/chords_page", chordsPage);
BRINDLEX_SNAPSHOT ("performance/xy_pad_page", xyPadPage);
