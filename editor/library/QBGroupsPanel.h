#pragma once

#include "editor/framework/QBCachedDropShadow.h"
#include "editor/framework/QBFileChooser.h"
#include "editor/framework/QBTextButton.h"
#include "library/QBGroupManager.h"

#include <array>
#include <memory>
#include <vector>

class QBManager;

/**
    The sound editor's groups overlay: a dark box over the whole page with the saved groups, five
    buttons a row, and the group actions "CREATE NEW", "REMOVE", "IMPORT", "EXPORT", "DUPLICATE"
    and "CLOSE". Every action works on the sound editor's layer; the layer's own group shows
    toggled on, and a click on a group loads it into that layer.

    The sound editor page owns it and shows or hides it when the group manager says so; the list
    is rebuilt each time it shows and whenever the group list changes while it is on screen. Only
    its buttons, the list and the viewport take the mouse: a press on the rest of the panel
    reaches the page beneath, which closes it. Every button carries the ID "GroupPopMenuArea".

    Message thread only; the file choosers answer there too.
*/
class QBGroupsPanel : public juce::Component,
                      private QBGroupManager::Listener
{
public:
    /** The group buttons, laid out in rows of five from the top left. */
    class ListOfGroups : public juce::Component
    {
    public:
        explicit ListOfGroups (QBGroupsPanel& owner);
        ~ListOfGroups() override;

        /** Rebuilds the buttons from the group manager's list and lays them out. */
        void prepareToShow();

        /** The height the rows laid out last take: rows x the first button's height. */
        int getRowsHeight() const;

        void resized() override;

        int getNumGroups() const noexcept                   { return (int) buttons.size(); }
        QBTextButton& getGroupButton (int index)            { return *buttons[(size_t) index]; }

    private:
        QBGroupsPanel& panel;
        std::vector<std::unique_ptr<QBTextButton>> buttons;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListOfGroups)
    };

    enum Action
    {
        createNew = 0,
        remove,
        import,
        exportGroup,
        duplicate,
        close,
        numActions
    };

    static constexpr const char* areaID = "GroupPopMenuArea";
    static constexpr const char* archiveExtension = ".qvgroup";

    explicit QBGroupsPanel (QBManager& manager);
    ~QBGroupsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The box the panel draws: 90 % by 80 % of the panel, centred. */
    juce::Rectangle<float> getBoxBounds() const;

    ListOfGroups& getList() noexcept                        { return *list; }
    juce::Viewport& getViewport() noexcept                  { return *viewport; }
    QBTextButton& getActionButton (Action action)           { return *actionButtons[(size_t) action]; }

    /** Where the next import or export chooser starts: the desktop at first, then the folder
        of the last file chosen. */
    const juce::File& getLastFolder() const noexcept        { return lastFolder; }

private:
    // QBGroupManager::Listener
    void groupListChanged() override;

    void createActionButtons();
    void createNewGroup();
    void askToRemoveGroup();
    void chooseGroupToImport();
    void chooseExportTarget();
    void duplicateGroup();
    void loadGroup (const juce::String& reference);

    /** The sound editor's layer, which every action works on. */
    juce::uint8 getLayer() const;
    juce::String getLayerGroup() const;

    QBManager& manager;
    QBGroupManager* groups;
    std::unique_ptr<ListOfGroups> list;
    std::unique_ptr<juce::Viewport> viewport;
    std::array<std::unique_ptr<QBTextButton>, numActions> actionButtons;
    juce::Path outline;
    QBCachedDropShadow shadow;
    QBFileChooser fileChooser;
    juce::File lastFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBGroupsPanel)
};
