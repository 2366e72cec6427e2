#pragma once

#include "editor/framework/QBPlaceholderPlate.h"
#include "engine/performance/QBArpsManager.h"

class QBManager;

/**
    The list of arpeggiator patterns, dropped below the pattern button of the arpeggiator page;
    a row loads its pattern into the current layer's arpeggiator. Opened and closed through the
    pattern manager's listener list; a press beside the list closes it. A full-size, mostly
    transparent child of the editor, kept above the pages. Message thread only.
*/
class QBArpPatternPopupMenu : public juce::Component,
                              public QBArpsManager::Listener
{
public:
    /** The rows of the patterns. */
    class List : public juce::Component
    {
    public:
        explicit List (QBArpPatternPopupMenu& owner);

        /** Rebuilds the rows from the pattern manager's list. */
        void prepareToShow();

        QBArpPatternPopupMenu* owner;
    };

    explicit QBArpPatternPopupMenu (QBManager& manager);
    ~QBArpPatternPopupMenu() override;

    void showPatternsPopupChanged (bool show, juce::Component* anchor) override;
    void patternsListChanged() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    QBArpsManager* patterns;
    juce::Component* anchor = nullptr;
    float itemHeightPercent = 4.5f;
    juce::Rectangle<float> box;
    std::unique_ptr<List> list;
    int selectedIndex = -1;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBArpPatternPopupMenu)
};
