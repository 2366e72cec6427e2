// The group bar in the sound editor page of an open editor: its place, the page's reset of it
// each time the page shows, and Ctrl+S as a click on its SAVE.

#include "MappingsTestSupport.h"

#include "editor/sounds/QBSoundEditor.h"
#include "editor/sounds/QBSoundEditorTopComponent.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"

namespace
{
class PageGroupBarTest : public MappingsTest
{
protected:
    PageGroupBarTest()
    {
        groupsFolder().deleteRecursively();
        groupsFolder().createDirectory();
        groups().refreshGroupList();
    }

    ~PageGroupBarTest() override
    {
        while (auto* popup = popups().getNewestPopup())
            popups().removePopupMessage (popup->getType(), 0);

        groupsFolder().deleteRecursively();
    }

    QBGroupManager& groups()                { return manager().getLibraryManager().getGroupManager(); }
    juce::File groupsFolder()               { return groups().getGroupsFolder(); }
    QBSoundsEditorPanel& page()             { return *editor->soundsEditorPanel; }
    QBSoundEditorTopComponent& bar()        { return *page().topBar; }

    static void flush()                     { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }

    void showPageAgain()
    {
        manager().setCurrentEditorPanel (QBEditorPanel::main);
        manager().showSoundEditor (0);
        flush();
    }

    bool pressCtrlS()
    {
        page().mappingsEditor->grabKeyboardFocus();
        const auto used = window.pressKey (juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0));
        flush();
        return used;
    }
};

TEST_F (PageGroupBarTest, TheBarTakesTheTopOfThePageAboveTheSoundEditor)
{
    EXPECT_TRUE (bar().isVisible());
    EXPECT_EQ (bar().getBounds(), juce::Rectangle<int> (5, 5, 1014, 94));
    EXPECT_EQ (page().soundEditor->getY(), bar().getBottom() + 1);
    EXPECT_EQ (bar().getParentComponent(), &page());
}

TEST_F (PageGroupBarTest, ShowingThePageAgainPutsTheBarBackToReadOnlyWithTheLayersGroup)
{
    addSound (48, 60);
    ASSERT_TRUE (groups().saveGroupWithName ("GPad", 0));

    // Left renaming with the group list open and the name half typed over.
    groups().setEditGroupNameActive (true);
    bar().nameBox.setText ("Half", false);
    groups().setShowGroupPopupForSoundEditor (true);
    showPageAgain();

    EXPECT_FALSE (groups().isEditGroupNameActive());
    EXPECT_FALSE (groups().isShowingGroupPopupForSoundEditor());
    EXPECT_FALSE (bar().menuButton.getToggleState());
    EXPECT_EQ (bar().nameBox.getText(), "Pad");
    EXPECT_TRUE (bar().nameBox.isReadOnly());
    EXPECT_TRUE (bar().editButton.isVisible());
    EXPECT_FALSE (bar().diceButton.isVisible());
    EXPECT_NEAR (bar().cancelButton.getAlpha(), 0.5f, 0.01f);

    // In create mode the layer's old group is not put back into the box.
    groups().setCreateGroupActive (true, 0, true);
    bar().nameBox.setText ("New One", false);
    showPageAgain();
    EXPECT_EQ (bar().nameBox.getText(), "New One");
    EXPECT_TRUE (bar().nameBox.isReadOnly());
}

TEST_F (PageGroupBarTest, CtrlSIsAClickOnSave)
{
    // An empty box opens for typing, exactly as a click does.
    EXPECT_TRUE (pressCtrlS());
    EXPECT_FALSE (bar().nameBox.isReadOnly());
    EXPECT_TRUE (bar().diceButton.isVisible());
    EXPECT_FALSE (groups().isCreateGroupActive());

    // A saved group's name asks before it is overwritten.
    addSound (48, 60);
    ASSERT_TRUE (groups().saveGroupWithName ("GPad", 0));
    EXPECT_TRUE (pressCtrlS());
    ASSERT_NE (popups().getNewestPopup(), nullptr);
    EXPECT_EQ (popups().getNewestPopup()->getType(), QBPopupType::confirmOverwriteGroup);

    // Other modifiers are not the shortcut.
    popups().removePopupMessage (QBPopupType::confirmOverwriteGroup, QBPopupController::resultNo);
    page().mappingsEditor->grabKeyboardFocus();
    window.pressKey (juce::KeyPress ('s', juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier, 0));
    flush();
    EXPECT_EQ (popups().getNewestPopup(), nullptr);
}
} // namespace
