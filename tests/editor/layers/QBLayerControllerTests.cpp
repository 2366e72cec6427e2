/*
 * Checks the header of a layer strip: the group's name, the arrows, the box that opens the group
 * list, and the layer menu. Menus are not shown on screen; the support code records each one with
 * its options and its answer callback, and a test chooses an item by calling that callback with
 * the item's number. The results are read from the group manager, the layers and the modulation
 * engines, which the headers of the four layers share. Pasting and clearing a layer record one
 * history step each, while the arrows, copying and opening the sound editor record none.
 */
#include "LayerStripTestSupport.h"

#include "engine/performance/QBModulationEngine.h"

namespace
{
using namespace WidgetTest;
using Rect = juce::Rectangle<int>;

class QBLayerControllerTest : public LayerStripTest
{
protected:
    QBLayerController& header (int layer)   { return *strip (layer).layerController; }
    juce::String nameShown (int layer)      { return header (layer).groupNameButton->getButtonText(); }

    /** Opens the layer's menu with its button and answers it. */
    void choose (int layer, int item)
    {
        click (*header (layer).menuButton, leftButton);
        // In a helper a failed assertion returns from the helper only, so the calling test goes
        // on. It also requires the helper to return void.
        ASSERT_FALSE (openedMenus.empty());
        // Copied out of the list first, so the callback stays valid even if answering it changes
        // the list of opened menus.
        auto answer = openedMenus.back().answer;
        answer (item);
    }

    bool hasTarget (int engine, const juce::String& name)
    {
        return manager().getModulationEngine (engine).hasModulationWithName (name);
    }
};

TEST_F (QBLayerControllerTest, TheHeaderShowsTheGroupWithoutItsLetterAndMarksEdits)
{
    EXPECT_EQ (nameShown (0), "-");

    saveGroup ("Bass");
    groups().loadGroupWithName ("GBass", 0);
    EXPECT_EQ (nameShown (0), "Bass");
    EXPECT_EQ (nameShown (1), "-") << "each header shows its own layer";

    groups().setGroupTouched (0);
    EXPECT_EQ (nameShown (0), "Bass (edit)");

    EXPECT_EQ (header (0).groupNameButton->getComponentID(), "GroupPopMenuArea");
    EXPECT_EQ (header (0).groupNameButton->textColour, juce::Colours::white);
}

TEST_F (QBLayerControllerTest, TheArrowsStepThroughTheGroupsAndWrap)
{
    auto& h = header (1);
    // Both arrows must cope with an empty list, where there is no first or last group to wrap to.
    click (*h.nextButton, leftButton);
    click (*h.previousButton, leftButton);
    EXPECT_EQ (nameShown (1), "-") << "an empty list: nothing";

    saveGroup ("Alpha");
    const auto index = history().getWriteIndex();
    groups().setGroupTouched (1);
    click (*h.previousButton, leftButton);
    EXPECT_EQ (nameShown (1), "Alpha") << "one group: the left arrow loads it";
    // Puts the edit mark back on. Without it the name would read "Alpha" even if the next click
    // did nothing; a real reload has to remove "(edit)".
    groups().setGroupTouched (1);
    click (*h.nextButton, leftButton);
    EXPECT_EQ (nameShown (1), "Alpha") << "and the right arrow reloads it";

    saveGroup ("Beta");
    saveGroup ("Gamma");
    // Removes the group so that the arrow has no current place to step from.
    groups().loadGroupWithName ({}, 1);
    click (*h.nextButton, leftButton);
    EXPECT_EQ (nameShown (1), "Alpha") << "no group: right gives the first";
    groups().loadGroupWithName ({}, 1);
    click (*h.previousButton, leftButton);
    EXPECT_EQ (nameShown (1), "Gamma") << "no group: left gives the last";

    click (*h.nextButton, leftButton);
    EXPECT_EQ (nameShown (1), "Alpha") << "the right arrow wraps";
    click (*h.previousButton, leftButton);
    EXPECT_EQ (nameShown (1), "Gamma") << "the left arrow wraps";
    // A plain step back inside the list, after the two that wrapped.
    click (*h.previousButton, leftButton);
    EXPECT_EQ (nameShown (1), "Beta");
    EXPECT_EQ (stepsSince (index), 0) << "the arrows record no step";
}

TEST_F (QBLayerControllerTest, TheNameBoxOpensTheGroupListForItsLayer)
{
    click (*header (2).groupNameButton, leftButton);
    EXPECT_TRUE (groups().isShowingGroupPopup());
    EXPECT_TRUE (header (2).groupNameButton->getToggleState());

    click (*header (0).groupNameButton, leftButton);
    EXPECT_TRUE (header (0).groupNameButton->getToggleState());
    // The open list moves from one layer to the other; the click on the second box does not merely
    // close it.
    EXPECT_FALSE (header (2).groupNameButton->getToggleState()) << "another layer's list turns this box off";

    // A second click on the box whose list is open closes it.
    click (*header (0).groupNameButton, leftButton);
    EXPECT_FALSE (groups().isShowingGroupPopup());
    EXPECT_FALSE (header (0).groupNameButton->getToggleState());
}

TEST_F (QBLayerControllerTest, TheMenuOpensUpwardsAtLeastAsWideAsTheHeader)
{
    auto& h = header (0);
    // The four parts fill the header without a gap: 25 + 148 + 25 + 29 = 227.
    EXPECT_EQ (h.menuButton->getBounds(), Rect (198, 0, 29, 25));
    EXPECT_EQ (h.nextButton->getBounds(), Rect (173, 0, 25, 25));
    EXPECT_EQ (h.previousButton->getBounds(), Rect (0, 0, 25, 25));
    EXPECT_EQ (h.groupNameButton->getBounds(), Rect (25, 0, 148, 25));

    click (*h.menuButton, leftButton);
    ASSERT_EQ (openedMenus.size(), 1u);
    EXPECT_TRUE (h.menuButton->getToggleState()) << "on while the menu is open";

    const auto& options = openedMenus[0].options;
    // The menu is attached to the whole header and not to the small button, which is why its least
    // width is the header's.
    EXPECT_EQ (options.getTargetComponent(), &h);
    EXPECT_EQ (options.getParentComponent(), h.getTopLevelComponent());
    EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::upwards);
    EXPECT_EQ (options.getMinimumWidth(), h.getWidth());
    EXPECT_EQ (options.getMaximumNumColumns(), 1);

    const auto items = itemsOf (*openedMenus[0].menu);
    ASSERT_EQ (items.size(), 4u);
    // Numbering starts at 1 because JUCE's popup menus report 0 when they are dismissed.
    const std::pair<int, const char*> expected[] { { 1, "COPY LAYER" }, { 2, "PASTE LAYER" }, { 3, "CREATE NEW SOURCE" }, { 4, "CLEAR LAYER" } };

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (items[i].id, expected[i].first);
        EXPECT_EQ (items[i].text, expected[i].second);
        EXPECT_EQ (items[i].enabled, i != 1) << items[i].text << ": paste waits for a copy";
        // The tick goes with the enabled state, so paste has neither until a layer has been
        // copied.
        EXPECT_EQ (items[i].ticked, i != 1) << items[i].text;
    }

    // Dismissed: a waiting group creation ends and the button goes off.
    groups().setCreateGroupActive (true, 0, false);
    // 0 is the answer of a menu closed without a choice.
    openedMenus[0].answer (0);
    EXPECT_FALSE (groups().isCreateGroupActive());
    EXPECT_FALSE (h.menuButton->getToggleState());

    choose (0, QBLayerController::copyLayerItem);
    click (*h.menuButton, leftButton);
    // Read from the newest menu: the items are built on opening, and the recorded first menu still
    // describes the time before the copy.
    const auto afterCopy = itemsOf (*openedMenus.back().menu);
    EXPECT_TRUE (afterCopy[1].enabled && afterCopy[1].ticked) << "paste is offered once a layer was copied";
}

TEST_F (QBLayerControllerTest, CopyAndPasteCarryTheLayerAndItsModulationInOneStep)
{
    auto& source = manager().getLayer (0);
    source.setVolume (0.33f, false, false);
    source.setPan (-0.4f, false, false);
    // Targets name their layer by number, so the paste has to rewrite "LAYER 1" to "LAYER 3".
    manager().getModulationEngine (1).addModulationToParamsList ("VOLUME LAYER 1", {}, true);
    // A target that already belongs to the destination, in another engine than the copied one, to
    // show that the paste clears it.
    manager().getModulationEngine (0).addModulationToParamsList ("PAN LAYER 3", {}, true);

    auto index = history().getWriteIndex();
    choose (0, QBLayerController::copyLayerItem);
    EXPECT_EQ (stepsSince (index), 0) << "a copy records no step";
    EXPECT_TRUE (manager().hasLayerClipboard());

    choose (2, QBLayerController::pasteLayerItem);
    EXPECT_EQ (stepsSince (index), 1);
    EXPECT_FLOAT_EQ (manager().getLayer (2).getVolume(), 0.33f);
    EXPECT_NEAR (strip (2).volumePanController->volumeControl->slider.getValue(), 0.33, 1e-6);
    EXPECT_NEAR (strip (2).volumePanController->panSlider->getValue(), -0.4, 1e-6);
    // The target stays in engine 1 and only its layer changes.
    EXPECT_TRUE (hasTarget (1, "VOLUME LAYER 3")) << "retargeted to the pasted layer";
    EXPECT_FALSE (hasTarget (0, "PAN LAYER 3")) << "the layer's own targets are replaced";
    EXPECT_TRUE (hasTarget (1, "VOLUME LAYER 1")) << "the copied layer keeps its own";

    history().undo();
    // A single undo takes the paste back; the layer had its default volume before.
    EXPECT_FLOAT_EQ (manager().getLayer (2).getVolume(), QBLayer::defaultVolume);
}

TEST_F (QBLayerControllerTest, ClearEmptiesTheLayerInOneStep)
{
    saveGroup ("Bass");
    groups().loadGroupWithName ("GBass", 1);
    manager().getLayer (1).setVolume (0.2f, false, false);
    manager().getModulationEngine (2).addModulationToParamsList ("PAN LAYER 2", {}, true);
    // A target of another layer in the same engine, which the clearing must leave alone.
    manager().getModulationEngine (2).addModulationToParamsList ("PAN LAYER 1", {}, true);

    const auto index = history().getWriteIndex();
    choose (1, QBLayerController::clearLayerItem);

    EXPECT_EQ (stepsSince (index), 1);
    EXPECT_EQ (nameShown (1), "-");
    EXPECT_FLOAT_EQ (manager().getLayer (1).getVolume(), QBLayer::defaultVolume);
    EXPECT_FALSE (hasTarget (2, "PAN LAYER 2"));
    EXPECT_TRUE (hasTarget (2, "PAN LAYER 1")) << "other layers keep theirs";
    // Choosing an item turns the button off, just as dismissing the menu does.
    EXPECT_FALSE (header (1).menuButton->getToggleState());

    history().undo();
    // The volume was set directly, without a gesture, yet the undo of the clearing has to bring it
    // back.
    EXPECT_FLOAT_EQ (manager().getLayer (1).getVolume(), 0.2f);
}

TEST_F (QBLayerControllerTest, CreateNewSourceOpensTheSoundEditorWithoutAStep)
{
    const auto index = history().getWriteIndex();
    choose (3, QBLayerController::createNewSourceItem);

    // The group creation is left waiting while the sound editor is open for the layer whose menu
    // was used.
    EXPECT_TRUE (groups().isCreateGroupActive());
    EXPECT_TRUE (manager().isSoundEditorVisible());
    EXPECT_EQ (manager().getSoundEditorLayer(), 3);
    EXPECT_EQ (stepsSince (index), 0);
}
} // namespace
