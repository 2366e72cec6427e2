// The master page as an open editor shows it at 1024 x 768 and at 1266 x 950: the master
// effects on, with three effects and the second slot selected, and off.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBEditor.h"
#include "editor/layers/QBMasterPanel.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBMaster.h"

namespace
{
/** The master chain with a reverb, a delay (selected) and a filter that is switched off. */
void fillChain (QBAudioProcessorGraph& chain)
{
    chain.rebuildSlots (0, effectReverb, true);
    chain.rebuildSlots (2, effectFilter, true);
    chain.setSlotBypassed (2, true);
    chain.rebuildSlots (1, effectDelay, true);
}

juce::Image masterPage()
{
    QBProcessor processor;
    const auto& sizes = SnapshotSheet::editorSizes;
    SnapshotSheet sheet ({ "editor " + SnapshotSheet::describe (sizes[0]), "editor " + SnapshotSheet::describe (sizes[1]) }, 1260, 610);
    fillChain (processor.getManager().getMaster().getEffectChain());
    processor.getManager().getModulationEngine (0).addModulationToParamsList ("VOLUME MASTER", QBModulationParameter (0.6f, 0.0f, false), true);

    const std::pair<const char*, bool> states[] {
        { "master effects on: reverb, delay (selected), filter switched off; volume 0.6, modulated", true },
        { "master effects off; volume 0.6, modulated", false },
    };

    for (const auto& [title, on] : states)
    {
        sheet.addRow (title);

        for (auto size : sizes)
        {
            sheet.addCell (SnapshotRegistry::renderPage (processor, size, (int) QBEditorPanel::master, [on = on] (QBEditor& editor)
            {
                auto& master = editor.manager.getMaster();
                master.setVolume (0.6f, false);
                master.getEffectChain().setActive (on);
                auto& page = *editor.masterPanel;
                page.meter->showLevels (-9.0f, -12.0f);

                // The switch's thumb ends its glide and the volume's modulation takes one reading.
                for (int tick = 0; tick < 20 && page.fxSwitch->isTimerRunning(); ++tick)
                    page.fxSwitch->timerCallback();

                page.timerCallback();
            }));
        }
    }

    return sheet.render();
}
} // namespace

BRINDLEX_SNAPSHOT ("layers/master_page", masterPage);
