// The controls page as an open editor shows it at 1024 x 768 and at 1266 x 950: a new
// instrument's four columns, and columns edited, switched off and moved by modulation engines.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBControlsPanel.h"
#include "editor/framework/QBEditor.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"

#include <functional>

namespace
{
/** The controls page of an editor of this size, once `prepare` has run and the columns have
    read the modulation engines. */
juce::Image renderControls (QBProcessor& processor, juce::Point<int> size, const std::function<void (QBManager&)>& prepare)
{
    // The order inside the callback matters: `prepare` edits the engines first, and only then are
    // the columns ticked, so that they read the edited values.
    return SnapshotRegistry::renderPage (processor, size, (int) QBEditorPanel::controls, [&] (QBEditor& editor)
    {
        prepare (processor.getManager());

        // The highlights end their slides and the modulation display takes one reading.
        for (auto& column : editor.controlsPanel->layerViews)
        {
            // The timer callbacks are called directly instead of waiting for real time to pass,
            // which makes the picture independent of the machine's speed.
            column->timerCallback();

            // Ticks until the selector stops its own timer. The limit of 20 keeps a slide that
            // does not settle from hanging the run.
            for (int tick = 0; tick < 20 && column->voiceModeSelector->isTimerRunning(); ++tick)
                column->voiceModeSelector->timerCallback();

            // The octave selector is asked whether it is sliding, not whether its timer runs, so
            // this loop ends with the slide even if the timer goes on.
            for (int tick = 0; tick < 20 && column->octaveSelector->isSliding(); ++tick)
                column->octaveSelector->timerCallback();
        }
    });
}

// Links one modulation engine, counted from 0, to a parameter. The parameter is found by its text,
// such as "FINE LAYER 1", where layers count from 1, so the spelling has to match exactly.
void modulate (QBManager& manager, int engine, const juce::String& name, float amount, float rangePosition)
{
    manager.getModulationEngine (engine).addModulationToParamsList (name, QBModulationParameter (amount, rangePosition, false), true);
}

// The untouched instrument has to be drawn first, because the second row edits the same processor
// and nothing is reset in between.
juce::Image controlsPage()
{
    QBProcessor processor;
    SnapshotSheet sheet ({ "editor " + SnapshotSheet::describe (SnapshotSheet::editorSizes[0]),
                           "editor " + SnapshotSheet::describe (SnapshotSheet::editorSizes[1]) }, 1260, 610);

    sheet.addRow ("a new instrument: four columns on, Poly, no modulation");

    for (auto size : SnapshotSheet::editorSizes)
        sheet.addCell (renderControls (processor, size, [] (QBManager&) {}));

    sheet.addRow ("1: Mono, glide 35 %, transpose +7, fine -40, octave +12, modulated; 2: off; "
                  "3: Legato, transpose -12, octave -24, envelope edited, octave modulated to -1; 4: modulated at +1");

    // The edits run once per size on the same instrument. The setters take absolute values, not
    // steps, so the second run ends at the same settings as the first.
    for (auto size : SnapshotSheet::editorSizes)
    {
        sheet.addCell (renderControls (processor, size, [] (QBManager& manager)
        {
            auto& first = manager.getLayer (0).getSamplerEngine();
            first.setVoiceMode (QBVoiceMode::Mono, false, false);
            first.setGlide (0.35f, false, false);
            first.setTranspose (7, false, false);
            first.setFine (-40.0f, false, false);
            // The octave is a position, with 2 as the centre: 3 gives (3 - 2) x 12 = +12, and the
            // 0 set for the third layer gives (0 - 2) x 12 = -24, as the row title says.
            first.setOctave (3, false, false);
            modulate (manager, 0, "FINE LAYER 1", 1.0f, 0.0f);
            modulate (manager, 1, "TRANSPOSE LAYER 1", -1.0f, 0.0f);
            modulate (manager, 2, "OCTAVE LAYER 1", 1.0f, 0.0f);

            manager.getLayer (1).setActive (false, false);

            auto& third = manager.getLayer (2).getSamplerEngine();
            third.setVoiceMode (QBVoiceMode::Legato, false, false);
            third.setTranspose (-12, false, false);
            third.setOctave (0, false, false);
            third.setAttack (0.15f, false, false);
            third.setDecay (0.6f, false, false);
            third.setSustain (0.4f, false, false);
            third.setRelease (0.3f, false, false);
            // Engine 3 also drives layer 4's octave below, in the opposite direction, so one
            // engine is shown moving two columns.
            modulate (manager, 3, "OCTAVE LAYER 3", -1.0f, -0.5f);

            // Layer 4 keeps its own settings; whatever differs from a new column there comes from
            // these three modulations.
            modulate (manager, 0, "FINE LAYER 4", 1.0f, 0.5f);
            modulate (manager, 1, "TRANSPOSE LAYER 4", 1.0f, 0.5f);
            modulate (manager, 3, "OCTAVE LAYER 4", 1.0f, 0.5f);
        }));
    }

    return sheet.render();
}
} // namespace

BRINDLEX_SNAPSHOT ("layers/controls_page", controlsPage);
