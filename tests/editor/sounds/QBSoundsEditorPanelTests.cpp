// The sound editor page in a real instance: its layout, the groups panel closed at every show,
// and its shortcuts (what they do with the groups panel open and closed, which they leave).

#include "../framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBPopupController.h"
#include "editor/framework/QBPopupType.h"
#include "editor/library/QBGroupsPanel.h"
#include "editor/sounds/QBSoundEditor.h"
#include "editor/sounds/QBSoundEditorTopComponent.h"
#include "editor/sounds/QBSoundsEditorPanel.h"
#include "editor/sounds/QBSoundsMappingsEditor.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSoundsManager.h"
#include "engine/sampler/SamplerTestSupport.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"
#include "support/HeadlessWindow.h"
#include "support/TemporaryHome.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
/** Counts the sound editor's closing, which Escape must not send. */
struct ClosingCounter : QBManager::Listener
{
    void closeSoundEditor() override   { ++closings; }
    int closings = 0;
};

// Builds the page straight on a processor's manager and places it in a headless window. Layer 1 is
// the edited one throughout, so list() and the saved groups refer to that layer as well.
class SoundsEditorPanelTest : public ::testing::Test
{
protected:
    SoundsEditorPanelTest()
    {
        // Runs after the page has been built, since the page is a member; the page therefore has
        // to follow a layer set later.
        manager().setSoundEditorLayer (1);
        window.addAndMakeVisible (*page);
        page->setBounds (window.getLocalBounds());
        manager().addListener (&closing);
    }

    ~SoundsEditorPanelTest() override
    {
        // The counter is the last member and so the first to be destroyed, while the manager still
        // lives. Left registered, it would be a dangling listener.
        manager().removeListener (&closing);

        // Popups are dismissed while the page still exists, in case an answer reaches it. Removal
        // goes by type, so the loop asks for the newest popup again until none is left.
        while (auto* popup = popups().getNewestPopup())
            popups().removePopupMessage (popup->getType(), 0);

        // The page goes before the window that holds it and the manager it refers to.
        page.reset();
    }

    QBManager& manager()                { return processor->getManager(); }
    QBSoundsManager& list()             { return manager().getLayer (1).getSamplerEngine().getSounds(); }
    QBGroupManager& groups()            { return manager().getLibraryManager().getGroupManager(); }
    QBActionManager& history()          { return manager().getActionManager(); }
    QBPopupController& popups()         { return manager().getPopupController(); }
    QBGroupsPanel& groupsPanel()        { return *page->groupsPanel; }

    /** A sound over the keys from `lowestKey`, selected. */
    QBSamplerSound* load (const juce::String& name, int lowestKey)
    {
        QBSoundSettings settings;
        settings.entries.push_back ({ QBSampleLocation::fromFile (samplertest::writeConstantWav (folder.folder.getChildFile (name), 441, 0.25f)), 0 });
        settings.keyRangeLow = lowestKey;
        settings.keyRangeHigh = lowestKey + 5;
        auto* made = list().loadSoundFromFile (settings, 0, 0, false, false, false);
        EXPECT_NE (made, nullptr);
        // false replaces the selection instead of adding to it, so after several loads just the
        // last sound is selected.
        list().setSelectSound (made, false);
        return made;
    }

    // Calls the page's key handler directly, without going through the window's focus. The result
    // tells whether the page used the key; false lets it travel on to other handlers.
    bool press (int keyCode, int modifiers = 0)
    {
        return page->keyPressed (juce::KeyPress (keyCode, juce::ModifierKeys (modifiers), 0), page.get());
    }

    /** Lets the buttons' clicks (the framework posts them) arrive. */
    static void flush()     { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }

    int stepsRecordedBy (const std::function<void()>& act)     { return WidgetTest::stepsRecordedBy (history(), act); }

    // Member order matters from here on: JUCE must be up before the other members and go down
    // after them, the temporary home must be in place when the processor is created, and the page
    // needs the processor's manager.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryHome home;
    ziptest::ScratchFolder folder;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    HeadlessWindow window { 1024, 768 };
    std::unique_ptr<QBSoundsEditorPanel> page = std::make_unique<QBSoundsEditorPanel> (manager());
    ClosingCounter closing;
};

constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

//==============================================================================
struct LayoutCase
{
    int width, height;
    juce::Rectangle<int> topBar, soundEditor, mappings;
};

TEST_F (SoundsEditorPanelTest, StacksTheBarTheSoundEditorAndTheMappingsInsideAHalfPercentMargin)
{
    // The margin comes from the width: 0.5 percent of 1024 is 5.12, so 5, and of 40 it is 0.2, so
    // 0. One pixel separates the bar from the sound editor (5 + 94 + 1 = 100), the mappings start
    // where the sound editor ends (100 + 383 = 483) and take the rest down to the margin (483 +
    // 280 = 763 = 768 - 5).
    const LayoutCase cases[] {
        { 1024, 768, { 5, 5, 1014, 94 }, { 5, 100, 1014, 383 }, { 5, 483, 1014, 280 } },
        { 1266, 950, { 6, 6, 1254, 116 }, { 6, 123, 1254, 474 }, { 6, 597, 1254, 347 } },
        { 40, 30, { 0, 0, 40, 3 }, { 0, 4, 40, 14 }, { 0, 18, 40, 12 } },
    };

    for (const auto& c : cases)
    {
        window.setSize (c.width, c.height);
        page->setBounds (0, 0, c.width, c.height);

        EXPECT_EQ (page->topBar->getBounds(), c.topBar) << c.width;
        EXPECT_EQ (page->soundEditor->getBounds(), c.soundEditor) << c.width;
        EXPECT_EQ (page->mappingsEditor->getBounds(), c.mappings) << c.width;
        // The groups panel lies over the whole page, margin included.
        EXPECT_EQ (groupsPanel().getBounds(), page->getLocalBounds()) << c.width;
    }

    // The margin shows the page's own background, deeper than the other pages'.
    window.setSize (1024, 768);
    // The last case left the page at 40 x 30, where the margin is 0 and no background would show.
    page->setBounds (0, 0, 1024, 768);
    // Construction leaves the groups panel open over the whole page, so it has to be hidden before
    // the margin can be pictured.
    groupsPanel().setVisible (false);
    const auto picture = page->createComponentSnapshot (page->getLocalBounds(), false);
    // x = 2 lies inside the 5 pixel left margin.
    EXPECT_EQ (picture.getPixelAt (2, 400).getARGB(), 0xff1c1c23u);
}

TEST_F (SoundsEditorPanelTest, ThePageOpensWithTheGroupsPanelWhichEveryShowClosesWithNameEditing)
{
    EXPECT_TRUE (groups().isShowingGroupPopupForSoundEditor()) << "construction opens it";
    EXPECT_TRUE (groupsPanel().isVisible());

    page->refreshOnShow();
    EXPECT_FALSE (groups().isShowingGroupPopupForSoundEditor());
    EXPECT_FALSE (groupsPanel().isVisible());
    // true also accepts the focus in a child of the page.
    EXPECT_TRUE (page->hasKeyboardFocus (true));

    // Opened again with name editing on, to show that a later show closes both and not just the
    // state left by construction.
    groups().setShowGroupPopupForSoundEditor (true);
    groups().setEditGroupNameActive (true);
    ASSERT_TRUE (groupsPanel().isVisible());
    page->refreshOnShow();
    EXPECT_FALSE (groupsPanel().isVisible());
    EXPECT_FALSE (groups().isEditGroupNameActive());
}

//==============================================================================
TEST_F (SoundsEditorPanelTest, EscapeClosesTheGroupsPanelFirstThenLeavesForTheMainPage)
{
    // Closes the panel that construction opened, so that the rest starts from a page as the user
    // sees it.
    page->refreshOnShow();
    // Another page is made current first, so that ending on main shows Escape goes there and not
    // back to the page before.
    manager().setCurrentEditorPanel (QBEditorPanel::controls);
    manager().showSoundEditor (1);
    groups().setShowGroupPopupForSoundEditor (true);

    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    // The first Escape works through a posted click, so the panel closes only once messages have
    // run. The second one changes the page directly and needs no flush.
    flush();
    EXPECT_FALSE (groupsPanel().isVisible()) << "its CLOSE was clicked";
    EXPECT_TRUE (manager().isSoundEditorVisible()) << "the page stays";

    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_EQ (manager().getCurrentEditorPanel(), (int) QBEditorPanel::main);
    EXPECT_FALSE (manager().isSoundEditorVisible());
    EXPECT_EQ (closing.closings, 0);
}

TEST_F (SoundsEditorPanelTest, DeleteRemovesTheSelectedSoundsAsOneStepOrClicksTheGroupsPanelsRemove)
{
    // With the panel still open from construction, Delete would go to its remove button instead of
    // the sounds.
    page->refreshOnShow();
    load ("a.wav", 40);

    for (auto key : { juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey })
    {
        // The step is counted for the key press alone, before the popup is answered; the list is
        // checked after the yes.
        EXPECT_EQ (stepsRecordedBy ([&] { EXPECT_TRUE (press (key)); }), 1);
        ASSERT_NE (popups().getNewestPopup(), nullptr);
        EXPECT_EQ (popups().getNewestPopup()->getType(), QBPopupType::confirmDeleteSounds);
        popups().removePopupMessage (QBPopupType::confirmDeleteSounds, QBPopupController::resultYes);
        EXPECT_EQ (list().getNumSounds(), 0) << key;
        // Gives the second key something to delete, and leaves one sound for the part after the
        // loop.
        load ("b.wav", 40);
    }

    // With the panel open the key asks to remove the layer's group instead.
    ASSERT_TRUE (groups().saveGroupWithName ("GPad", 1));
    groups().setShowGroupPopupForSoundEditor (true);
    // Asking about the group records no step, and the sound must survive although it is still
    // selected.
    EXPECT_EQ (stepsRecordedBy ([&] { EXPECT_TRUE (press (juce::KeyPress::deleteKey)); }), 0);
    flush();
    ASSERT_NE (popups().getNewestPopup(), nullptr);
    EXPECT_EQ (popups().getNewestPopup()->getType(), QBPopupType::confirmDeleteGroup);
    EXPECT_EQ (list().getNumSounds(), 1);
}

TEST_F (SoundsEditorPanelTest, CtrlZUndoesCtrlShiftZRedoesAndCtrlDDuplicatesAsOneStep)
{
    page->refreshOnShow();
    load ("a.wav", 40);

    EXPECT_EQ (stepsRecordedBy ([&] { EXPECT_TRUE (press ('d', ctrl)); }), 1);
    EXPECT_EQ (list().getNumSounds(), 2);

    EXPECT_TRUE (press ('z', ctrl));
    EXPECT_EQ (list().getNumSounds(), 1);
    // With Shift held the key arrives as a capital letter, so that is the code sent here.
    EXPECT_TRUE (press ('Z', ctrl | shift));
    EXPECT_EQ (list().getNumSounds(), 2);

    // Other combinations pass through.
    const std::pair<int, int> passed[] {
        { juce::KeyPress::deleteKey, shift }, { 'z', alt }, { 'z', ctrl | alt }, { 'z', 0 }, { 'd', 0 },
    };

    // Returning false matters as much as doing nothing: a page that swallowed these keys would
    // keep them from other handlers.
    for (const auto& [key, modifiers] : passed)
        EXPECT_FALSE (press (key, modifiers)) << key << " " << modifiers;

    EXPECT_EQ (list().getNumSounds(), 2);
}

TEST_F (SoundsEditorPanelTest, LeftAndRightStepThroughTheSoundsByTheirLowestKeyAndWrap)
{
    page->refreshOnShow();
    auto* at60 = load ("a.wav", 60);
    auto* at40 = load ("b.wav", 40);
    auto* at50 = load ("c.wav", 50);
    // Loaded in an order that differs from the key order, so that stepping by key cannot be
    // mistaken for stepping through the list.
    const std::vector<QBSamplerSound*> listOrder { at60, at40, at50 };

    // c at 50 was loaded last and is selected, so Left goes to 40. Right then visits 50 and 60 and
    // wraps round to 40.
    EXPECT_TRUE (press (juce::KeyPress::leftKey));
    EXPECT_EQ (list().getSelectedSound(), at40);

    for (auto* expected : { at50, at60, at40 })
    {
        EXPECT_TRUE (press (juce::KeyPress::rightKey));
        EXPECT_EQ (list().getSelectedSound(), expected);
        // Stepping replaces the selection and never adds to it.
        EXPECT_EQ (list().getNumSelectedSounds(), 1);
    }

    EXPECT_TRUE (press (juce::KeyPress::leftKey));
    EXPECT_EQ (list().getSelectedSound(), at60) << "from the first back to the last";

    // The layer's own list keeps its order.
    EXPECT_EQ (std::vector<QBSamplerSound*> (list().getSounds().begin(), list().getSounds().end()), listOrder);

    // From no selection Right takes the first and Left the last; without sounds both clear.
    const std::vector<QBSamplerSound*> ordered { at40, at50, at60 };
    EXPECT_EQ (QBSoundsEditorPanel::adjacentSound (ordered, nullptr, 1), at40);
    EXPECT_EQ (QBSoundsEditorPanel::adjacentSound (ordered, nullptr, -1), at60);

    list().clearSounds();
    // The key still counts as used when there is nothing to step to.
    EXPECT_TRUE (press (juce::KeyPress::rightKey));
    EXPECT_EQ (list().getSelectedSound(), nullptr);
    EXPECT_EQ (list().getNumSelectedSounds(), 0);
}
} // namespace
