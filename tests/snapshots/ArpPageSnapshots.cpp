// The arpeggiator page in an open editor at 1024 x 768 and at 1266 x 950: with the sequencer off;
// on, 19 steps long with a running step; with the save panel open; with its layer off; with each
// lane open in turn (the other three as value boxes); and with pattern names of 29 and 30
// characters.

#include "SnapshotRegistry.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBEditor.h"
#include "editor/performance/QBArpPanel.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBArpsManager.h"
#include "engine/sampler/QBLayer.h"

#include <functional>

namespace
{
struct EditorSize { int width, height; };
constexpr EditorSize sizes[] { { 1024, 768 }, { 1266, 950 } };

const juce::String name29 ("Slow Rising Evening Arpeggios"), name30 ("Slow Rising Evening Arpeggio 2");

QBArpEngine& firstArp (QBManager& manager)     { return manager.getLayer (0).getArpEngine(); }

/** Varied steps in every lane, so that the bars and boxes show their range. */
void fillLanes (QBArpEngine& arp)
{
    arp.setRandomSeed (11);
    arp.randomVolumeSequence();
    arp.randomOctSequence();
    arp.randomPanSequence();
    arp.randomDensitySequence();
}

/** Puts the instance back as it was before a picture's state. */
void restore (QBManager& manager)
{
    auto& arps = manager.getArpsManager();
    auto& arp = firstArp (manager);
    arps.setShowSaveArpPanel (false);
    arps.setCurrentArpEnginePanel (QBArpEnginesPanels::layer1);
    arps.setCurrentSequencerType (QBArpSequencerType::volume);
    arp.resetVolumeSequence();
    arp.resetOctSequence();
    arp.resetPanSequence();
    arp.resetDensitySequence();
    arp.setSequencerLength (QBArpEngine::defaultSequencerLength, false);
    arp.setActive (false, false);
    arp.currentStep = 0;
    arp.emittedCount = 0;
    manager.getLayer (0).setActive (true, true);

    for (const auto& name : { name29, name30 })
        arps.removePattern (name);

    arps.resetLoadedPattern (0);
}

/** The editor at a size on the arpeggiator page after `prepare`, drawn and closed again. */
juce::Image renderPage (EditorSize size, const std::function<void (QBManager&, QBArpPanel&)>& prepare)
{
    const QBEditor::ScopedDisplayHeight display (1080);
    auto& processor = SnapshotRegistry::getProcessor();
    auto& manager = processor.getManager();
    manager.setEditorSize (size.width, size.height);
    manager.setCurrentEditorPanel (QBEditorPanel::main);

    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    auto& editor = *dynamic_cast<QBEditor*> (created.get());
    manager.setCurrentEditorPanel (QBEditorPanel::arpeggiator);

    auto& page = *editor.arpPanel;
    prepare (manager, page);

    // The lanes slide to their heights, and the running step is read.
    for (int tick = 0; tick < 4; ++tick)
        page.animationStep();

    auto image = SnapshotRegistry::renderComponent (editor, size.width, size.height);

    processor.editorBeingDeleted (created.get());
    created.reset();
    restore (manager);
    manager.setCurrentEditorPanel (QBEditorPanel::main);
    return image;
}

void registerPage (const juce::String& state, std::function<void (QBManager&, QBArpPanel&)> prepare)
{
    for (const auto size : sizes)
        SnapshotRegistry::getInstance().add ("arpeggiator/" + state + "-" + juce::String (size.width),
                                             [size, prepare] { return renderPage (size, prepare); });
}

const bool pagesRegistered = []
{
    registerPage ("1-sequencer-off", [] (QBManager& manager, QBArpPanel&) { firstArp (manager).setActive (true, false); });

    registerPage ("2-running-19-steps", [] (QBManager& manager, QBArpPanel&)
    {
        auto& arp = firstArp (manager);
        fillLanes (arp);
        arp.setSequencerActive (true, false);
        arp.setSequencerLength (19, false);
        arp.currentStep = 6;
        arp.emittedCount = 1;
    });

    registerPage ("3-save-panel", [] (QBManager& manager, QBArpPanel&)
    {
        manager.getArpsManager().loadPattern (manager.getArpsManager().getPatterns().front().name);
        manager.getArpsManager().setShowSaveArpPanel (true);
    });

    registerPage ("4-layer-off", [] (QBManager& manager, QBArpPanel&) { manager.getLayer (0).setActive (false, true); });

    const char* const laneNames[] { "volume", "octave", "pan", "density" };

    for (int lane = 0; lane < 4; ++lane)
        registerPage ("5-lane-" + juce::String (lane) + "-" + laneNames[lane], [lane] (QBManager& manager, QBArpPanel&)
        {
            auto& arp = firstArp (manager);
            fillLanes (arp);
            arp.setSequencerActive (true, false);
            manager.getArpsManager().setCurrentSequencerType ((QBArpSequencerType) lane);
        });

    for (const auto& name : { name29, name30 })
        registerPage ("6-pattern-name-" + juce::String (name.length()), [name] (QBManager& manager, QBArpPanel&)
        {
            manager.getArpsManager().savePattern (name);
        });

    return true;
}();
} // namespace
