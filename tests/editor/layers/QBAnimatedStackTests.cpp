/*
 * Drags rows of QBAnimatedStack by hand and checks which position the held row takes, how passed
 * rows slide away, and what a release does to the effect chain, modulation targets, MIDI mappings
 * and undo history. pressHandle, dragBy and releaseAfter call the stack's mouse handlers in that
 * order and share pressPoint and pressedRow, so a press has to come first. Slides advance by
 * calling timerCallback directly instead of waiting for the timer. The same helpers serve the
 * layer's stack and the master's, which have equal heights here.
 */
#include "editor/layers/EffectSlotsTestSupport.h"

namespace
{
using namespace WidgetTest;

class QBAnimatedStackTest : public EffectSlotsTest
{
protected:
    // The base fixture has already built both stacks, with a lower page. Enlarging the page gives
    // the layer's stack the master's height, so the pixel numbers in the tests hold for both.
    QBAnimatedStackTest()
    {
        page->setBounds (0, 0, pageWidth, 806);     // a stack of 203 pixels: rows of 50
        masterStack->setBounds (pageWidth, 0, 252, 203);
    }

    /** A press on the handle of the row of `slot`, in the middle of its height. */
    void pressHandle (QBAnimatedStack& on, int slot)
    {
        auto& pressed = *on.rows[(size_t) slot];
        // In the row's own coordinates: a row 50 pixels high is pressed at (5, 25).
        pressPoint = { 5.0f, (float) pressed.getHeight() / 2.0f };
        pressedRow = &pressed;
        on.mouseDown (mouseEvent (pressed, pressPoint, leftButton, pressPoint));
    }

    /** The pointer moved `dy` pixels from the press, still held. */
    void dragBy (QBAnimatedStack& on, int dy)
    {
        // `dy` counts from the press, not from the previous drag: dragBy (60) followed by dragBy
        // (10) leaves the pointer 10 pixels below the press.
        const auto point = pressPoint.translated (0.0f, (float) dy);
        on.mouseDrag (mouseEvent (*pressedRow, point, leftButton, pressPoint, true));
    }

    void releaseAfter (QBAnimatedStack& on, int dy)
    {
        const auto point = pressPoint.translated (0.0f, (float) dy);
        // With `dy` at 0 the event says that the mouse was not dragged, even if dragBy was called
        // in between.
        on.mouseUp (mouseEvent (*pressedRow, point, leftButton, pressPoint, dy != 0));
    }

    // Indexed by slot, with the place where that slot's row stands as the value: { 3, 0, 1, 2 }
    // means that row 0 stands last and the others have each moved up one.
    static std::vector<int> positions (QBAnimatedStack& on)
    {
        std::vector<int> found;

        for (auto& row : on.rows)
            found.push_back (row->position);

        return found;
    }

    /** Runs the slide timer's ticks by hand until it stops; how many it took. */
    static int runSlides (QBAnimatedStack& on)
    {
        int ticks = 0;

        // The limit keeps a timer that never stops from hanging the test; the result of 100 then
        // fails the caller's comparison.
        while (on.isTimerRunning() && ticks < 100)
        {
            on.timerCallback();
            ++ticks;
        }

        return ticks;
    }

    /** Counts the chain's notifications while alive. */
    struct GraphNotifications : QBAudioProcessorGraph::Listener
    {
        // Registers for exactly its own lifetime, so the chain must outlive it and is never left
        // with a dangling listener.
        explicit GraphNotifications (QBAudioProcessorGraph& c) : chain (c)   { chain.addListener (this); }
        ~GraphNotifications() override                                          { chain.removeListener (this); }
        // Both kinds of notification share one counter, so a count of zero rules out either.
        void effectsGraphChanged (QBAudioProcessorGraph*) override              { ++count; }
        void selectedSlotChanged (QBAudioProcessorGraph*, juce::uint8) override { ++count; }

        QBAudioProcessorGraph& chain;
        int count = 0;
    };

    juce::Point<float> pressPoint;
    // Belongs to the stack, and is null until pressHandle sets it; dragBy and releaseAfter
    // dereference it unchecked.
    QBEffectSelector* pressedRow = nullptr;
};

TEST_F (QBAnimatedStackTest, AStackOf203PixelsHoldsFourRowsOf50)
{
    for (auto* on : { &stack(), masterStack.get() })
    {
        ASSERT_EQ (on->getHeight(), 203);

        for (int slot = 0; slot < 4; ++slot)
        {
            EXPECT_EQ (on->rows[(size_t) slot]->getBounds(), juce::Rectangle<int> (0, slot * 50, on->getWidth(), 50));
            // Four rows of 50 fill 200 of the 203 pixels, which leaves a strip of 3 under the last
            // row.
            EXPECT_EQ (on->rowTop[(size_t) slot], slot * 50);
        }
    }
}

TEST_F (QBAnimatedStackTest, TheDraggedRowsTopChoosesItsPosition)
{
    // The press puts the row's middle under the pointer: its top starts at 0 for row 0.
    struct Case { int dy; int position; int shownTop; };
    // The second position needs a top beyond 50, while the third and fourth are taken at exactly
    // 100 and 150. The lowest top is 203 - 50 = 153.
    const Case cases[] {
        { 50, 0, 50 },      // exactly at the second position's top: not yet
        { 51, 1, 51 },
        { 100, 2, 100 },    // the third and fourth take their own tops
        { 149, 2, 149 },
        { 150, 3, 150 },
        { 400, 3, 153 },    // below the stack: kept inside
        { -30, 0, 0 },      // above it
    };

    for (const auto& c : cases)
    {
        pressHandle (stack(), 0);
        dragBy (stack(), c.dy);
        EXPECT_EQ (row (0).position, c.position) << c.dy;
        EXPECT_EQ (row (0).getY(), c.shownTop) << c.dy;

        // Sorting shows that no position is lost or used twice, whatever the order.
        auto sorted = positions (stack());
        std::sort (sorted.begin(), sorted.end());
        EXPECT_EQ (sorted, std::vector<int> ({ 0, 1, 2, 3 })) << "a permutation after " << c.dy;

        // Going back to the start before the release leaves the order unchanged, so the next case
        // begins with the same rows.
        dragBy (stack(), 0);
        releaseAfter (stack(), 0);
    }
}

TEST_F (QBAnimatedStackTest, APassedRowSlidesOutOfTheWayInTenTicksAndTheTimerStops)
{
    pressHandle (stack(), 0);
    EXPECT_FALSE (stack().isTimerRunning());
    dragBy (stack(), 60);

    ASSERT_EQ (positions (stack()), std::vector<int> ({ 1, 0, 2, 3 }));
    EXPECT_TRUE (stack().isTimerRunning());
    EXPECT_EQ (stack().getTimerInterval(), QBAnimatedStack::slideIntervalMs);

    // Row 1 has 50 pixels to go in ten ticks, 5 in each: after tick 3 it stands at 35.
    for (int tick = 1; tick <= 9; ++tick)
    {
        stack().timerCallback();
        EXPECT_EQ (row (1).getY(), 50 - 5 * tick) << tick;
    }

    stack().timerCallback();
    EXPECT_EQ (row (1).getY(), 0);
    EXPECT_FALSE (stack().isTimerRunning());
    EXPECT_EQ (row (0).getY(), 60) << "the dragged row follows the pointer only";

    // Skipping two positions in one move: each row passed over moves one place back.
    dragBy (stack(), 150);
    EXPECT_EQ (positions (stack()), std::vector<int> ({ 3, 0, 1, 2 }));
    // Rows 2 and 3 slide together, from 100 to 50 and from 150 to 100, so ten ticks serve both.
    // Row 1 is already at the top.
    EXPECT_EQ (runSlides (stack()), 10);
    EXPECT_EQ (row (2).getY(), 50);
    EXPECT_EQ (row (3).getY(), 100);
    releaseAfter (stack(), 0);
}

TEST_F (QBAnimatedStackTest, AReleaseSwapsTheEffectsWithTheirSettingsAndStatesAsOneStep)
{
    pageChain().rebuildSlots (0, effectDelay, true);
    pageChain().setParameterValue (0, "FEEDBACK", 0.7f, false, false);
    pageChain().rebuildSlots (1, effectChorus, true);
    pageChain().setParameterValue (1, "DEPTH", 0.2f, false, false);
    pageChain().setSlotBypassed (1, true);
    pageChain().rebuildSlots (3, effectReverb, true);
    pageChain().setSelectedSlot (3, true);
    // Kept as the stored text, so the check after the move compares the settings without any
    // rounding or formatting of its own.
    const auto feedback = stored (pageChain(), 0, "FEEDBACK"), depth = stored (pageChain(), 1, "DEPTH");

    // Read after the setup, so that only steps recorded by the drag are counted.
    const auto before = history().getWriteIndex();
    pressHandle (stack(), 0);
    dragBy (stack(), 60);
    releaseAfter (stack(), 60);

    EXPECT_EQ (stepsSince (before), 1);
    EXPECT_EQ (pageChain().getSlotType (0), effectChorus);
    EXPECT_EQ (pageChain().getSlotType (1), effectDelay);
    EXPECT_EQ (pageChain().getSlotType (3), effectReverb) << "untouched";
    EXPECT_EQ (stored (pageChain(), 1, "FEEDBACK"), feedback);
    EXPECT_EQ (stored (pageChain(), 0, "DEPTH"), depth);
    // This attribute follows the slot and not the effect: the delay has come from slot 0 and must
    // now carry 1.
    EXPECT_EQ (stored (pageChain(), 1, "SlotNum"), "1");
    EXPECT_TRUE (pageChain().isSlotBypassed (0)) << "the chorus stays off";
    EXPECT_FALSE (pageChain().isSlotBypassed (1));
    // Slot 3 was selected before the drag, so the release itself moves the selection.
    EXPECT_EQ (pageChain().getSelectedSlot(), 1) << "the dragged effect's new slot";

    // The rows stand where they started and show the effects that moved between them.
    EXPECT_EQ (positions (stack()), std::vector<int> ({ 0, 1, 2, 3 }));
    EXPECT_EQ (row (0).getY(), 0);
    EXPECT_FALSE (stack().isTimerRunning());
    // Menu IDs are the effect type plus one, because JUCE uses ID 0 for no selection.
    EXPECT_EQ (row (0).typeMenu.getSelectedId(), effectChorus + 1);
    EXPECT_FALSE (row (0).activeButton.getToggleState());
    EXPECT_TRUE (row (1).isSelected);

    // One undo brings the old order back.
    history().undo();
    // The row is checked along with the chain, since an undo has to reach the display as well.
    EXPECT_EQ (pageChain().getSlotType (0), effectDelay);
    EXPECT_EQ (pageChain().getSlotType (1), effectChorus);
    EXPECT_EQ (row (0).typeMenu.getSelectedId(), effectDelay + 1);
}

TEST_F (QBAnimatedStackTest, MovedEffectsTakeTheirTargetsAndAssignmentsAlong)
{
    // Layer 2: the delay of slot 1 goes to slot 3; the others move up one place.
    pageChain().rebuildSlots (0, effectDelay, true);
    pageChain().rebuildSlots (1, effectDelay, true);
    pageChain().rebuildSlots (2, effectFilter, true);
    // The number in brackets is the slot counted from 1, while the chain counts from 0; the number
    // before it is the layer.
    engine (0).addModulationToParamsList ("DELAY FEEDBACK 2 (1)", { 0.1f, 0.0f, false }, false);
    engine (0).addModulationToParamsList ("DELAY FEEDBACK 2 (2)", { 0.2f, 0.0f, false }, false);
    engine (3).addModulationToParamsList ("FILTER FREQUENCY 2 (3)", { 0.3f, 0.0f, false }, false);
    // The same parameter on layer 1, which has to keep its name when layer 2 is reordered.
    engine (3).addModulationToParamsList ("DELAY FEEDBACK 1 (1)", { 0.4f, 0.0f, false }, false);
    learn ("DELAY FEEDBACK 2 (1)", 20);
    mappings().attachToModWheel ("DELAY SPREAD 2 (2)", true);
    mappings().setSlideRange ("FILTER FREQUENCY 2 (3)", 0.2f, 0.4f);
    mappings().attachToAftertouch ("DELAY FEEDBACK 1 (1)");

    pressHandle (stack(), 0);
    // The top reaches 120, past 100, so the row takes the third place. Slots 1, 2 and 3 become 3,
    // 1 and 2.
    dragBy (stack(), 120);
    releaseAfter (stack(), 120);
    ASSERT_EQ (pageChain().getSlotType (2), effectDelay);
    ASSERT_EQ (pageChain().getSlotType (1), effectFilter);

    // The two delay names overlap: (2) becomes (1) while (1) becomes (3). Renaming one after the
    // other in place could merge them or move one twice, and the distinct amounts would show it.
    const std::map<juce::String, float> expected { { "DELAY FEEDBACK 2 (3)", 0.1f }, { "DELAY FEEDBACK 2 (1)", 0.2f },
                                                   { "FILTER FREQUENCY 2 (2)", 0.3f }, { "DELAY FEEDBACK 1 (1)", 0.4f } };
    EXPECT_EQ (targets(), expected);
    EXPECT_EQ (mappings().getMappedNames(), juce::StringArray ({ "DELAY FEEDBACK 1 (1)", "DELAY FEEDBACK 2 (3)",
                                                                 "DELAY SPREAD 2 (1)", "FILTER FREQUENCY 2 (2)" }));
    EXPECT_TRUE (mappings().isMapped ("DELAY FEEDBACK 2 (3)"));
    EXPECT_TRUE (mappings().isModWheelInverted ("DELAY SPREAD 2 (1)"));
    EXPECT_EQ (mappings().getSlideRange ("FILTER FREQUENCY 2 (2)"), std::pair (0.2f, 0.4f));

    // Controller 20 now moves the delay in its new slot.
    mappings().processMidiMessage (juce::MidiMessage::controllerEvent (1, 20, 127));
    // 127 is the highest controller value and gives the full 1.0, stored at index 2, which is slot
    // 3.
    EXPECT_EQ (stored (pageChain(), 2, "FEEDBACK"), "1.0");
}

TEST_F (QBAnimatedStackTest, TheMasterStackReordersTheMasterChain)
{
    auto& master = chain (-1);
    master.rebuildSlots (0, effectCompressor, true);
    master.rebuildSlots (3, effectLimiter, true);
    // Names on the master chain carry "Master" where a layer's carry its number.
    engine (1).addModulationToParamsList ("LIMITER CEILING Master (4)", { 0.5f, 0.0f, false }, false);
    learn ("COMPRESSOR RATIO Master (1)", 30);

    const auto before = history().getWriteIndex();
    pressHandle (*masterStack, 3);
    // The last row starts at 150, so -150 takes it to the top and the compressor moves from slot 0
    // to 1.
    dragBy (*masterStack, -150);
    releaseAfter (*masterStack, -150);

    EXPECT_EQ (stepsSince (before), 1);
    EXPECT_EQ (master.getSlotType (0), effectLimiter);
    EXPECT_EQ (master.getSlotType (1), effectCompressor);
    EXPECT_EQ (master.getSelectedSlot(), 0);
    EXPECT_EQ (targets(), (std::map<juce::String, float> { { "LIMITER CEILING Master (1)", 0.5f } }));
    EXPECT_TRUE (mappings().isMapped ("COMPRESSOR RATIO Master (2)"));
    EXPECT_EQ (pageChain().getSlotType (0), effectEmpty) << "the layers' chains are not the master's";
}

TEST_F (QBAnimatedStackTest, AMovedEmptySlotKeepsItsOwnOnState)
{
    // The toggle of an empty slot shows off; the slot itself is on, and stays so where it goes,
    // so that an effect chosen there later is heard.
    pageChain().rebuildSlots (1, effectPhaser, true);
    ASSERT_FALSE (row (0).activeButton.getToggleState());

    pressHandle (stack(), 0);
    dragBy (stack(), 60);
    releaseAfter (stack(), 60);
    ASSERT_EQ (pageChain().getSlotType (0), effectPhaser);

    // Bypass is read from the chain and not from the row's toggle, which shows off for an empty
    // slot.
    EXPECT_FALSE (pageChain().isSlotBypassed (1));
    EXPECT_FALSE (pageChain().isSlotBypassed (0));
}

TEST_F (QBAnimatedStackTest, ReleasesThatMoveNothingRecordAndRebuildNothing)
{
    pageChain().rebuildSlots (0, effectDelay, true);
    // Created after the setup, so the rebuild above is not counted.
    GraphNotifications notifications (pageChain());
    const auto before = history().getWriteIndex();

    // Moved within its own place and back, above the stack, and a press on the strip under the
    // last row, which is no row.
    for (const auto dy : { 20, -40 })
    {
        pressHandle (stack(), 0);
        dragBy (stack(), dy);
        releaseAfter (stack(), dy);
        EXPECT_EQ (row (0).getY(), 0) << "the row goes back to its place";
    }

    pressHandle (stack(), 1);
    // From 50 the top goes to 110, which takes the third place, and then back to 60, its own. The
    // order changes during the drag but is the old one at the release.
    dragBy (stack(), 60);
    dragBy (stack(), 10);
    releaseAfter (stack(), 10);

    // y = 201 lies in the strip below the rows, which end at 200.
    const juce::Point<float> underRows (10.0f, 201.0f);
    stack().mouseDown (mouseEvent (stack(), underRows, leftButton, underRows));
    EXPECT_EQ (stack().draggedRow, nullptr);
    // With no row held, a drag and a release have to pass without effect, even though this one
    // crosses the rows.
    stack().mouseDrag (mouseEvent (stack(), underRows.translated (0.0f, -150.0f), leftButton, underRows, true));
    stack().mouseUp (mouseEvent (stack(), underRows.translated (0.0f, -150.0f), leftButton, underRows, true));

    EXPECT_EQ (stepsSince (before), 0);
    EXPECT_EQ (notifications.count, 0);
    EXPECT_EQ (positions (stack()), std::vector<int> ({ 0, 1, 2, 3 }));
}
} // namespace
