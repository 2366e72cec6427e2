/*
 * Shows the name of a layer's group with arrows to step through the groups and a menu for the
 * whole layer. The clicks only ask the group manager for a change; the name is read back from it
 * when it notifies, so changes made elsewhere show up in the same way. The menu runs
 * asynchronously: showLayerMenu opens it and returns, and handleMenuResult acts on the choice
 * later, when this header may already be gone.
 */
#include "editor/layers/QBLayerController.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "editor/framework/QBEditor.h"
#include "editor/framework/QBImages.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"
#include "library/QBLibraryManager.h"

namespace
{
    constexpr float menuButtonWidthPercent = 13.2f;     // of the width
    constexpr float cornerPercent = 23.6542f;           // of the height
    constexpr const char* groupAreaID = "GroupPopMenuArea";

    std::unique_ptr<QBDrawableButton> makeImageButton (const char* normal, const char* pressed)
    {
        auto button = std::make_unique<QBDrawableButton>();
        // Without a background of its own, the button lets the rounded bar from paint show
        // through.
        button->drawBackground = false;
        button->setImages (QBImages::getDrawable (normal), nullptr, QBImages::getDrawable (pressed));
        return button;
    }
}

QBLayerController::QBLayerController (QBManager& owner, QBLayer* layerToShow)
    : manager (owner),
      layer (layerToShow),
      groupManager (owner.getLibraryManager().getGroupManager())
{
    // A check in debug builds only. The layer is used without a test from here on, so it must be
    // valid and outlive this header.
    jassert (layer != nullptr);

    buildButtons();
    layerMenu = std::make_unique<juce::PopupMenu>();
    // The menu refers to menuLaf without owning it, so the destructor releases the menu while that
    // look still exists.
    layerMenu->setLookAndFeel (&menuLaf);

    addAndMakeVisible (*menuButton);
    addAndMakeVisible (*nextButton);
    addAndMakeVisible (*groupNameButton);
    addAndMakeVisible (*previousButton);

    // Fills in the name once by hand, since notifications bring only later changes. It needs the
    // name button to be built.
    refreshGroupName();
    groupManager.addListener (this);
}

QBLayerController::~QBLayerController()
{
    // First, because each notification uses the name button, which is released next.
    groupManager.removeListener (this);
    groupNameButton.reset();
    previousButton.reset();
    nextButton.reset();
    layerMenu.reset();
    menuButton.reset();
}

juce::uint8 QBLayerController::layerIndex() const
{
    // Asked of the layer each time, so no copy of the index is kept here.
    return layer->getIndex();
}

void QBLayerController::buildButtons()
{
    menuButton = std::make_unique<QBDrawableButton>();
    menuButton->drawBackground = false;
    menuButton->setClickingTogglesState (true);
    menuButton->setImages (QBImages::getDrawable ("menu_off"), nullptr, nullptr, nullptr, QBImages::getDrawable ("menu_on"));
    menuButton->onClick = [this] { showLayerMenu(); };

    nextButton = makeImageButton ("pointer_right_on", "pointer_right_off");
    nextButton->onClick = [this] { groupManager.loadAdjacentGroup (layerIndex(), 1); };

    // Before the first group, or without a listed one, the last group of the list.
    previousButton = makeImageButton ("pointer_left_on", "pointer_left_off");
    previousButton->onClick = [this] { groupManager.loadAdjacentGroup (layerIndex(), -1); };

    groupNameButton = std::make_unique<QBTextButton>();
    groupNameButton->drawBackground = false;
    groupNameButton->setClickingTogglesState (true);
    groupNameButton->textColour = juce::Colours::white;
    groupNameButton->setComponentID (groupAreaID);
    groupNameButton->onClick = [this]
    {
        // The click has already toggled the button, so the first click opens the popup and the
        // next one closes it. The list is refreshed only for opening, before the popup is shown.
        const auto show = groupNameButton->getToggleState();

        if (show)
            groupManager.refreshGroupList();

        // The request carries this header and its layer's index, by which showGroupPopupChanged
        // tells whose popup is open.
        groupManager.setShowGroupPopup (show, this, (signed char) layerIndex());
    };
}

//==============================================================================
void QBLayerController::refreshGroupName()
{
    // The first character of the reference is not shown: "xWarm" reads "Warm", or "Warm (edit)"
    // once the group has been touched. A layer without a group shows a dash.
    const auto reference = groupManager.getGroupName (layerIndex());
    juce::String text ("-");

    if (reference.isNotEmpty())
        text = reference.substring (1) + (groupManager.isGroupTouched (layerIndex()) ? " (edit)" : "");

    if (groupNameButton->getButtonText() != text)
        groupNameButton->setButtonText (text);
}

void QBLayerController::currentGroupChanged (juce::String)
{
    // The notification does not say which layer changed, so its argument is ignored and this
    // layer's group is read again.
    refreshGroupName();
}

void QBLayerController::groupTouchedChanged()
{
    refreshGroupName();
}

void QBLayerController::showGroupPopupChanged (bool show, juce::Component*, signed char index)
{
    // A popup opened for another layer turns this button off, so at most the button of the
    // matching layer stays on. Silent, because a notified toggle would run onClick and ask for the
    // popup again.
    groupNameButton->setToggleState (show && index == (signed char) layerIndex(), juce::dontSendNotification);
}

//==============================================================================
void QBLayerController::showLayerMenu()
{
    // The button shows the menu open, whatever state the click left it in.
    menuButton->setToggleState (true, juce::dontSendNotification);

    // Decides both flags of the paste item, its being enabled and its tick; the other items always
    // have both.
    const auto canPaste = manager.hasLayerClipboard();
    // The same menu object serves every opening, so the old items must go or they would pile up.
    layerMenu->clear();
    layerMenu->addItem (copyLayerItem, "COPY LAYER", true, true);
    layerMenu->addItem (pasteLayerItem, "PASTE LAYER", canPaste, canPaste);
    layerMenu->addItem (createNewSourceItem, "CREATE NEW SOURCE", true, true);
    layerMenu->addItem (clearLayerItem, "CLEAR LAYER", true, true);

    // With a parent component the menu opens inside the editor's window instead of as a desktop
    // window of its own. It is at least as wide as this header.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withParentComponent (getTopLevelComponent())
                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::upwards)
                             .withMinimumWidth (getWidth())
                             .withMaximumNumColumns (1);

    // The header can be deleted while the menu is open. The safe pointer then turns null and the
    // answer is dropped.
    auto answer = [header = juce::Component::SafePointer<QBLayerController> (this)] (int result)
    {
        if (header != nullptr)
            header->handleMenuResult (result);
    };

    // Without an editor above this header, the menu is shown directly with the same options. Only
    // one branch runs, so the answer is moved once.
    if (auto* editor = findParentComponentOfClass<QBEditor>())
        editor->openContextMenu (*layerMenu, options, std::move (answer));
    else
        layerMenu->showMenuAsync (options, std::move (answer));
}

void QBLayerController::handleMenuResult (int result)
{
    auto& history = manager.getActionManager();
    const auto index = layerIndex();

    switch (result)
    {
        // Copying leaves the layer as it is, so it records no undo step.
        case copyLayerItem:
            manager.saveLayerToXml (index);
            break;

        // All that the paste loads falls into one step, so a single undo takes it back.
        case pasteLayerItem:
            history.beginAction();
            manager.loadLayerFromXml (index);
            history.commitAction();
            break;

        case createNewSourceItem:
            groupManager.setCreateGroupActive (true, index, true);
            break;

        // The layer, its modulations and its group are cleared inside one step, so they also come
        // back together.
        case clearLayerItem:
            history.beginAction();
            layer->clear();

            // The modulations are held by the engines and not by the layer, so clearing the layer
            // does not reach them and each engine is asked in turn.
            for (int engine = 0; engine < QBManager::numModulationEngines; ++engine)
                manager.getModulationEngine (engine).removeModulationsInLayerIndex (index);

            groupManager.loadGroupWithName ({}, index);
            history.commitAction();
            break;

        // JUCE reports 0 for a menu closed without a choice, so no item may use that ID.
        default:
            // Dismissed: a group creation that was waiting for a choice ends.
            groupManager.setCreateGroupActive (false, 0, true);
            break;
    }

    // The button shows the menu open only while it is.
    if (menuButton != nullptr)
        menuButton->setToggleState (false, juce::dontSendNotification);
}

//==============================================================================
void QBLayerController::paint (juce::Graphics& g)
{
    g.setColour (manager.getLibraryManager().getPackColour (buttonColourIndex));
    // At a height of 40 the corner radius is about 9.5 pixels.
    g.fillRoundedRectangle (getLocalBounds().toFloat(), (float) getHeight() * cornerPercent / 100.0f);
}

void QBLayerController::resized()
{
    // Laid out from both ends, with the name taking what is left. At 200 by 30 the menu gets 26,
    // each arrow a square of 30, and the name the 114 from x = 30 to 144.
    const auto width = getWidth(), height = getHeight();
    const auto menuWidth = juce::jmin (width, (int) ((float) width * menuButtonWidthPercent / 100.0f));
    // When space runs short the menu is served first, then the right arrow, then the left, and the
    // name last. At 50 by 30 they get 6, 30, 14 and 0; the limits keep every width from going
    // negative.
    const auto rightSide = juce::jmax (0, juce::jmin (width - menuWidth, height));
    const auto rightX = width - menuWidth - rightSide;
    const auto leftSide = juce::jmax (0, juce::jmin (rightX, height));

    menuButton->setBounds (width - menuWidth, 0, menuWidth, height);
    nextButton->setBounds (rightX, 0, rightSide, height);
    previousButton->setBounds (0, 0, leftSide, height);
    groupNameButton->setBounds (leftSide, 0, juce::jmax (0, rightX - leftSide), height);
}
