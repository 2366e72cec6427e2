#pragma once

#include "editor/layers/QBEffectSelector.h"

#include <array>
#include <memory>

class QBManager;
class QBAudioProcessorGraph;

/**
    The four slot rows of one effect chain, a layer's (index 0 to 3) or the master's (a negative
    index). Row i always stands for slot i. A row's handle or free right margin can be dragged up
    and down the stack: the rows it passes slide out of its way, and the release moves the
    effects into the new order (with their settings, on/off states, modulation targets and
    controller assignments) as one undo step, selecting the dragged effect's new slot; the rows
    themselves then stand where they started.

    The owner wires the rows to the chain (`wireRowCallbacks`) and shows the chain's state on
    them (`showChain`, `showSelectedSlot`) when the chain notifies. The slide timer runs only
    while rows are moving. Message thread only.
*/
class QBAnimatedStack : public juce::Component,
                        public juce::Timer
{
public:
    static constexpr int numRows = 4;
    static constexpr int slideIntervalMs = 10;

    QBAnimatedStack (QBManager& manager, juce::int8 layerIndex);
    ~QBAnimatedStack() override;

    /** The chain the rows edit. */
    QBAudioProcessorGraph& getChain() const;

    /** Each row's type menu rebuilds its slot with the chosen effect, its toggle switches the
        slot on or off, its name button selects the slot; each as one undo step. */
    void wireRowCallbacks();

    /** Every row's menu, toggle and look from the chain's slot types, on/off flags and
        selection, without notifying. */
    void showChain();

    /** Marks the row of `slot` as the selected one. */
    void showSelectedSlot (int slot);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback() override;

    /** A row's slide towards the top of its new position: `steps` ticks, the last exact. */
    struct RowAnimation
    {
        int current = 0;
        int target = 0;
        int stepsLeft = 0;
        int step = 0;
        int steps = 10;
    };

    QBManager& manager;
    const juce::int8 layerIndex;
    std::array<std::unique_ptr<QBEffectSelector>, numRows> rows;
    QBEffectSelector* draggedRow = nullptr;
    int dragOffset = 0;
    juce::Rectangle<int> rowArea;
    std::array<int, numRows> rowTop {};
    std::array<RowAnimation, numRows> rowAnimations;

private:
    QBEffectSelector* rowFor (const juce::MouseEvent& e) const;

    /** The position a dragged row whose top is at `top` takes. */
    int positionForTop (int top) const;

    /** The dragged row takes `newPosition`; the rows between it and its old one each move one
        place towards the old one, so the positions stay a permutation. */
    void moveDraggedRowTo (int newPosition);
    void startSlides();
    void placeRow (QBEffectSelector& row, int y);
    void placeRowsAtRest();

    /** Moves each slot's effect to its row's new position; nothing when no row moved. */
    void applyNewOrder();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBAnimatedStack)
};
