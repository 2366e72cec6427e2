/*
 * Drives the editor with computer keys, mouse events and dragged files, and checks what reaches
 * the engine and the panels. For keys, the editor is told that some key changed and then asks two
 * replaceable functions which keys and modifiers are down; the fixture answers from its own set.
 * Notes go on to the MIDI manager's input instrument and from there to a layer's instrument or
 * arpeggiator, while two other keys shift the octave. Keys work in the standalone program and are
 * refused in a plug-in. Mouse and file events are handed straight to the editor's handlers, with
 * the menu opener replaced where a popup would appear.
 */
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBEditor.h"
#include "editor/framework/QBExterior.h"
#include "editor/framework/QBGroupPopupMenu.h"
#include "editor/framework/QBLayersPanel.h"
#include "editor/framework/QBPopupController.h"
#include "editor/library/QBLibraryPanel.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBChordEngine.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "engine/sampler/QBLayer.h"
#include "library/QBLibraryManager.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
/** A standalone or plug-in editor whose keyboard is a set of held key codes and modifiers. */
struct KeyboardEditor
{
    explicit KeyboardEditor (bool standalone = true) : kind (standalone)
    {
        editor.reset (dynamic_cast<QBEditor*> (processor.createEditorIfNeeded()));
        // The code is lowered before the lookup, so the editor may ask in either case, but the set
        // itself must hold lower-case characters. Both functions capture this object, which must
        // therefore stay where it is while the editor lives.
        editor->isKeyCodeDown = [this] (int code) { return held.count (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code)) > 0; };
        editor->getKeyboardModifiers = [this] { return modifiers; };
    }

    ~KeyboardEditor()
    {
        processor.editorBeingDeleted (editor.get());
        // Destroyed here and not with the members: the key set and modifiers are declared after
        // the editor and would otherwise die first, leaving its two functions with dangling data.
        editor.reset();
    }

    // The set changes before the editor is notified, because the notification carries no key code
    // and the editor looks at the keys during the call. The result tells whether the editor used
    // the change.
    bool press (char key)       { held.insert (key); return editor->keyStateChanged (true, editor.get()); }
    bool release (char key)     { held.erase (key); return editor->keyStateChanged (false, editor.get()); }

    QBMidiManager& midi()       { return processor.getManager().getMidiManager(); }

    /** The notes sounding on an instrument, as (channel, note, 14-bit velocity). */
    static std::vector<std::array<int, 3>> notesOn (juce::MPEInstrument& instrument)
    {
        std::vector<std::array<int, 3>> notes;

        for (int i = 0; i < instrument.getNumPlayingNotes(); ++i)
        {
            const auto note = instrument.getNote (i);
            // initialNote is the number the note began with, and the velocity keeps its 14-bit
            // form so that the conversion from 7 bits can be checked exactly.
            notes.push_back ({ note.midiChannel, note.initialNote, note.noteOnVelocity.as14BitInt() });
        }

        return notes;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    // Comes before the processor and editor so that both are created, and later destroyed, under
    // the chosen program kind.
    const QBProgramKind::ScopedOverride kind;
    const QBEditor::ScopedDisplayHeight display { 1080 };
    QBProcessor processor;
    std::unique_ptr<QBEditor> editor;
    std::set<juce::juce_wchar> held;
    juce::ModifierKeys modifiers;
};

/** Counts the MIDI manager's release of each layer. */
struct ReleaseCounter : QBMidiManager::Listener
{
    // A set records which layers were released, not how often, so repeated releases of a layer do
    // not disturb the comparison.
    void allNotesOffForLayer (juce::uint8, juce::uint8 layer) override      { layers.insert (layer); }
    std::set<int> layers;
};
} // namespace

TEST (QBEditorInputTests, NoteKeysPlayFromCOfTheOctaveOnTheMemberChannelWithVelocityEighty)
{
    KeyboardEditor k;
    // The note numbers below rest on this octave: 5 x 12 = 60 is the C that 'a' plays.
    ASSERT_EQ (k.midi().getKeyMappingOctave(), 5);

    struct Case { char key; int note; };

    // 'w' lies a semitone above 'a', 'k' an octave above it, and ';' is 16 semitones up at 76.
    for (const auto& c : { Case { 'a', 60 }, Case { ';', 76 }, Case { 'w', 61 }, Case { 'k', 72 } })
    {
        EXPECT_TRUE (k.press (c.key)) << c.key;
        const auto notes = KeyboardEditor::notesOn (k.midi().getInputInstrument());
        ASSERT_EQ (notes.size(), 1u) << c.key;
        EXPECT_EQ (notes[0][1], c.note) << c.key;
        // In an MPE lower zone channel 1 is the master channel, so the first member channel is 2.
        EXPECT_EQ (notes[0][0], 2) << c.key;
        // Velocity 80 in 14 bits: values above 64 are stretched over the upper half, so (80 - 64)
        // x 8191 / 63 = 2080 after truncation, plus 8192 gives 10272.
        EXPECT_EQ (notes[0][2], 10272) << c.key;

        // No chord engine or arpeggiator is on here, so the note arrives at the instruments of all
        // four layers.
        for (int layer = 0; layer < 4; ++layer)
            EXPECT_EQ (KeyboardEditor::notesOn (k.midi().getLayerInstrument (layer)).size(), 1u) << c.key;

        EXPECT_TRUE (k.release (c.key)) << c.key;
        EXPECT_EQ (k.midi().getInputInstrument().getNumPlayingNotes(), 0) << c.key;
    }

    // Two keys together play two notes; releasing one ends only that one.
    k.press ('a');
    k.press ('s');
    EXPECT_EQ (k.midi().getInputInstrument().getNumPlayingNotes(), 2);
    EXPECT_FALSE (k.press ('s'));      // a key already sounding sends nothing new
    k.release ('a');
    const auto left = KeyboardEditor::notesOn (k.midi().getInputInstrument());
    ASSERT_EQ (left.size(), 1u);
    // 's' is two semitones above 'a', so the note left over is 62.
    EXPECT_EQ (left[0][1], 62);
}

TEST (QBEditorInputTests, OctaveKeysReleaseEveryLayerAndStepWithinOneToEight)
{
    KeyboardEditor k;
    ReleaseCounter released;
    k.midi().addListener (&released);

    auto& arp = k.processor.getManager().getLayer (1).getArpEngine();
    // A note held in one arpeggiator shows that the octave key also empties arpeggiators, besides
    // informing the listeners.
    arp.noteOn (100, 80);

    k.midi().setKeyMappingOctave (8);
    // At the top octave the key reports false and the octave stays at 8, yet the layers are
    // released all the same, as the next checks show.
    EXPECT_FALSE (k.press ('x'));
    EXPECT_EQ (k.midi().getKeyMappingOctave(), 8);
    EXPECT_EQ (released.layers, (std::set<int> { 0, 1, 2, 3 }));
    EXPECT_TRUE (arp.getHeldNotes().empty());

    // Holding the key does not step again; a new press does.
    k.editor->keyStateChanged (true, k.editor.get());
    // The key has to come up before the next press, since the editor steps on the change from up
    // to down.
    k.release ('x');
    k.midi().setKeyMappingOctave (5);
    k.press ('x');
    EXPECT_EQ (k.midi().getKeyMappingOctave(), 6);
    k.release ('x');
    // From 6, two separate presses of 'z' give 5 and then 4.
    k.press ('z');
    k.release ('z');
    k.press ('z');
    EXPECT_EQ (k.midi().getKeyMappingOctave(), 4);

    // The listener is a local that dies before the fixture, so it has to be taken off the manager
    // first.
    k.midi().removeListener (&released);
}

TEST (QBEditorInputTests, HeldModifiersBlockNotesAndOctaveChanges)
{
    KeyboardEditor k;

    for (const auto modifier : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        // Set before the press, because the editor reads the modifiers while it handles the key
        // change.
        k.modifiers = juce::ModifierKeys (modifier);
        EXPECT_FALSE (k.press ('a'));
        EXPECT_FALSE (k.press ('x'));
        EXPECT_EQ (k.midi().getInputInstrument().getNumPlayingNotes(), 0);
        EXPECT_EQ (k.midi().getKeyMappingOctave(), 5);
        // Lets go of both keys so that the next modifier starts from an empty set and its presses
        // count as new.
        k.release ('a');
        k.release ('x');
    }
}

TEST (QBEditorInputTests, AChordLayerGetsTheNoteOnlyAtItsChordEngineAnArpLayerAtItsArpeggiator)
{
    KeyboardEditor k;
    auto& manager = k.processor.getManager();
    manager.getLayer (0).getChordEngine().enabled = true;
    manager.getLayer (1).getArpEngine().setActive (true, false);

    k.press ('a');
    // The chord layer shows the note neither at its instrument nor at its arpeggiator: it is left
    // to the chord engine.
    EXPECT_EQ (k.midi().getLayerInstrument (0).getNumPlayingNotes(), 0);
    EXPECT_TRUE (manager.getLayer (0).getArpEngine().getHeldNotes().empty());
    EXPECT_EQ (k.midi().getLayerInstrument (1).getNumPlayingNotes(), 0);
    // The arpeggiator holds the note instead of the layer's instrument, which will sound what the
    // arpeggiator makes of it.
    EXPECT_EQ (manager.getLayer (1).getArpEngine().getHeldNotes(), std::vector<int> { 60 });
    // With neither engine on, layer 2 gets the note directly.
    EXPECT_EQ (k.midi().getLayerInstrument (2).getNumPlayingNotes(), 1);

    k.release ('a');
    EXPECT_TRUE (manager.getLayer (1).getArpEngine().getHeldNotes().empty());
    EXPECT_EQ (k.midi().getLayerInstrument (2).getNumPlayingNotes(), 0);
}

TEST (QBEditorInputTests, APlugInTakesNoKeys)
{
    KeyboardEditor k (false);

    for (const auto key : { 'a', 'z', 'x', ';', 'q' })
        EXPECT_FALSE (k.editor->keyPressed (juce::KeyPress (key), k.editor.get())) << key;

    EXPECT_FALSE (k.press ('a'));
    EXPECT_EQ (k.midi().getInputInstrument().getNumPlayingNotes(), 0);

    // Made while the plug-in fixture is alive; its program kind overrides the earlier one and,
    // being declared later, it is destroyed first.
    KeyboardEditor standalone;
    EXPECT_TRUE (standalone.editor->keyPressed (juce::KeyPress ('a'), standalone.editor.get()));
    // An upper-case key without a modifier is accepted like its lower-case form, while Shift held
    // with 'a' is refused below. 'q' has no function and is left for others to handle.
    EXPECT_TRUE (standalone.editor->keyPressed (juce::KeyPress ('X'), standalone.editor.get()));
    EXPECT_FALSE (standalone.editor->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::shiftModifier, 0), standalone.editor.get()));
    EXPECT_FALSE (standalone.editor->keyPressed (juce::KeyPress ('q'), standalone.editor.get()));
}

TEST (QBEditorInputTests, OnlyOneQvpackFileIsTakenAndItOpensTheLibrary)
{
    KeyboardEditor k (false);
    auto& editor = *k.editor;
    auto& manager = k.processor.getManager();

    struct Case { juce::StringArray files; bool taken; };

    // The suffix is compared with regard to case, and the list must hold exactly one file. The
    // paths are judged by name, so the files need not exist.
    for (const auto& c : { Case { { "/music/Dreams.qvpack" }, true }, Case { { "/music/Dreams.QVPACK" }, false },
                           Case { { "/music/Dreams.zip" }, false }, Case { { "/a.qvpack", "/b.qvpack" }, false },
                           Case { {}, false } })
        EXPECT_EQ (editor.isInterestedInFileDrag (c.files), c.taken) << c.files.joinIntoString (",");

    editor.fileDragEnter ({ "/music/Dreams.qvpack" }, 10, 10);
    EXPECT_TRUE (editor.exterior->fileDropHighlight);
    editor.fileDragExit ({ "/music/Dreams.qvpack" });
    EXPECT_FALSE (editor.exterior->fileDropHighlight);

    // Opens an overlay first, so that the drop can be seen to close it while it brings up the
    // library.
    manager.setCurrentExtraPanel (QBExtraPanel::settings);
    editor.fileDragEnter ({ "/music/Dreams.qvpack" }, 10, 10);
    editor.filesDropped ({ "/music/Dreams.qvpack" }, 10, 10);

    // JUCE may not call fileDragExit after a drop, so the drop has to remove the highlight itself.
    EXPECT_FALSE (editor.exterior->fileDropHighlight);
    EXPECT_TRUE (manager.isShowingLibraryPanel());
    EXPECT_EQ (manager.getCurrentExtraPanel(), QBExtraPanel::none);
    EXPECT_TRUE (editor.libraryPanel->isVisible());

    // The dropped file reaches the import job, which reports that this one can't be read.
    const auto importFailureShown = [&]
    {
        for (const auto& popup : manager.getPopupController().getPopupQueue())
            if (popup->getType() == QBPopupType::packImportFailed)
                return true;

        return false;
    };

    // Runs the message loop in steps of 10 ms so that the asynchronous import can report back. It
    // stops as soon as the popup is queued and gives up after 500 steps, about five seconds.
    for (int i = 0; i < 500 && ! importFailureShown(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_TRUE (importFailureShown());
}

TEST (QBEditorInputTests, ARightPressArmsTheLongPressThatADragOrAReleaseCancels)
{
    KeyboardEditor k (false);
    auto& editor = *k.editor;
    auto& control = *editor.layersPanel->layerComponents[0];
    // The ID makes this component eligible for a menu; the bare one at the end of the test arms
    // nothing.
    control.setComponentID ("VOLUME_LAYER_1");

    std::vector<std::function<void (int)>> opened;
    // Takes the place of the real popup: it checks the options and keeps the callback, which the
    // test calls later to play the user's answer.
    editor.openContextMenu = [&] (juce::PopupMenu&, const juce::PopupMenu::Options& options, std::function<void (int)> answer)
    {
        EXPECT_EQ (options.getTargetComponent(), &control);
        EXPECT_EQ (options.getStandardItemHeight(), editor.getContextMenuItemHeight());
        opened.push_back (std::move (answer));
    };

    editor.mouseDown (WidgetTest::mouseEvent (control, { 10.0f, 10.0f }, WidgetTest::rightButton, { 10.0f, 10.0f }));
    EXPECT_TRUE (editor.touchAndHold.isTimerRunning());

    // The distance is the straight line from the press: (6, 5) gives the root of 61 and the next
    // drag, (7, 6), the root of 85. The hold's tolerance lies between the two, which keeps a
    // slightly unsteady finger from cancelling it.
    editor.mouseDrag (WidgetTest::mouseEvent (control, { 16.0f, 15.0f }, WidgetTest::rightButton, { 10.0f, 10.0f }, true));
    EXPECT_TRUE (editor.touchAndHold.isTimerRunning());     // 7.8 px
    editor.mouseDrag (WidgetTest::mouseEvent (control, { 17.0f, 16.0f }, WidgetTest::rightButton, { 10.0f, 10.0f }, true));
    EXPECT_FALSE (editor.touchAndHold.isTimerRunning());    // 9.2 px

    editor.mouseDown (WidgetTest::mouseEvent (control, { 10.0f, 10.0f }, WidgetTest::rightButton, { 10.0f, 10.0f }));
    EXPECT_TRUE (editor.touchAndHold.isTimerRunning());

    // The hold fires: the menu opens, and the release after it opens no second one.
    editor.touchAndHold.timerCallback();
    // The timer's callback was called directly, so no real waiting is involved; the flag now tells
    // the following release that a menu is already open.
    EXPECT_TRUE (editor.menuShowing);
    editor.mouseUp (WidgetTest::mouseEvent (control, { 10.0f, 10.0f }, WidgetTest::rightButton, { 10.0f, 10.0f }));
    EXPECT_FALSE (editor.touchAndHold.isTimerRunning());
    // A second entry would mean the release had opened its own menu. The assertion also protects
    // the call of the first callback below.
    ASSERT_EQ (opened.size(), 1u);

    // Dismissed, the next right click opens a new menu on release.
    opened[0] (0);
    EXPECT_FALSE (editor.menuShowing);
    // Without a hold running or a menu showing, the release itself opens the menu.
    editor.mouseUp (WidgetTest::mouseEvent (control, { 10.0f, 10.0f }, WidgetTest::rightButton, { 10.0f, 10.0f }));
    EXPECT_EQ (opened.size(), 2u);

    // A component without an ID arms nothing.
    auto& anonymous = *editor.layersPanel->layerComponents[1];
    editor.mouseDown (WidgetTest::mouseEvent (anonymous, WidgetTest::rightButton));
    EXPECT_FALSE (editor.touchAndHold.isTimerRunning());
}

TEST (QBEditorInputTests, APressOutsideTheGroupListClosesTheGroupPopup)
{
    KeyboardEditor k (false);
    auto& editor = *k.editor;
    auto& groups = k.processor.getManager().getLibraryManager().getGroupManager();
    auto& anchor = *editor.layersPanel->layerComponents[3];

    groups.setShowGroupPopup (true, &anchor, 3);
    ASSERT_TRUE (editor.groupPopupMenu->isVisible());

    // Inside the list it stays, and no menu opens on a right click there.
    editor.mouseDown (WidgetTest::mouseEvent (*editor.groupPopupMenu->list, WidgetTest::rightButton));
    // Any attempt to open a menu from here on fails the test.
    editor.openContextMenu = [] (juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)>) { FAIL(); };
    editor.mouseUp (WidgetTest::mouseEvent (*editor.groupPopupMenu->list, WidgetTest::rightButton));
    EXPECT_TRUE (editor.groupPopupMenu->isVisible());
    EXPECT_FALSE (editor.menuShowing);

    // The component the popup was opened from counts as outside too; both the view and the group
    // manager's state must follow.
    editor.mouseDown (WidgetTest::mouseEvent (anchor, WidgetTest::leftButton));
    EXPECT_FALSE (editor.groupPopupMenu->isVisible());
    EXPECT_FALSE (groups.isShowingGroupPopup());
}

TEST (QBEditorInputTests, AReleaseOutsideTheGroupEditorEndsGroupCreation)
{
    KeyboardEditor k (false);
    auto& editor = *k.editor;
    auto& groups = k.processor.getManager().getLibraryManager().getGroupManager();
    juce::Component textEditor, elsewhere;
    // This ID is what tells the editor that a release happened inside the group name's text field.
    textEditor.setComponentID ("groupTextEditor");

    groups.setCreateGroupActive (true, 0, true);
    groups.setShowGroupPopupForSoundEditor (true);

    editor.mouseUp (WidgetTest::mouseEvent (textEditor, WidgetTest::leftButton));
    EXPECT_TRUE (groups.isCreateGroupActive());

    // A component without an ID is outside the field, so the release ends the creation.
    editor.mouseUp (WidgetTest::mouseEvent (elsewhere, WidgetTest::leftButton));
    EXPECT_FALSE (groups.isCreateGroupActive());
}
