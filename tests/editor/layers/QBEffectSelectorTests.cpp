/*
 * Tests one effect row of the editor: its layout, menu, colours, mouse handling, and the drag and
 * drop that copies an effect from slot to slot. The tests act on the row components directly,
 * through a menu choice, a mouse handler or a drop handler, then read the outcome from the chain,
 * the modulation and mapping lists, the rendered pixels or the parameter panel. Where steps are
 * counted, the history's write index is taken after the setup and just before the action, so the
 * setup's own edits stay out of the count. Calls count chains and slots from 0, with -1 for the
 * master, while modulation target names count from 1.
 */
#include "editor/layers/EffectSlotsTestSupport.h"

#include "core/QBIdentifiers.h"

namespace
{
using namespace WidgetTest;

class QBEffectSelectorTest : public EffectSlotsTest
{
protected:
    /** The menu box's fill, sampled right of the menu's text and left of its arrow. */
    juce::Colour boxFill (QBEffectSelector& selector)
    {
        // The menu's bounds are relative to the row, and the snapshot is of the row, so they serve
        // as image coordinates unchanged. A menu at x 35 that is 335 wide is sampled at 35 + 261 =
        // 296.
        const auto menu = selector.typeMenu.getBounds();
        return pixel (snapshot (selector), menu.getX() + menu.getWidth() * 78 / 100, menu.getCentreY());
    }
};

TEST_F (QBEffectSelectorTest, TheRowLaysOutItsHandleMenuToggleAndNameButton)
{
    auto& selector = row (0);
    const auto w = selector.getWidth(), h = selector.getHeight();
    // Every horizontal figure below derives from this width, so a wrong one ends the test here.
    ASSERT_EQ (w, pageWidth - 2);
    // Each percentage is cut to whole pixels on its own, and the menu takes what remains. A row
    // 400 wide has a handle of 35, a right margin of 30 and a menu of 335.
    const auto handle = (int) (w * 8.85 / 100), menuWidth = w - handle - (int) (w * 7.7 / 100);

    EXPECT_EQ (selector.handleArea, juce::Rectangle<int> (0, 0, handle, h));
    EXPECT_EQ (selector.typeMenu.getBounds(), juce::Rectangle<int> (handle, 0, menuWidth, h));
    EXPECT_EQ (selector.activeButton.getBounds(), juce::Rectangle<int> (handle + menuWidth / 100, 0, h, h));
    // The button is centred at 67% of the row's width and then loses 6% from its right side only,
    // so it ends up left of centre. At a row width of 400 it starts at 35 + (335 - 268) / 2 = 68
    // and is 268 - 24 = 244 wide.
    const auto nameWidth = 67 * w / 100;
    EXPECT_EQ (selector.nameButton.getBounds(), juce::Rectangle<int> (handle + (menuWidth - nameWidth) / 2, 0, nameWidth - 6 * w / 100, h));
    EXPECT_NEAR (selector.menuLookAndFeel.menuFontHeight, h * 19.158f / 100.0f, 0.001f);

    // Front to back: the name button, the toggle, the menu; the name button draws nothing.
    EXPECT_EQ (selector.getIndexOfChildComponent (&selector.nameButton), 2);
    EXPECT_EQ (selector.getIndexOfChildComponent (&selector.activeButton), 1);
    // An alpha of 0 hides the button but, unlike making it invisible, leaves it able to receive
    // the mouse.
    EXPECT_EQ (selector.nameButton.getAlpha(), 0.0f);
    EXPECT_EQ (selector.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    EXPECT_EQ (selector.typeMenu.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (QBEffectSelectorTest, TheMenuListsEveryEffectAndAChoiceRebuildsTheSlotAsOneStep)
{
    auto& menu = row (2).typeMenu;
    ASSERT_EQ (menu.getNumItems(), numEffectTypes);

    for (int type = 0; type < numEffectTypes; ++type)
    {
        EXPECT_EQ (menu.getItemText (type), QBIds::effectIds[(size_t) type]);
        // Ids start at 1 because a JUCE ComboBox uses 0 for "nothing selected".
        EXPECT_EQ (menu.getItemId (type), type + 1);
    }

    // The loop compares the menu with the same table that names the effects, so a reordered table
    // would still pass. These two literals pin the order itself.
    EXPECT_EQ (menu.getItemText (0), "EMPTY");
    EXPECT_EQ (menu.getItemText (11), "NOISE");

    // Gives the slot a stored value before the choice, so the attribute count further down can
    // show that the rebuild dropped it.
    pageChain().setParameterValue (2, "DRY_WET", 0.9f, false, false);
    const auto before = history().getWriteIndex();
    // The synchronous notification runs the menu's handler inside this call, so the checks can
    // follow at once without a message loop.
    menu.setSelectedId (effectDelay + 1, juce::sendNotificationSync);

    EXPECT_EQ (stepsSince (before), 1);
    EXPECT_EQ (pageChain().getSlotType (2), effectDelay);
    EXPECT_EQ (pageChain().getSelectedSlot(), 2);
    EXPECT_EQ (pageChain().getSlotElement (2)->getNumAttributes(), 2) << "a fresh slot: its number and type only";
    EXPECT_TRUE (row (2).isSelected);
    EXPECT_EQ (page->effectParameters->getEffectType(), effectDelay) << "the panel shows the delay";
}

TEST_F (QBEffectSelectorTest, TheMenuTextIsWhiteOnlyForTheSelectedActiveEffect)
{
    // Fetches the row and its colour anew on each call, so every check sees the state after the
    // latest change.
    const auto textColour = [this] { return row (1).typeMenu.findColour (juce::ComboBox::textColourId); };
    const juce::Colour white (0xffffffff), grey (QBEffectSelector::dimTextColour);

    pageChain().setSelectedSlot (1, true);
    EXPECT_EQ (textColour(), grey) << "a selected EMPTY slot stays grey";

    pageChain().rebuildSlots (1, effectChorus, true);
    EXPECT_EQ (textColour(), white);

    pageChain().setSlotBypassed (1, true);
    EXPECT_EQ (textColour(), grey) << "switched off";

    // Switches the effect back on before moving the selection, so the grey that follows can only
    // come from the lost selection.
    pageChain().setSlotBypassed (1, false);
    pageChain().setSelectedSlot (0, true);
    EXPECT_EQ (textColour(), grey) << "not selected";
}

TEST_F (QBEffectSelectorTest, TheMenuBoxShowsADragOverTheSelectionOrNothing)
{
    pageChain().rebuildSlots (0, effectDelay, true);
    pageChain().rebuildSlots (3, effectReverb, true);
    pageChain().setSelectedSlot (0, true);

    struct Case { int slot; bool dragOver; juce::uint32 colour; };
    // The first two cases check the resting fills. The last two expect one and the same fill for
    // the selected and the unselected row, so a drag takes precedence over the selection.
    const Case cases[] { { 0, false, QBEffectSelector::selectedBoxColour }, { 3, false, QBEffectSelector::boxColour },
                         { 0, true, QBEffectSelector::dragOverBoxColour }, { 3, true, QBEffectSelector::dragOverBoxColour } };

    for (const auto& c : cases)
    {
        auto& target = row (c.slot).nameButton;

        if (c.dragOver)
            target.itemDragEnter (dragFrom (row (1)));

        EXPECT_EQ (boxFill (row (c.slot)), juce::Colour (c.colour)) << c.slot << " " << c.dragOver;

        // The drag leaves, or ends on the row: the fill goes back.
        if (c.dragOver)
        {
            // The two rows cover both ways a drag can end. Row 3 is dropped on itself because that
            // copies nothing; a real copy would select slot 3 and leave it with the selected fill.
            if (c.slot == 0)
                target.itemDragExit (dragFrom (row (1)));
            else
                target.itemDropped (dragFrom (row (3)));

            EXPECT_FALSE (target.isDragOver);
            EXPECT_EQ (boxFill (row (c.slot)), juce::Colour (c.slot == 0 ? QBEffectSelector::selectedBoxColour : QBEffectSelector::boxColour));
        }
    }
}

TEST_F (QBEffectSelectorTest, DragDescriptionsNameTheChainAndSlotAndAreReadStrictly)
{
    EXPECT_EQ (row (2).getDragDescription(), "Effect 12");
    // The master's index of -1 is written with its sign, so its description is one character
    // longer than a layer's.
    EXPECT_EQ (masterStack->rows[3]->getDragDescription(), "Effect -13");

    using Address = QBEffectSelector::SlotAddress;
    struct Case { juce::var description; std::optional<Address> read; };
    // A readable description is the exact prefix, a layer digit from 0 to 3 or -1 for the master,
    // then one slot digit from 0 to 3, with nothing after it. "Effect -13" therefore reads as
    // chain -1, slot 3, while "Effect -1" has no slot digit left. The last case is a number, not
    // text.
    const Case cases[] {
        { "Effect 02", Address { 0, 2 } },
        { "Effect -13", Address { -1, 3 } },
        { "Effect 30", Address { 3, 0 } },
        { "Effect 42", std::nullopt },       // no fifth layer
        { "Effect 04", std::nullopt },       // no fifth slot
        { "Effect -23", std::nullopt },
        { "Effect 2", std::nullopt },
        { "Effect 022", std::nullopt },
        { "Effect -1", std::nullopt },
        { "Effect +12", std::nullopt },
        { "Effects 02", std::nullopt },
        { "effect 02", std::nullopt },
        { "", std::nullopt },
        { 2, std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (QBEffectSelector::readDragDescription (c.description).has_value(), c.read.has_value()) << c.description.toString();

    for (const auto& c : cases)
        if (c.read.has_value())
            EXPECT_TRUE (*QBEffectSelector::readDragDescription (c.description) == *c.read) << c.description.toString();
}

TEST_F (QBEffectSelectorTest, APressOnTheNameSelectsTheSlotAndHalfItsHeightStartsADrag)
{
    pageChain().rebuildSlots (1, effectPhaser, true);
    pageChain().rebuildSlots (3, effectDelay, true);
    auto& button = row (1).nameButton;
    // A button 24 high gives a threshold of 12: a move of 11 pixels starts no drag and one of 12
    // does, so the limit itself counts.
    const auto threshold = juce::roundToInt (button.getHeight() * 0.5f);
    const juce::Point<float> start (20.0f, 5.0f);

    // A short move starts no drag.
    button.mouseDown (mouseEvent (button, start, leftButton, start));
    button.mouseDrag (mouseEvent (button, start.translated (0.0f, (float) threshold - 1.0f), leftButton, start, true));
    EXPECT_FALSE (button.isDragging);
    button.mouseUp (mouseEvent (button, start, leftButton, start, true));

    // The press's release selects the slot as one step, and the panel shows it. (A pointer
    // made by hand is never over the button once it moved, so the click is made without it.)
    const auto before = history().getWriteIndex();
    click (button, leftButton);

    EXPECT_EQ (pageChain().getSelectedSlot(), 1);
    EXPECT_EQ (stepsSince (before), 1);
    EXPECT_TRUE (row (1).isSelected);
    EXPECT_FALSE (row (3).isSelected);
    EXPECT_EQ (page->effectParameters->getEffectType(), effectPhaser);

    // Half the height away, a drag starts and lasts until the release.
    button.mouseDown (mouseEvent (button, start, leftButton, start));
    // This move is sideways while the short one went down, so the distance counts in either
    // direction.
    button.mouseDrag (mouseEvent (button, start.translated ((float) threshold, 0.0f), leftButton, start, true));
    EXPECT_TRUE (button.isDragging);
    // The release comes 200 pixels below the press, far off the row, and must still clear the
    // dragging state.
    button.mouseUp (mouseEvent (button, start.translated (0.0f, 200.0f), leftButton, start, true));
    EXPECT_FALSE (button.isDragging);
}

TEST_F (QBEffectSelectorTest, TheDragPictureIsTheEffectsNameOnADarkPill)
{
    pageChain().rebuildSlots (0, effectDistortion, true);
    const auto image = row (0).nameButton.createDragImage();
    ASSERT_EQ (image.getBounds(), row (0).nameButton.getLocalBounds());

    // A tenth of the way in is past the rounded end and still left of the centred text, so this
    // reads the plain fill.
    EXPECT_EQ (pixel (image, image.getWidth() / 10, image.getHeight() / 2), juce::Colour (0xff464557));
    EXPECT_EQ (pixel (image, 0, 0).getAlpha(), 0) << "rounded ends";
    // The pill's brightest channel is 0x57, a brightness of about 0.34, so a limit of 0.9 picks
    // out only the text.
    const auto text = boundsOf (image, [] (juce::Colour c) { return c.getBrightness() > 0.9f; });
    EXPECT_NEAR (text.getCentreX(), image.getWidth() / 2, 3);
    EXPECT_GT (text.getWidth(), image.getWidth() / 3) << "\"DISTORTION\", at full length";
}

//==============================================================================
TEST_F (QBEffectSelectorTest, ADroppedEffectIsCopiedWithItsModulationTargets)
{
    auto& source = chain (0);
    source.rebuildSlots (0, effectDelay, true);
    source.setParameterValue (0, "FEEDBACK", 0.8f, false, false);
    pageChain().rebuildSlots (2, effectChorus, true);
    // The target starts bypassed and unselected, so the later checks can tell a kept on/off state
    // and a moved selection from mere defaults.
    pageChain().setSlotBypassed (2, true);
    pageChain().setSelectedSlot (0, true);

    // Target names end in the layer and the slot in brackets, both counted from 1: chain 0, slot 0
    // is "1 (1)" and the drop target, chain 1, slot 2, is "2 (3)". The entries for "2 (2)" belong
    // to the neighbouring slot and must survive the drop.
    engine (0).addModulationToParamsList ("DELAY FEEDBACK 1 (1)", { 0.3f, 0.1f, false }, false);
    engine (0).addModulationToParamsList ("VOLUME LAYER 1", { 0.5f, 0.0f, false }, false);
    engine (1).addModulationToParamsList ("CHORUS RATE 2 (3)", { 0.7f, 0.0f, false }, false);
    engine (1).addModulationToParamsList ("CHORUS RATE 2 (2)", { 0.2f, 0.0f, false }, false);
    learn ("CHORUS DEPTH 2 (3)", 20);
    learn ("CHORUS DEPTH 2 (2)", 21);
    mappings().attachToAftertouch ("CHORUS RATE 2 (3)");

    // Layer 1's first slot, dragged from its own column, dropped on layer 2's third slot.
    QBEffectSelector sourceRow (manager(), 0, 0);
    const auto sourceBefore = source.getSlotElement (0)->toString();
    const auto before = history().getWriteIndex();
    row (2).nameButton.itemDropped (dragFrom (sourceRow));

    EXPECT_EQ (stepsSince (before), 1);
    EXPECT_EQ (source.getSlotElement (0)->toString(), sourceBefore) << "a copy: the source keeps its effect";
    EXPECT_EQ (pageChain().getSlotType (2), effectDelay);
    EXPECT_EQ (stored (pageChain(), 2, "FEEDBACK"), stored (source, 0, "FEEDBACK"));
    EXPECT_EQ (pageChain().getSelectedSlot(), 2);
    EXPECT_TRUE (pageChain().isSlotBypassed (2)) << "the slot keeps its own on/off state";
    EXPECT_EQ (row (2).typeMenu.getSelectedId(), effectDelay + 1) << "the row follows";

    // The source's 0.3 now appears under both names, and the 0.7 on the replaced chorus is gone.
    // Comparing the whole map also catches stray or missing entries.
    const std::map<juce::String, float> expected { { "DELAY FEEDBACK 1 (1)", 0.3f }, { "DELAY FEEDBACK 2 (3)", 0.3f },
                                                   { "VOLUME LAYER 1", 0.5f }, { "CHORUS RATE 2 (2)", 0.2f } };
    EXPECT_EQ (targets(), expected);
    EXPECT_FALSE (mappings().isMapped ("CHORUS DEPTH 2 (3)"));
    EXPECT_TRUE (mappings().isMapped ("CHORUS DEPTH 2 (2)"));
    EXPECT_TRUE (mappings().isAttachedToAftertouch ("CHORUS RATE 2 (3)")) << "only controller assignments go";
}

TEST_F (QBEffectSelectorTest, OnTheMasterACopyTakesTheMastersNames)
{
    auto& master = chain (-1);
    master.rebuildSlots (0, effectChorus, true);
    engine (2).addModulationToParamsList ("CHORUS RATE Master (1)", { 0.4f, 0.0f, false }, false);
    // Same effect, parameter and slot, but on layer 1. It must be neither copied nor removed when
    // the master's effect is copied.
    engine (2).addModulationToParamsList ("CHORUS RATE 1 (1)", { 0.6f, 0.0f, false }, false);

    const auto before = history().getWriteIndex();
    masterStack->rows[3]->nameButton.itemDropped (dragFrom (*masterStack->rows[0]));

    EXPECT_EQ (stepsSince (before), 1);
    EXPECT_EQ (master.getSlotType (3), effectChorus);
    EXPECT_EQ (master.getSelectedSlot(), 3);
    // Slot 3 of the master becomes "(4)", with "Master" standing where a layer's number would be.
    const std::map<juce::String, float> expected { { "CHORUS RATE Master (1)", 0.4f }, { "CHORUS RATE Master (4)", 0.4f },
                                                   { "CHORUS RATE 1 (1)", 0.6f } };
    EXPECT_EQ (targets(), expected);
}

TEST_F (QBEffectSelectorTest, AnEffectDroppedOnItsOwnRowOrFromAnEmptyStoreChangesNothing)
{
    pageChain().rebuildSlots (1, effectReverb, true);
    masterStack->getChain().rebuildSlots (2, effectLoFi, true);

    for (auto* stackUnderTest : { page->slotStack.get(), masterStack.get() })
    {
        // Picks the row filled above, slot 2 on the master and slot 1 on the page, so an unwanted
        // rebuild would have an effect to lose.
        auto& target = *stackUnderTest->rows[stackUnderTest == masterStack.get() ? 2 : 1];
        const auto element = target.getChain().getSlotElement (target.slotIndex)->toString();
        const auto before = history().getWriteIndex();

        // Entering first sets the drag-over state, so the last check shows that a drop which
        // copies nothing still clears it.
        target.nameButton.itemDragEnter (dragFrom (target));
        target.nameButton.itemDropped (dragFrom (target));

        EXPECT_EQ (stepsSince (before), 0);
        EXPECT_EQ (target.getChain().getSlotElement (target.slotIndex)->toString(), element);
        EXPECT_FALSE (target.nameButton.isDragOver);
    }
}

TEST_F (QBEffectSelectorTest, DragsFromOutsideThisEditorAreRefused)
{
    pageChain().rebuildSlots (0, effectDelay, true);
    chain (0).rebuildSlots (0, effectReverb, true);

    // Declared before the row that uses its manager, so it is destroyed after that row.
    auto other = createProcessor();
    QBEffectSelector otherInstance (other->getManager(), 0, 0);
    QBEffectSelector layerOneRow (manager(), 0, 0);
    juce::Component plain;

    struct Case { const char* what; juce::Component* source; juce::var description; };
    // The first two cases carry a well-formed description and fail on their source component. The
    // other three come from a genuine row of this editor and fail on the text, which must match
    // that row's own address.
    const Case cases[] {
        { "another instance's row", &otherInstance.nameButton, "Effect 00" },
        { "a component that is no row", &plain, "Effect 00" },
        { "a description that names another row", &layerOneRow.nameButton, "Effect 01" },
        { "a description past the layers", &layerOneRow.nameButton, "Effect 50" },
        { "text that only starts alike", &layerOneRow.nameButton, "Effect 00 and more" },
    };

    auto& target = row (0).nameButton;

    for (const auto& c : cases)
    {
        const auto details = dragFrom (c.source, c.description);
        const auto before = history().getWriteIndex();
        EXPECT_FALSE (target.isInterestedInDragSource (details)) << c.what;

        // JUCE would not deliver a drop to a target that declined interest. Calling the handler
        // directly shows that it refuses by itself as well.
        target.itemDropped (details);
        EXPECT_EQ (stepsSince (before), 0) << c.what;
        // The source chain holds a reverb in its first slot, so a copy let through by mistake
        // would show up as a changed type.
        EXPECT_EQ (pageChain().getSlotType (0), effectDelay) << c.what;
    }

    // The counterpart to the refusals: the same layer row is accepted once its description is its
    // own.
    EXPECT_TRUE (target.isInterestedInDragSource (dragFrom (layerOneRow)));
    EXPECT_TRUE (target.isInterestedInDragSource (dragFrom (*masterStack->rows[1]))) << "the master is a chain of this editor too";
}

TEST_F (QBEffectSelectorTest, TheArrowLightsWhileThePointerIsOverTheMenu)
{
    auto& selector = row (0);
    const auto overMenu = selector.typeMenu.getBounds().getCentre().toFloat();
    const auto overHandle = selector.handleArea.getCentre().toFloat();

    // Entering the row is not enough: over the handle the arrow stays dark, so the pointer's
    // position decides.
    selector.mouseEnter (mouseEvent (selector, overHandle, {}, overHandle));
    EXPECT_FALSE (selector.menuLookAndFeel.arrowAlwaysOn);

    // Entering the name button over the menu's middle reaches the row through its listener.
    const auto inButton = selector.nameButton.getLocalPoint (&selector, overMenu);
    selector.mouseEnter (mouseEvent (selector.nameButton, inButton, {}, inButton));
    EXPECT_TRUE (selector.menuLookAndFeel.arrowAlwaysOn);

    selector.mouseExit (mouseEvent (selector, overHandle, {}, overHandle));
    EXPECT_FALSE (selector.menuLookAndFeel.arrowAlwaysOn);
}
} // namespace
