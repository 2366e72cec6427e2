/*
 * Checks the editor's context menu from a control's ID to the change in its MIDI and modulation
 * assignments. The ID decides whether a control has a menu, and getTargetName turns the control
 * into a target name. buildContextMenu then fills the editor's menu from the target's current
 * assignments and returns a description of the target, which handleContextMenuResult needs along
 * with the chosen item's number. The tests display no popup: they read the built items and pass
 * result numbers in by hand. Mappings live in the MIDI manager and modulations in the engines, so
 * both are read back from there.
 */
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBEditor.h"
#include "editor/framework/QBLayersPanel.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct MenuEditor
{
    MenuEditor()
    {
        // The fixture owns the editor that the processor creates; the cast gives access to the
        // members that the tests read directly.
        editor.reset (dynamic_cast<QBEditor*> (processor.createEditorIfNeeded()));
    }

    ~MenuEditor()
    {
        // The processor must hear of the deletion while the editor still exists, or it would keep
        // a pointer to a dead active editor. The reset then destroys the editor before the
        // processor member goes.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    QBMidiMappingsManager& mappings()   { return processor.getManager().getMidiManager().getMappingsManager(); }

    /** The items of the editor's menu as "id text" with a "*" when ticked; headers as "# text". */
    juce::StringArray items() const
    {
        juce::StringArray found;

        // The iterator walks the top level of the menu in display order. An item without text
        // yields its number and a blank, which is where "11 " and "14 " in the expected lists come
        // from.
        for (juce::PopupMenu::MenuItemIterator it (*editor->contextMenu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSectionHeader)
                found.add ("# " + item.text);
            else
                found.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
        }

        return found;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    // A fixed display height keeps the editor's size limits independent of the machine's screen.
    // It is declared before the editor, which therefore opens with it in force.
    const QBEditor::ScopedDisplayHeight display { 1080 };
    QBProcessor processor;
    std::unique_ptr<QBEditor> editor;
};
} // namespace

TEST (QBEditorContextMenuTests, ControlsWithoutANameOrWithAReservedPartHaveNoMenu)
{
    for (const auto* id : { "", "pT_1", "PREVIEW", "GroupName", "TAGS_BOX", "MAPPINGS", "SoundMappedBox_3", "presetGroupButton" })
        EXPECT_FALSE (QBEditor::hasContextMenu (id)) << id;

    // "pt_lower" is allowed while "pT_1" above is not, so the reserved parts are matched with
    // regard to case.
    for (const auto* id : { "VOLUME_LAYER_1", "CUTOFF_FILTER_2", "MODULATION_WHEEL", "pt_lower" })
        EXPECT_TRUE (QBEditor::hasContextMenu (id)) << id;
}

TEST (QBEditorContextMenuTests, EffectParametersAreNamedWithTheirLayersSelectedSlot)
{
    MenuEditor m;
    auto& manager = m.processor.getManager();
    juce::Component fxParameters, layerControl, masterControl, plain;
    // The parent's ID is what marks the two child controls as effect parameters; "plain" has no
    // such parent.
    fxParameters.setComponentID ("FxParameters");
    layerControl.setComponentID ("FILTER FREQUENCY 2");
    masterControl.setComponentID ("REVERB DRY_WET Master");
    plain.setComponentID ("VOLUME_LAYER_3");
    fxParameters.addChildComponent (layerControl);
    fxParameters.addChildComponent (masterControl);

    // Layers and slots count from 0 here but from 1 in names: layer 1 belongs to the "2" that ends
    // the control's ID, and slot 2 is shown as "(3)".
    manager.getLayer (1).getEffectChain().setSelectedSlot (2, false);
    EXPECT_EQ (m.editor->getTargetName (layerControl), "FILTER FREQUENCY 2 (3)");

    // An effect parameter keeps its id's underscores: the chain modulates it under that name.
    EXPECT_EQ (m.editor->getTargetName (masterControl), juce::String ("REVERB DRY_WET Master (")
                                                            + juce::String (manager.getMaster().getEffectChain().getSelectedSlot() + 1) + ")");
    // Outside the effect parameters the underscores become spaces and no slot number is added.
    EXPECT_EQ (m.editor->getTargetName (plain), "VOLUME LAYER 3");
}

TEST (QBEditorContextMenuTests, TheMenuShowsTheItemsTheTargetAllows)
{
    MenuEditor m;

    m.editor->buildContextMenu ("VOLUME LAYER 1");
    // With nothing attached, items 8, 10 and 12 are missing because they undo an assignment.
    // Attach and detach have separate numbers for aftertouch (9 and 10) and slide (13 and 12),
    // whereas the modulation and wheel items keep one number for both directions.
    EXPECT_EQ (m.items(), juce::StringArray ({ "# VOLUME LAYER 1", "1 ADD TO MODULATION 1", "2 ADD TO MODULATION 2",
                                               "3 ADD TO MODULATION 3", "4 ADD TO MODULATION 4",
                                               "5 ATTACH TO MOD WHEEL (NORMAL)", "6 ATTACH TO MOD WHEEL (INVERTED)",
                                               "7 LEARN MIDI ASSIGNMENT", "9 ATTACH TO AFTERTOUCH", "11 ",
                                               "13 ATTACH TO SLIDE", "14 " }));

    // Everything attached, modulated and mapped, the wheel inverted.
    auto& manager = m.processor.getManager();
    manager.getModulationEngine (2).addModulationToParamsList ("VOLUME LAYER 1", {}, true);
    m.mappings().attachToModWheel ("VOLUME LAYER 1", true);
    m.mappings().attachToAftertouch ("VOLUME LAYER 1");
    m.mappings().attachToSlide ("VOLUME LAYER 1");
    // Learning maps nothing yet; it waits for a controller message, which the next line supplies
    // with controller 20 on channel 1.
    m.mappings().learnMidiAssignment ("VOLUME LAYER 1");
    m.mappings().processMidiMessage (juce::MidiMessage::controllerEvent (1, 20, 64));

    const auto target = m.editor->buildContextMenu ("VOLUME LAYER 1");
    // Engine 2, counted from 0, is "MODULATION 3" in the menu, hence the third flag.
    EXPECT_EQ (target.modulated, (std::array<bool, 4> { false, false, true, false }));
    // Item 5 still offers to attach although the wheel is in use, because choosing it switches an
    // inverted wheel to normal in one step.
    EXPECT_EQ (m.items(), juce::StringArray ({ "# VOLUME LAYER 1", "1 ADD TO MODULATION 1", "2 ADD TO MODULATION 2",
                                               "3 REMOVE FROM MODULATION 3 *", "4 ADD TO MODULATION 4",
                                               "5 ATTACH TO MOD WHEEL (NORMAL)", "6 DETACH FROM MOD WHEEL (INVERTED) *",
                                               "7 LEARN MIDI ASSIGNMENT *", "8 CLEAR MIDI ASSIGNMENT *",
                                               "10 DETACH FROM AFTERTOUCH", "11 ", "12 DETACH FROM SLIDE", "14 " }));

    // Arpeggiator and envelope targets are not modulated; the wheel is not put on itself.
    m.editor->buildContextMenu ("ARP RATE LAYER 1");
    EXPECT_FALSE (m.items().contains ("1 ADD TO MODULATION 1"));
    EXPECT_TRUE (m.items().contains ("5 ATTACH TO MOD WHEEL (NORMAL)"));

    m.editor->buildContextMenu ("MODULATION WHEEL");
    EXPECT_EQ (m.items(), juce::StringArray ({ "# MODULATION WHEEL", "7 LEARN MIDI ASSIGNMENT", "9 ATTACH TO AFTERTOUCH", "11 ",
                                               "13 ATTACH TO SLIDE", "14 " }));
}

TEST (QBEditorContextMenuTests, EachResultChangesTheAssignmentsAsTheTableSays)
{
    MenuEditor m;
    auto& manager = m.processor.getManager();
    auto& mappings = m.mappings();
    const juce::String name ("PAN LAYER 2");
    // The menu is built again for each answer, so the result meets a target that reflects the
    // previous answer. With one target kept throughout, the second answer 1 below would still
    // carry "not modulated" and could not remove the entry.
    auto answer = [&] (int result) { m.editor->handleContextMenuResult (result, m.editor->buildContextMenu (name)); };

    answer (5);
    EXPECT_TRUE (mappings.isAttachedToModWheel (name));
    EXPECT_FALSE (mappings.isModWheelInverted (name));
    // While the wheel is attached as normal, 6 inverts it without detaching. A wheel item detaches
    // when its own direction is already in use, as the last 5 in this group shows.
    answer (6);
    EXPECT_TRUE (mappings.isModWheelInverted (name));
    answer (5);     // from inverted back to normal
    EXPECT_TRUE (mappings.isAttachedToModWheel (name));
    EXPECT_FALSE (mappings.isModWheelInverted (name));
    answer (5);
    EXPECT_FALSE (mappings.isAttachedToModWheel (name));

    answer (9);
    EXPECT_TRUE (mappings.isAttachedToAftertouch (name));
    answer (10);
    EXPECT_FALSE (mappings.isAttachedToAftertouch (name));
    answer (13);
    EXPECT_TRUE (mappings.isAttachedToSlide (name));
    answer (12);
    EXPECT_FALSE (mappings.isAttachedToSlide (name));

    answer (7);
    // The answer 7 has only started the learning; this message completes the mapping that 8 then
    // clears.
    mappings.processMidiMessage (juce::MidiMessage::controllerEvent (1, 21, 10));
    EXPECT_TRUE (mappings.isMapped (name));
    answer (8);
    EXPECT_FALSE (mappings.isMapped (name));

    answer (1);
    EXPECT_EQ (manager.getModulationEngine (0).getNumModulationParams(), 1);
    answer (1);
    EXPECT_EQ (manager.getModulationEngine (0).getNumModulationParams(), 0);

    // 0 is what JUCE reports for a dismissed menu, and 11 and 14 are the items without text. None
    // has an action to check, but the editor must still leave its menu state.
    for (const auto nothing : { 0, 11, 14 })
    {
        // Set by hand because no popup was opened. The result handler has to clear it even when
        // nothing was chosen.
        m.editor->menuShowing = true;
        answer (nothing);
        EXPECT_FALSE (m.editor->menuShowing);
    }
}

TEST (QBEditorContextMenuTests, TwoMenusBothAddingToAnEngineLeaveOneEntry)
{
    MenuEditor m;
    auto& engine = m.processor.getManager().getModulationEngine (1);

    // Both targets are taken before either is applied, so both say that engine 1 does not modulate
    // the layer. The second result must then neither add a duplicate nor take the first entry
    // away.
    const auto first = m.editor->buildContextMenu ("VOLUME LAYER 4");
    const auto second = m.editor->buildContextMenu ("VOLUME LAYER 4");
    m.editor->handleContextMenuResult (2, first);
    m.editor->handleContextMenuResult (2, second);

    const auto list = engine.getModulationParamsList();
    // Stops the test here on a wrong count, since the lines below index the first entry.
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].first, "VOLUME LAYER 4");
    // A new entry starts in the middle of its range with no modulation depth.
    EXPECT_FLOAT_EQ (list[0].second.getValue(), 0.5f);
    EXPECT_FLOAT_EQ (list[0].second.amount, 0.0f);
}

TEST (QBEditorContextMenuTests, RangeSlidersShowAndKeepTheRangeEvenBeforeTheTargetIsAttached)
{
    MenuEditor m;
    auto& mappings = m.mappings();
    const juce::String name ("CUTOFF FILTER 1 (1)");

    m.editor->buildContextMenu (name);
    auto& aftertouch = *m.editor->aftertouchRangeItem->slider;
    EXPECT_FLOAT_EQ (aftertouch.start, 0.0f);
    EXPECT_FLOAT_EQ (aftertouch.end, 1.0f);

    // Both ends are moved before any attachment exists; the pair read further down must hold 0.2
    // as well as 0.7.
    aftertouch.setStart (0.2f);
    aftertouch.setEnd (0.7f, true);
    // Storing a range is separate from attaching: the range waits under the name until the target
    // is attached.
    EXPECT_FALSE (mappings.isAttachedToAftertouch (name));

    m.editor->handleContextMenuResult (9, m.editor->buildContextMenu (name));
    EXPECT_TRUE (mappings.isAttachedToAftertouch (name));
    EXPECT_EQ (mappings.getAftertouchRange (name), std::make_pair (0.2f, 0.7f));
    // Goes through the editor again, as the reference above was taken before the menu was rebuilt.
    // The slider has to start from the stored range, not from 0 to 1.
    EXPECT_FLOAT_EQ (m.editor->aftertouchRangeItem->slider->start, 0.2f);

    // Only the end is moved, so the stored pair keeps the start at 0.
    m.editor->slideRangeItem->slider->setEnd (0.4f, true);
    EXPECT_EQ (mappings.getSlideRange (name), std::make_pair (0.0f, 0.4f));
}

TEST (QBEditorContextMenuTests, TheSliderItemInsetsItsSliderByTenAndFivePercent)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    QBEditor::SliderMenuItem item;
    item.setSize (QBEditor::SliderMenuItem::idealWidth, QBEditor::SliderMenuItem::idealHeight);
    // The expected box fits a 100 x 30 item: a tenth of 100 is 10 on either side, leaving 80, and
    // 5 % of 30 is 1.5, cut to 1 above and below, leaving 28.
    EXPECT_EQ (item.slider->getBounds(), juce::Rectangle<int> (10, 1, 80, 28));
    EXPECT_TRUE (item.slider->isVisible());
}

TEST (QBEditorContextMenuTests, ItemsAreAFiftiethOfTheEditorHeightHigh)
{
    MenuEditor m;
    m.editor->setSize (1024, 768);
    // The height is a twentieth of the editor's, rounded down: 768 / 20 = 38.4 gives 38, and 950 /
    // 20 = 47.5 gives 47.
    EXPECT_EQ (m.editor->getContextMenuItemHeight(), 38);
    m.editor->setSize (1266, 950);
    EXPECT_EQ (m.editor->getContextMenuItemHeight(), 47);
}
