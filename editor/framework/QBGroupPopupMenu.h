#pragma once

#include "editor/framework/QBPlaceholderPlate.h"

class QBManager;
class QBGroupManager;

/**
    The list of saved sound groups, dropped above the button it was opened from (a layer header
    or the sound editor); a row loads its group into the popup's layer. A full-size, mostly
    transparent child of the editor, kept above the pages. Message thread only.
*/
class QBGroupPopupMenu : public juce::Component
{
public:
    /** The rows; its ID tells the editor's mouse handling that a press is inside the popup. */
    class ListOfGroups : public juce::Component
    {
    public:
        explicit ListOfGroups (QBGroupPopupMenu& owner);

        /** Rebuilds the rows from the group manager's list. */
        void prepareToShow();

        QBGroupPopupMenu* owner;
    };

    explicit QBGroupPopupMenu (QBManager& manager);
    ~QBGroupPopupMenu() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    QBGroupManager* groups;
    juce::Component* anchor = nullptr;
    float itemHeightPercent = 4.5f;
    juce::Rectangle<float> box;
    signed char layer = -1;
    std::unique_ptr<ListOfGroups> list;
    int selectedIndex = -1;
    QBPlaceholderPlate plate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBGroupPopupMenu)
};
