#pragma once

#include "editor/framework/QBComboBoxLAF.h"
#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBTextButton.h"

#include <optional>

class QBManager;
class QBAudioProcessorGraph;

/**
    One row of an effect chain's slot stack: it stands for one slot (0 to 3) of a layer's chain
    (layer index 0 to 3) or of the master's (a negative index). From the left: the drag handle
    by which the stack re-orders its rows, the effect type menu, the slot's on/off toggle over
    the menu's left end and an invisible name button over the menu's middle. A click on the name
    button selects the slot; dragging it onto another row copies the effect into that row's
    slot, with its modulation targets.

    The row builds, lays out and paints its controls and runs the name button's drag and drop;
    its owner wires the menu, the toggle and the name button's click. Message thread only.
*/
class QBEffectSelector : public juce::Component
{
public:
    QBEffectSelector (QBManager& manager, juce::int8 layerIndex, juce::uint8 slotIndex);
    ~QBEffectSelector() override;

    /**
        The name button: it draws nothing (alpha 0) but takes clicks and drags. Dragged at least
        half its height it starts a drag described "Effect <layer><slot>" ("Effect 02", "Effect
        -13" for the master's fourth slot) with a picture of the effect's name; a row of the same
        editor accepts the drop and copies the effect. Drags from elsewhere (another instance's
        window, a malformed description) are refused.
    */
    class QBDraggableButton : public QBTextButton,
                              public juce::DragAndDropContainer,
                              public juce::DragAndDropTarget
    {
    public:
        explicit QBDraggableButton (QBEffectSelector& owner);

        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        bool isInterestedInDragSource (const SourceDetails& details) override;
        void itemDragEnter (const SourceDetails& details) override;
        void itemDragExit (const SourceDetails& details) override;
        void itemDropped (const SourceDetails& details) override;

        /** The drag's picture: the effect's name, white on a dark pill of the button's size. */
        juce::Image createDragImage() const;

        QBEffectSelector& owner;
        bool isDragging = false;
        bool isDragOver = false;

    private:
        /** The row that a drag from this editor started on, or null for any other drag. */
        QBEffectSelector* findSourceRow (const SourceDetails& details) const;
        void endDragOver();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBDraggableButton)
    };

    /** The chain and slot a drag description names. */
    struct SlotAddress
    {
        int layerIndex;   // -1 for the master
        int slotIndex;

        bool operator== (const SlotAddress& other) const noexcept
        {
            return layerIndex == other.layerIndex && slotIndex == other.slotIndex;
        }
    };

    /** Reads "Effect " + a layer index -1 to 3 + one slot digit 0 to 3, and nothing else. */
    static std::optional<SlotAddress> readDragDescription (const juce::var& description);

    /** This row's description: "Effect " + the layer index + the slot digit. */
    juce::String getDragDescription() const;

    /** Marks this row as the selected slot: the name button's toggle and the menu text. */
    void setSelected (bool shouldBeSelected);

    /** Dims the menu text while the slot is switched off. */
    void setActiveLook (bool active);

    /** The chain this row's slot belongs to: the layer's, or the master's. */
    QBAudioProcessorGraph& getChain() const;

    /** Copies the effect of another slot (any chain of this instance) into this row's slot as
        one undo step: the modulation targets follow under this slot's names, this slot's own
        targets and controller assignments go, the slot keeps its on/off state and is selected.
        A slot without a stored effect changes nothing but the step; this row's own slot
        nothing at all. */
    void copyEffectFrom (SlotAddress source);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    /** The menu box's fill: while an effect is dragged over, when selected, otherwise. */
    static constexpr juce::uint32 dragOverBoxColour = 0xff3d3c4c;
    static constexpr juce::uint32 selectedBoxColour = 0xff555369;
    static constexpr juce::uint32 boxColour = 0xff25252f;
    static constexpr juce::uint32 dimTextColour = 0xff9395aa;

    QBManager& manager;
    const juce::int8 layerIndex;
    const juce::uint8 slotIndex;
    juce::uint8 position;          // the row's place in the stack; differs from the slot only during a re-order

    QBComboBoxLAF menuLookAndFeel;
    juce::ComboBox typeMenu;
    QBDrawableButton activeButton;
    QBDraggableButton nameButton;

    bool isSelected = false;
    juce::Rectangle<int> handleArea;

private:
    void updateTextColour();
    QBAudioProcessorGraph& chainOf (int layer) const;

    bool activeLook = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBEffectSelector)
};
