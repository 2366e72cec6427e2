#pragma once

#include "editor/framework/QBComboBoxLAF.h"
#include "editor/framework/QBDrawableButton.h"
#include "editor/framework/QBTextButton.h"
#include "library/QBGroupManager.h"

#include <memory>

class QBManager;
class QBLayer;

/**
    The header row of a layer strip: the name of the group loaded into the layer ("-" without
    one, " (edit)" behind it once the layer's sounds changed), arrows that load the previous or
    next group of the list, the name box that opens the group list for the layer, and the menu
    button with "COPY LAYER", "PASTE LAYER", "CREATE NEW SOURCE" and "CLEAR LAYER".

    The menu opens through the editor's `openContextMenu` (a replaceable hook, so tests answer
    it); outside an editor it opens on its own. PASTE and CLEAR are one undo step each; the
    other items, the arrows and the name box record none. It follows the group manager for the
    name and the group list's popup. Message thread only.
*/
class QBLayerController : public juce::Component,
                          public QBGroupManager::Listener
{
public:
    /** The layer menu's item ids; 0 is a dismissed menu. */
    enum MenuItem
    {
        copyLayerItem = 1,
        pasteLayerItem = 2,
        createNewSourceItem = 3,
        clearLayerItem = 4
    };

    static constexpr juce::uint8 buttonColourIndex = 6;     // the pack's button background

    QBLayerController (QBManager& manager, QBLayer* layer);
    ~QBLayerController() override;

    /** Shows the layer's group name as the group manager has it now. */
    void refreshGroupName();

    /** Fills the layer menu and opens it above the header. */
    void showLayerMenu();

    /** Carries out the menu's answer. */
    void handleMenuResult (int result);

    // QBGroupManager::Listener
    void currentGroupChanged (juce::String reference) override;
    void groupTouchedChanged() override;
    void showGroupPopupChanged (bool show, juce::Component* anchor, signed char layerIndex) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    QBManager& manager;
    QBLayer* layer;
    QBGroupManager& groupManager;
    QBComboBoxLAF menuLaf;
    std::unique_ptr<QBDrawableButton> menuButton;
    std::unique_ptr<juce::PopupMenu> layerMenu;
    std::unique_ptr<QBDrawableButton> nextButton;
    std::unique_ptr<QBDrawableButton> previousButton;
    std::unique_ptr<QBTextButton> groupNameButton;

private:
    juce::uint8 layerIndex() const;
    void buildButtons();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBLayerController)
};
