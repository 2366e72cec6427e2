// The layers strip's page tabs and its playing strip (wheels and keys) in editors of 1024 x 768
// and 1266 x 950: the tabs on each page and halfway through a slide; the keys with and without
// the mapped-range bars, with two held notes, and the wheels at their ends and centre.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBLayersPanel.h"
#include "editor/library/QBLibraryPanel.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSoundsManager.h"

#include <functional>

namespace
{
struct EditorSize
{
    int width, height;
    juce::Rectangle<int> strip;     // where the editor puts the layers strip
};

const EditorSize editorSizes[] {
    { 1024, 768, { 5, 492, 1014, 271 } },
    { 1266, 950, { 6, 609, 1254, 335 } },
};

enum class Part { tabs, keys };

/** The layers strip in an editor of this size, prepared by `prepare`, cut to its control bar
    or its playing strip. */
juce::Image renderStripPart (const EditorSize& size, Part part, const std::function<void (QBLayersPanel&)>& prepare)
{
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    QBLibraryPanel libraryPanel (manager, nullptr);
    QBDefaultLAF lookAndFeel;
    juce::Component editor;
    editor.setLookAndFeel (&lookAndFeel);
    editor.setSize (size.width, size.height);

    QBLayersPanel strip (manager, libraryPanel);
    editor.addAndMakeVisible (strip);
    strip.setBounds (size.strip);
    strip.updateColours();
    prepare (strip);

    const auto area = part == Part::tabs ? strip.controlBar->getBounds() : strip.keyboard->getBounds();
    auto image = strip.createComponentSnapshot (area, true, 1.0f);
    editor.setLookAndFeel (nullptr);
    return image;
}

juce::Image pageTabs()
{
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    SnapshotSheet sheet ({ "1024 x 768 editor", "1266 x 950 editor" }, 1260, 48);

    const std::pair<QBEditorPanel, const char*> pages[] {
        { QBEditorPanel::main, "main page: nothing lit" },
        { QBEditorPanel::controls, "CONTROLS" },
        { QBEditorPanel::effects, "EFFECTS" },
        { QBEditorPanel::modulation, "MODULATION" },
        { QBEditorPanel::chords, "CHORDS" },
        { QBEditorPanel::arpeggiator, "ARP" },
        { QBEditorPanel::xyPad, "VECTOR" },
        { QBEditorPanel::master, "MASTER" },
    };

    for (const auto& [page, title] : pages)
    {
        manager.setCurrentEditorPanel (QBEditorPanel::main);
        manager.setCurrentEditorPanel (page);
        sheet.addRow (title);

        for (const auto& size : editorSizes)
            sheet.addCell (renderStripPart (size, Part::tabs, [] (QBLayersPanel&) {}));
    }

    // From CONTROLS to MASTER, four of the eight ticks done; MASTER is lit at once.
    sheet.addRow ("CONTROLS to MASTER, halfway");

    for (const auto& size : editorSizes)
    {
        manager.setCurrentEditorPanel (QBEditorPanel::controls);
        sheet.addCell (renderStripPart (size, Part::tabs, [&manager] (QBLayersPanel& strip)
        {
            // Off screen a page change puts the highlight in place at once, so the slide is
            // started by hand from the CONTROLS tab.
            auto& selector = *strip.controlBar->editorSelector;
            manager.setCurrentEditorPanel (QBEditorPanel::master);
            selector.highlightX = selector.highlightTargetX = selector.getTabX ((int) QBEditorPanel::controls);
            selector.moveHighlight ((int) QBEditorPanel::master, false);

            for (int tick = 0; tick < 4; ++tick)
                selector.timerCallback();

            selector.stopTimer();
        }));
    }

    manager.setCurrentEditorPanel (QBEditorPanel::main);
    return sheet.render();
}

/** Sounds over C1 to E1 on layer 1, G2 alone and A2 to B2 on layer 3, and C3 to C5 on layer 4. */
void mapSomeSounds (QBManager& manager, bool mapped)
{
    const std::tuple<int, int, int> ranges[] { { 0, 36, 41 }, { 2, 55, 56 }, { 2, 57, 60 }, { 3, 60, 85 } };

    for (int layer = 0; layer < QBManager::numLayers; ++layer)
        manager.getLayer (layer).getSamplerEngine().getSounds().clearSounds();

    if (mapped)
    {
        for (const auto& [layer, low, high] : ranges)
        {
            QBSamplerSound::Ptr sound (new QBSamplerSound ((juce::uint8) layer, low, low));
            sound->setKeyRange (low, high);
            manager.getLayer (layer).getSamplerEngine().getSounds().addSound (sound);
        }
    }

    manager.updateKeysWithSoundAttached();
}

juce::Image keyboardStrip()
{
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    auto& midi = manager.getMidiManager();
    SnapshotSheet sheet ({ "1024 x 768 editor", "1266 x 950 editor" }, 1260, 100);

    const auto addRow = [&] (const juce::String& title, const std::function<void (QBLayersPanel&)>& prepare)
    {
        sheet.addRow (title);

        for (const auto& size : editorSizes)
            sheet.addCell (renderStripPart (size, Part::keys, prepare));
    };

    const auto none = [] (QBLayersPanel&) {};
    addRow ("keys, wheels centred", none);

    mapSomeSounds (manager, true);
    addRow ("mapped range on (layers 1, 3, 4)", [&manager] (QBLayersPanel&) { manager.setShowMappedRange (true); });
    addRow ("mapped range off, same sounds", [&manager] (QBLayersPanel&) { manager.setShowMappedRange (false); });
    mapSomeSounds (manager, false);

    addRow ("two held notes: C3 near the top, G3 low and bent", [&] (QBLayersPanel& strip)
    {
        auto& keys = strip.keyboard->keyboard;
        auto& input = midi.getInputInstrument();
        input.noteOn (2, 60, juce::MPEValue::from7BitInt (110));
        input.timbre (2, juce::MPEValue::from7BitInt (110));
        input.noteOn (3, 67, juce::MPEValue::from7BitInt (60));
        input.timbre (3, juce::MPEValue::from7BitInt (30));
        input.pitchbend (3, juce::MPEValue::from14BitInt (8192 + 400));

        // The framework draws its note circles from its own 30 Hz timer.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (80);
        keys.repaint();
        input.releaseAllNotes();
    });

    for (const auto& [bend, wheel, title] : { std::tuple<int, int, const char*> { 16383, 127, "wheels at their tops" },
                                              std::tuple<int, int, const char*> { 0, 0, "pitch at its bottom, modulation 0" },
                                              std::tuple<int, int, const char*> { 8192, 64, "pitch centred, modulation halfway" } })
    {
        midi.setPitchBend (bend);
        midi.setModulationWheel (wheel);
        addRow (title, none);
    }

    midi.setPitchBend (8192);
    midi.setModulationWheel (0);
    return sheet.render();
}
} // namespace

BRINDLEX_SNAPSHOT ("layers/page_tabs", pageTabs);
BRINDLEX_SNAPSHOT ("sounds/keyboard_strip", keyboardStrip);
