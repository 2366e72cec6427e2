/*
 * Shows an effect chain as four rows and lets a drag re-order it. Each row keeps a fixed slot and
 * a changeable position: a drag alters only the positions, and the timer slides the other rows to
 * match. The release turns the positions into one re-ordering of the chain, then puts the rows
 * back at their own slots. Changes made through the row controls or a drag go to the chain as undo
 * steps, while showChain brings the chain's state back to the rows without notifying.
 */
#include "editor/layers/QBAnimatedStack.h"

#include "core/QBManager.h"
#include "editor/framework/QBUIConstants.h"
#include "editor/framework/QBUndoStep.h"
#include "editor/layers/QBEffectSlotNames.h"
#include "engine/effects/QBAudioProcessorGraph.h"

QBAnimatedStack::QBAnimatedStack (QBManager& owner, juce::int8 layer)
    : manager (owner), layerIndex (layer)
{
    setOpaque (true);

    for (int slot = 0; slot < numRows; ++slot)
    {
        auto& row = rows[(size_t) slot];
        row = std::make_unique<QBEffectSelector> (owner, layer, (juce::uint8) slot);
        addAndMakeVisible (*row);

        // Presses on a row's own area (its handle and free margin) reach the stack; those on
        // its buttons and menu stay theirs.
        row->addMouseListener (this, false);
    }
}

QBAnimatedStack::~QBAnimatedStack()
{
    stopTimer();

    for (auto& row : rows)
        row->removeMouseListener (this);
}

QBAudioProcessorGraph& QBAnimatedStack::getChain() const
{
    return rows[0]->getChain();
}

//==============================================================================
void QBAnimatedStack::wireRowCallbacks()
{
    auto& history = manager.getActionManager();

    for (auto& rowPointer : rows)
    {
        auto& row = *rowPointer;
        const int slot = row.slotIndex;

        row.typeMenu.onChange = [this, &history, &row, slot]
        {
            // Menu ids are the effect type plus one, because a ComboBox uses 0 for "nothing
            // selected": id 3 rebuilds the slot with type 2.
            if (const auto id = row.typeMenu.getSelectedId(); id > 0)
                QBUndoStep::record (history, [&] { getChain().rebuildSlots (slot, id - 1, true); });
        };

        row.activeButton.onClick = [this, &history, &row, slot]
        {
            QBUndoStep::record (history, [&] { getChain().setSlotBypassed (slot, ! row.activeButton.getToggleState()); });
        };

        row.nameButton.onClick = [this, &history, slot]
        {
            QBUndoStep::record (history, [&] { getChain().setSelectedSlot ((juce::uint8) slot, true); });
        };
    }
}

void QBAnimatedStack::showChain()
{
    auto& chain = getChain();

    for (int slot = 0; slot < numRows; ++slot)
    {
        auto& row = *rows[(size_t) slot];
        const auto hasEffect = chain.getSlotType (slot) != effectEmpty;
        const auto active = ! chain.isSlotBypassed (slot);

        // An empty slot has nothing to switch, so its toggle is disabled and shown off whatever
        // its bypass flag says.
        row.activeButton.setEnabled (hasEffect);
        row.activeButton.setMouseCursor (hasEffect ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        row.activeButton.setToggleState (hasEffect && active, juce::dontSendNotification);
        // Sending a notification here would run the menu's onChange and rebuild the slot merely
        // for being shown.
        row.typeMenu.setSelectedId (chain.getSlotType (slot) + 1, juce::dontSendNotification);
        row.setActiveLook (active);
    }

    showSelectedSlot (chain.getSelectedSlot());
}

void QBAnimatedStack::showSelectedSlot (int slot)
{
    for (auto& row : rows)
        row->setSelected (row->slotIndex == slot);
}

//==============================================================================
void QBAnimatedStack::paint (juce::Graphics& g)
{
    g.fillAll (QBUI::themeHighlightColour);
}

void QBAnimatedStack::resized()
{
    // Integer division leaves spare pixels below the last row: a height of 203 gives rows of 50
    // with tops at 0, 50, 100 and 150.
    rowArea = { 0, 0, getWidth(), getHeight() / numRows };

    for (int position = 0; position < numRows; ++position)
        rowTop[(size_t) position] = position * rowArea.getHeight();

    for (int slot = 0; slot < numRows; ++slot)
    {
        auto& row = *rows[(size_t) slot];
        const auto top = rowTop[row.position];
        // Ends any slide by making current and target equal; only the row's step count is kept.
        rowAnimations[(size_t) slot] = { top, top, 0, 0, rowAnimations[(size_t) slot].steps };
        placeRow (row, top);
    }
}

void QBAnimatedStack::placeRow (QBEffectSelector& row, int y)
{
    row.setBounds (rowArea.withY (y));
}

void QBAnimatedStack::placeRowsAtRest()
{
    stopTimer();

    // The effects have moved in the chain, not the rows, so each row returns to its own slot's
    // place.
    for (auto& row : rows)
        row->position = row->slotIndex;

    resized();
}

//==============================================================================
QBEffectSelector* QBAnimatedStack::rowFor (const juce::MouseEvent& e) const
{
    for (auto& row : rows)
        if (e.eventComponent == row.get())
            return row.get();

    return nullptr;
}

void QBAnimatedStack::mouseDown (const juce::MouseEvent& e)
{
    draggedRow = isShowing() ? rowFor (e) : nullptr;

    // Makes the dragged row's centre follow the pointer. With rows of 50, a press at y 60 gives
    // 35; 40 pixels further down the top is 75 and both centre and pointer are at 100.
    if (draggedRow != nullptr)
        dragOffset = e.getEventRelativeTo (this).getPosition().y - juce::roundToInt ((float) rowArea.getHeight() * 0.5f);
}

void QBAnimatedStack::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedRow == nullptr)
        return;

    const auto newTop = dragOffset + e.getDistanceFromDragStartY();
    draggedRow->toFront (false);
    // Only the drawn place is limited to the stack. The raw top goes to positionForTop, which
    // still answers 0 or 3 beyond the ends.
    placeRow (*draggedRow, newTop < 0 ? 0 : juce::jmin (newTop, getHeight() - rowArea.getHeight()));

    if (const auto position = positionForTop (newTop); position != draggedRow->position)
    {
        moveDraggedRowTo (position);
        startSlides();
    }
}

void QBAnimatedStack::mouseUp (const juce::MouseEvent&)
{
    if (draggedRow == nullptr)
        return;

    // The order matters: applyNewOrder reads the dragged row and the positions, which the next two
    // lines clear.
    applyNewOrder();
    draggedRow = nullptr;
    placeRowsAtRest();
}

// With tops at 0, 50, 100 and 150, a top of 50 still gives position 0, 51 gives 1, 100 gives 2 and
// 150 gives 3.
int QBAnimatedStack::positionForTop (int top) const
{
    // The second position takes only a top below its own; the others take theirs too.
    if (top >= rowTop[3])
        return 3;

    if (top >= rowTop[2])
        return 2;

    return top > rowTop[1] ? 1 : 0;
}

void QBAnimatedStack::moveDraggedRowTo (int newPosition)
{
    const int oldPosition = draggedRow->position;

    for (auto& row : rows)
    {
        if (row.get() == draggedRow)
            continue;

        const int position = row->position;

        // Dragging from position 0 to 2 moves the rows at 1 and 2 to 0 and 1, and leaves the one
        // at 3 alone.
        if (newPosition > oldPosition && position > oldPosition && position <= newPosition)
            row->position = (juce::uint8) (position - 1);
        else if (newPosition < oldPosition && position >= newPosition && position < oldPosition)
            row->position = (juce::uint8) (position + 1);
    }

    draggedRow->position = (juce::uint8) newPosition;
}

void QBAnimatedStack::startSlides()
{
    if (! isTimerRunning())
        startTimer (slideIntervalMs);

    for (int slot = 0; slot < numRows; ++slot)
    {
        auto& row = *rows[(size_t) slot];
        auto& animation = rowAnimations[(size_t) slot];
        const auto target = rowTop[row.position];

        // A row already heading for this target keeps its slide; restarting it would slow it down
        // at every move.
        if (&row == draggedRow || target == animation.target)
            continue;

        animation.target = target;
        animation.stepsLeft = animation.steps;
        // Starts from wherever the row is now, even in mid-slide. The step is rounded towards
        // zero: 53 pixels in 10 steps gives 5, so the last tick covers the remaining 8.
        animation.step = animation.steps > 0 ? (target - animation.current) / animation.steps : 0;
    }
}

void QBAnimatedStack::timerCallback()
{
    auto sliding = false;

    for (int slot = 0; slot < numRows; ++slot)
    {
        auto& row = *rows[(size_t) slot];
        auto& animation = rowAnimations[(size_t) slot];

        // The pointer places this row; its animation values are stale during the drag and would
        // pull it back.
        if (&row == draggedRow)
            continue;

        // The last step lands exactly on the target, whatever the rounding of the others.
        if (animation.stepsLeft > 0)
            animation.current = --animation.stepsLeft == 0 ? animation.target : animation.current + animation.step;
        else
            animation.current = animation.target;

        placeRow (row, animation.current);
        sliding = sliding || animation.stepsLeft > 0;
    }

    if (! sliding)
        stopTimer();
}

//==============================================================================
void QBAnimatedStack::applyNewOrder()
{
    // Indexed by old slot, holding the new one: dragging slot 0's row to position 2 gives { 2, 0,
    // 1, 3 }.
    std::array<int, numRows> newSlots {};
    auto moved = false;

    for (int slot = 0; slot < numRows; ++slot)
    {
        newSlots[(size_t) slot] = rows[(size_t) slot]->position;
        moved = moved || newSlots[(size_t) slot] != slot;
    }

    if (! moved)
        return;

    auto& chain = getChain();
    const auto selected = (juce::uint8) draggedRow->position;

    QBUndoStep::record (manager.getActionManager(), [&]
    {
        // Held throughout, so a host saving the state never sees the chain half re-ordered.
        const juce::ScopedLock sl (chain.getLock());

        std::array<bool, numRows> bypassed {};

        for (int slot = 0; slot < numRows; ++slot)
            bypassed[(size_t) slot] = chain.isSlotBypassed (slot);

        // The settings and parked names must be taken before the loop below empties the slots. All
        // slots are emptied before any is refilled, because old and new slots overlap.
        juce::XmlElement effects ("Effects");
        chain.copyEffects (effects);
        const auto parked = QBEffectSlotNames::park (manager, layerIndex, newSlots);

        for (int slot = 0; slot < numRows; ++slot)
            chain.rebuildSlots (slot, effectEmpty, true);

        // Each slot is on or off as the effect that moves into it was.
        for (int slot = 0; slot < numRows; ++slot)
            chain.setSlotBypassed (newSlots[(size_t) slot], bypassed[(size_t) slot]);

        // A slot number outside 0 to 3 is skipped, as it would index past newSlots.
        for (auto* element : effects.getChildWithTagNameIterator ("S"))
            if (const auto slot = element->getIntAttribute ("SlotNum", 0); juce::isPositiveAndBelow (slot, numRows))
                chain.setEffectInSlot (element, newSlots[(size_t) slot], false);

        chain.setSelectedSlot (selected, true);
        // Comes after the refill, so that the effects already stand in their new slots.
        QBEffectSlotNames::restore (manager, parked);
    });
}
