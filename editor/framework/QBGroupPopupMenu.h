#pragma once

#include "core/qbr/ViewportDragScroller.h"
#include "editor/framework/QBPopupListFrame.h"
#include "editor/framework/QBTextButton.h"

#include <memory>
#include <vector>

class QBManager;
class QBGroupManager;

/**
    The list of saved sound groups, dropped above the layer header or sound editor button that
    opened it: one row per group in the group manager's order, named without the reference
    letter, the layer's own group toggled on and scrolled into view. A plain click on a row loads
    that group into the layer and closes the popup; dragging the list scrolls it and loads
    nothing.

    A full-size child of the editor, kept above the pages and hidden until the editor opens it
    for a layer: the editor sets the anchor, the layer and the selected row, rebuilds the list and
    lays the popup out. It paints only its box, and only the box takes the mouse, so a click
    elsewhere reaches what lies underneath (the editor decides whether that closes it). Its list,
    rows and buttons carry the ID "GroupPopMenuArea", which the editor's mouse handling
    recognises. Message thread only.
*/
class QBGroupPopupMenu : public juce::Component
{
public:
    /** The rows; it hears their mouse events to tell a click from a drag. */
    class ListOfGroups : public juce::Component
    {
    public:
        explicit ListOfGroups (QBGroupPopupMenu& owner);
        ~ListOfGroups() override;

        /** Rebuilds the rows for the popup's layer and lays them out; nothing for no layer. */
        void prepareToShow();
        void resized() override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        int getNumRows() const noexcept                 { return (int) rows.size(); }
        QBTextButton& getRow (int index)                { return *rows[(size_t) index]; }

        QBGroupPopupMenu* owner;

    private:
        std::vector<std::unique_ptr<QBTextButton>> rows;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListOfGroups)
    };

    static constexpr const char* areaID = "GroupPopMenuArea";

    explicit QBGroupPopupMenu (QBManager& manager);
    ~QBGroupPopupMenu() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool hitTest (int x, int y) override;

    QBPopupListFrame& getFrame() noexcept                   { return frame; }
    qbr::ViewportDragScroller& getDragScroller() noexcept   { return dragScroller; }

    QBManager& manager;
    QBGroupManager* groups;
    juce::Component::SafePointer<juce::Component> anchor;   // null: nothing is laid out or painted
    float itemHeightPercent = 4.5f;
    juce::Rectangle<float> box;
    signed char layer = -1;
    std::unique_ptr<ListOfGroups> list;
    int selectedIndex = -1;

private:
    QBPopupListFrame frame;
    qbr::ViewportDragScroller dragScroller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBGroupPopupMenu)
};
