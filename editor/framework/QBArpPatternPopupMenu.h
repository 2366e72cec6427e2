#pragma once

#include "editor/framework/QBPopupListFrame.h"
#include "editor/framework/QBTextButton.h"
#include "engine/performance/QBArpsManager.h"

#include <memory>
#include <vector>

class QBManager;

/**
    The arpeggiator page's pattern list, dropped below the button that opened it: one row per
    pattern of the pattern manager, in list order, the loaded one toggled on and scrolled into
    view. A click on a row loads that pattern into the current layer's arpeggiator and closes
    the popup; the small delete button on a user pattern's row removes the pattern, and the open
    list is rebuilt. A press beside the box closes the popup.

    A full-size child of the editor, kept above the pages and hidden until the pattern manager
    asks for it; it paints only its box. Listens to the pattern manager from construction to
    destruction. Message thread only.
*/
class QBArpPatternPopupMenu : public juce::Component,
                              public QBArpsManager::Listener
{
public:
    /** The rows of the patterns, with a delete button on each user pattern's row. */
    class List : public juce::Component
    {
    public:
        explicit List (QBArpPatternPopupMenu& owner);
        ~List() override;

        /** Rebuilds the rows from the pattern manager's list, then lays them out. */
        void prepareToShow();
        void resized() override;

        int getNumRows() const noexcept                     { return (int) rows.size(); }
        QBTextButton& getRow (int index)                    { return *rows[(size_t) index]; }

        /** Null on a factory pattern's row. */
        QBDrawableButton* getDeleteButton (int index)       { return deleteButtons[(size_t) index].get(); }

        QBArpPatternPopupMenu* owner;

    private:
        void addRow (const QBArpPatternEntry& entry, int index);

        std::vector<std::unique_ptr<QBTextButton>> rows;
        std::vector<std::unique_ptr<QBDrawableButton>> deleteButtons;

        // The previous build's rows, kept until the next build: the click that asked for a
        // rebuild (a delete, a pattern that fails to load) is still running in one of them.
        std::vector<std::unique_ptr<juce::Component>> retired;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (List)
    };

    explicit QBArpPatternPopupMenu (QBManager& manager);
    ~QBArpPatternPopupMenu() override;

    void showPatternsPopupChanged (bool show, juce::Component* anchor) override;
    void patternsListChanged() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    QBPopupListFrame& getFrame() noexcept       { return frame; }

    QBManager& manager;
    QBArpsManager* patterns;
    juce::Component::SafePointer<juce::Component> anchor;   // null: nothing is laid out or painted
    float itemHeightPercent = 4.5f;
    juce::Rectangle<float> box;
    std::unique_ptr<List> list;
    int selectedIndex = -1;

private:
    void rebuild();

    QBPopupListFrame frame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBArpPatternPopupMenu)
};
