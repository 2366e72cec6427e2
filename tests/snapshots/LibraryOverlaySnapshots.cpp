// The library browser's two overlays in a whole editor at 1024 x 768 and 1266 x 950: the
// settings panel in the plug-in and in the standalone program (with audio devices and MIDI
// inputs), and the sound editor's groups panel with none, seven and twelve saved groups.

#include "SnapshotRegistry.h"
#include "SnapshotSheet.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBEditor.h"
#include "editor/library/QBMidiInputRouting.h"
#include "editor/library/QBSettingsPanel.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"
#include "standalone/support/FakeAudioDevice.h"
#include "support/FakeMidiDevices.h"

namespace
{
// Draws whole editors with an overlay open, one picture for each of these sizes. A sheet function
// first prepares devices or group files, then hands sheetOfSizes a callback that opens the
// overlay; renderEditorAt makes a new editor for each size, runs the callback on it, draws it and
// closes it. Devices and groups belong to the shared processor, so each sheet function undoes its
// changes once both pictures are done. The callback runs once per size and has to give the same
// result both times.
const std::pair<int, int> editorSizes[] { { 1024, 768 }, { 1266, 950 } };

/** MIDI inputs switched on by a set of identifiers, as the holder would have them. */
struct ShownInputs : QBMidiInputRouting
{
    bool isMidiInputEnabled (const juce::String& identifier) const override     { return enabled.contains (identifier); }
    // An identifier is held once, so a single disconnect is enough after repeated connects.
    void connectMidiInput (const juce::String& identifier) override             { enabled.addIfNotAlreadyThere (identifier); }
    void disconnectMidiInput (const juce::String& identifier) override          { enabled.removeString (identifier); }

    juce::StringArray enabled;
};

/** The editor at a size, prepared by `open` once it exists, drawn and closed again. */
juce::Image renderEditorAt (int width, int height, const std::function<void (QBEditor&)>& open)
{
    // Stays in force while the editor is made and sized; both editor heights, 768 and 950, fit
    // into it.
    const QBEditor::ScopedDisplayHeight display (1080);
    auto& processor = SnapshotRegistry::getProcessor();
    auto& manager = processor.getManager();
    manager.setEditorSize (width, height);
    manager.setCurrentEditorPanel (QBEditorPanel::main);

    // The caller owns the editor that JUCE returns here, hence the unique_ptr.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setSize (width, height);
    // The cast result is used unchecked: the processor's editor has to be a QBEditor.
    open (*dynamic_cast<QBEditor*> (editor.get()));

    auto image = SnapshotRegistry::renderComponent (*editor, width, height);

    // JUCE's processor remembers its active editor and must be told before that editor is deleted;
    // the next size then gets a new one.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    manager.setCurrentExtraPanel (QBExtraPanel::none);
    manager.setCurrentEditorPanel (QBEditorPanel::main);
    manager.setEditorSize (QBManager::defaultEditorWidth, QBManager::defaultEditorHeight);
    return image;
}

juce::Image sheetOfSizes (const juce::String& rowTitle, const std::function<void (QBEditor&)>& open)
{
    SnapshotSheet sheet ({ "1024 x 768", "1266 x 950" }, 1266, 950);
    sheet.addRow (rowTitle);

    for (const auto& [width, height] : editorSizes)
        sheet.addCell (renderEditorAt (width, height, open));

    return sheet.render();
}

juce::Image pluginSettings()
{
    // False stands for the plug-in and true, in the next function, for the standalone program; it
    // holds until the function returns.
    const QBProgramKind::ScopedOverride plugin (false);
    auto& midi = SnapshotRegistry::getProcessor().getManager().getMidiManager();
    FakeMidiSystem devices;
    devices.setOutputs ({ FakeMidiSystem::device ("USB MIDI Interface", "out-1"), FakeMidiSystem::device ("Synth Module", "out-2") });
    midi.setDevices (devices.makeDevices());
    // Layers count from 0 and devices from 1: layer 1 is the title's layer 2, and device 2 is
    // "Synth Module", the second in the list.
    midi.setOutputDeviceForLayer (1, 2);
    midi.setOutputChannelForLayer (1, 10);

    auto image = sheetOfSizes ("plug-in: layer 2 sends to \"Synth Module\" on channel 10", [] (QBEditor& editor)
    {
        editor.manager.setCurrentExtraPanel (QBExtraPanel::settings);
    });

    midi.setOutputDeviceForLayer (1, 0);
    midi.setOutputChannelForLayer (1, 2);
    // The fake devices are replaced while the system that made them still exists.
    midi.setDevices (QBMidiDevices::create());
    return image;
}

juce::Image standaloneSettings()
{
    const QBProgramKind::ScopedOverride standalone (true);
    auto& midi = SnapshotRegistry::getProcessor().getManager().getMidiManager();
    FakeMidiSystem devices;
    devices.setInputs ({ FakeMidiSystem::device ("Keystation 49", "in-1"), FakeMidiSystem::device ("Pad Controller", "in-2"),
                         FakeMidiSystem::device ("A MIDI keyboard with a name much too long for its row", "in-3") });
    midi.setDevices (devices.makeDevices());

    const auto log = std::make_shared<FakeAudioLog>();
    juce::AudioDeviceManager deviceManager;

    // The fake types must be in place before initialise, because JUCE adds the platform's own
    // types when it finds the list empty.
    for (auto& type : makeFakeDeviceTypes (log))
        deviceManager.addAudioDeviceType (std::move (type));

    // No inputs, two outputs, no saved state, and no fallback to a default device on failure.
    deviceManager.initialise (0, 2, nullptr, false);
    ShownInputs inputs;
    inputs.enabled.add ("in-2");

    auto image = sheetOfSizes ("standalone program: a fake audio device open, \"Pad Controller\" on", [&] (QBEditor& editor)
    {
        editor.manager.setCurrentExtraPanel (QBExtraPanel::settings);
        // The panel gets plain pointers to two locals. They outlive it, because sheetOfSizes
        // returns after its editors are closed.
        editor.settingsPanel->setDeviceHolder (&inputs, &deviceManager);
    });

    deviceManager.closeAudioDevice();
    midi.setDevices (QBMidiDevices::create());
    return image;
}

// At most 12 groups, the length of the name table, which is indexed unchecked.
juce::Image groupsPanel (int numGroups)
{
    auto& manager = SnapshotRegistry::getProcessor().getManager();
    auto& groups = manager.getLibraryManager().getGroupManager();
    const auto folder = groups.getGroupsFolder();
    folder.createDirectory();
    const char* const names[] { "Analog Bass", "Bright Keys", "Choir Pad", "Dusty Drums", "Evening Strings", "Felt Piano",
                                "Glass Bells", "Harp Plucks", "Ice Lead", "Jazz Brass", "Kalimba", "Low Drone" };

    for (int i = 0; i < numGroups; ++i)
        folder.getChildFile (juce::String (names[i]) + ".qvgrp")
              .replaceWithText ("<Quillbright.Brindlex_Group gv=\"1\" pv=\"1.2.1\" rrLayers=\"1\" rrMode=\"0\"/>");

    // The files were written behind the manager's back, so it has to read the folder again before
    // it can load one.
    groups.refreshGroupList();

    // "Choir Pad" is the third name, so its file exists from three groups up. The name passed in
    // has a leading G that the file name lacks.
    if (numGroups > 2)
        groups.loadGroupWithName ("GChoir Pad", 0);

    // Lets messages posted by the refresh and the load arrive before the first editor is made.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    const auto title = juce::String (numGroups) + " groups" + (numGroups > 2 ? ", the layer's \"Choir Pad\" on" : "");
    auto image = sheetOfSizes (title, [&groups] (QBEditor& editor)
    {
        editor.manager.showSoundEditor (0);
        groups.setShowGroupPopupForSoundEditor (true);
    });

    // Cleared here because renderEditorAt resets the panels but not this flag.
    groups.setShowGroupPopupForSoundEditor (false);
    groups.loadGroupWithName ({}, 0);

    // Deletes the same names that were written above, then refreshes so the list drops them too.
    for (int i = 0; i < numGroups; ++i)
        folder.getChildFile (juce::String (names[i]) + ".qvgrp").deleteFile();

    groups.refreshGroupList();
    manager.closeSoundEditor();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return image;
}

BRINDLEX_SNAPSHOT ("library/settings-plugin", pluginSettings);
BRINDLEX_SNAPSHOT ("library/settings-standalone", standaloneSettings);
// The three counts show the list empty, partly filled and with the whole name table.
BRINDLEX_SNAPSHOT ("library/groups-panel-0", [] { return groupsPanel (0); });
BRINDLEX_SNAPSHOT ("library/groups-panel-7", [] { return groupsPanel (7); });
BRINDLEX_SNAPSHOT ("library/groups-panel-12", [] { return groupsPanel (12); });
} // namespace
