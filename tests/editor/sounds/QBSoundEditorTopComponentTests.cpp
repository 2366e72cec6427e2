// The sound editor's group bar (QBSoundEditorTopComponent) on a real instance: its looks, the
// name box and its filter, SAVE, SAVE AS..., CANCEL and CLOSE with the group manager's files and
// popups, the group manager's slots, and dropped group files.

#include "editor/framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "core/qbr/ZipTestSupport.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBFonts.h"
#include "editor/framework/QBPopupController.h"
#include "editor/sounds/QBSoundEditorTopComponent.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundSettings.h"
#include "engine/sampler/SamplerTestSupport.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

// The bar's place in the sound editor page of a 1024 x 768 editor.
constexpr int barWidth = 1014, barHeight = 94;

// Each test gets its own processor and an emptied groups folder, with the bar tied to layer 1. The
// tests click the bar's controls or call the group manager, run the message loop so that posted
// clicks and answers arrive, and then compare the bar, the manager's flags and the files on disk.
// The manager knows a group as "G" plus its name, while the file and the name box leave the "G"
// out.
class TopComponentTest : public ::testing::Test
{
protected:
    TopComponentTest()
    {
        // Deleting the files is not enough, because the manager keeps a list of groups; it is
        // refreshed to match the empty folder. The bar has no look-and-feel set on it here and
        // takes the window's.
        groupsFolder().deleteRecursively();
        groupsFolder().createDirectory();
        groups().refreshGroupList();
        manager().setSoundEditorLayer (layer);
        window.setLookAndFeel (&lookAndFeel);
        window.addAndMakeVisible (*bar);
        bar->setBounds (0, 0, barWidth, barHeight);
    }

    ~TopComponentTest() override
    {
        // The bar goes while the manager it was given still exists, then the window lets go of the
        // look-and-feel it does not own. The groups folder is removed last, so no saved group
        // reaches the next test.
        closeAllPopups();
        bar.reset();
        window.setLookAndFeel (nullptr);
        groupsFolder().deleteRecursively();
    }

    QBManager& manager()                    { return processor->getManager(); }
    QBGroupManager& groups()                { return manager().getLibraryManager().getGroupManager(); }
    QBPopupController& popups()             { return manager().getPopupController(); }
    juce::File groupsFolder()               { return groups().getGroupsFolder(); }
    juce::File groupFile (const juce::String& name)     { return groupsFolder().getChildFile (name + ".qvgrp"); }
    QBSoundsManager& sounds (int index = layer)         { return manager().getLayer (index).getSamplerEngine().getSounds(); }

    // Runs the message loop for 10 milliseconds, so that messages already posted are handled.
    // Without it a check after a click would still see the state before it.
    static void flush()                     { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }

    /** A click as the framework delivers it: after the click message has been handled. */
    static void click (juce::Button& button) { button.triggerClick(); flush(); }

    // The text goes in at the caret and through the box's input filter, as typed characters do. It
    // adds to what is there, so a test that wants a fresh name clears the box first.
    void type (const juce::String& text)    { bar->nameBox.insertTextAtCaret (text); }

    /** Gives the layer one sound over a sample in the sample library, selected. */
    QBSamplerSound* addSound (int lowKey, int index = layer)
    {
        // The file is named after the low key, so sounds with different low keys have different
        // sample files.
        const auto folder = manager().getLibraryManager().getSampleLibraryFolder().getChildFile ("Imported Samples/Mine");
        folder.createDirectory();
        QBSoundSettings settings;
        settings.entries.push_back ({ QBSampleLocation::fromFile (samplertest::writeConstantWav (folder.getChildFile ("s" + juce::String (lowKey) + ".wav"),
                                                                                                 4800, 0.5f)), 0 });
        settings.keyRangeLow = lowKey;
        settings.keyRangeHigh = lowKey + 12;
        return sounds (index).loadSoundFromFile (settings, 0, 0, false, true, true);
    }

    /** Saves the layer's present sounds as the group `name`, which the layer then uses. */
    void saveGroup (const juce::String& name, int index = layer)
    {
        // The name goes over with its leading "G", and groupFile() finds the result by the bare
        // name. A failed save ends this helper but not the test that called it.
        ASSERT_TRUE (groups().saveGroupWithName ("G" + name, (juce::uint8) index));
    }

    QBPopupController::Popup* newestPopup()  { return popups().getNewestPopup(); }
    juce::String newestPopupText()
    {
        // With no popup open, a comparison fails with a readable text instead of following a null
        // pointer.
        auto* popup = newestPopup();
        return popup != nullptr ? popup->getContent().labelText : juce::String ("(none)");
    }

    void answer (int result)
    {
        // With several popups open, the one raised last is answered. The flush lets whatever the
        // answer sets off run before the caller checks.
        ASSERT_NE (newestPopup(), nullptr);
        popups().pressButton (*newestPopup(), result);
        flush();
    }

    void closeAllPopups()
    {
        // The loop ends because each removal takes the newest popup away at once; a removal put
        // off to the message loop would keep it turning.
        while (auto* popup = popups().getNewestPopup())
            popups().removePopupMessage (popup->getType(), 0);
    }

    static bool takesClicks (juce::Component& c)
    {
        // JUCE keeps one flag for the component itself and one for its children. A text editor has
        // child components, so both have to be on for the box to be usable with the mouse.
        bool self = false, children = false;
        c.getInterceptsMouseClicks (self, children);
        return self && children;
    }

    bool isReadOnlyLook()
    {
        // Not the exact opposite of isEditableLook(): a bar stuck half way between the two matches
        // neither. The name area is left out, because it is hidden while the group list shows. The
        // alpha needs a margin, as JUCE stores it in 8 bits and 0.5 is not exactly one of those
        // steps.
        auto& b = *bar;
        return b.nameBox.isReadOnly() && ! b.nameBox.isCaretVisible() && ! takesClicks (b.nameBox)
            && b.editButton.isVisible() && ! b.diceButton.isVisible()
            && std::abs (b.cancelButton.getAlpha() - 0.5f) < 0.01f && ! takesClicks (b.cancelButton);
    }

    bool isEditableLook()
    {
        // The name area has to be hidden here, because it lies over the box and would take the
        // clicks meant for the text. An alpha of 1 is stored exactly and needs no margin.
        auto& b = *bar;
        return ! b.nameBox.isReadOnly() && b.nameBox.isCaretVisible() && takesClicks (b.nameBox)
            && ! b.editButton.isVisible() && b.diceButton.isVisible() && ! b.nameArea.isVisible()
            && b.cancelButton.getAlpha() == 1.0f && takesClicks (b.cancelButton);
    }

    // The tests use layers 0 and 3 as the others, so a bar that follows the wrong layer shows up.
    static constexpr int layer = 1;

    // The override is in force before the processor is built. The look-and-feel is declared before
    // the window and so outlives it, and the bar comes last because its constructor needs the
    // manager.
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    std::unique_ptr<QBProcessor> processor = createProcessor();
    QBDefaultLAF lookAndFeel;
    HeadlessWindow window { 1024, 768 };
    std::unique_ptr<QBSoundEditorTopComponent> bar = std::make_unique<QBSoundEditorTopComponent> (manager());
};

//==============================================================================
TEST_F (TopComponentTest, TheControlsLieAtTheirFractionsOfTheBar)
{
    const auto& b = *bar;

    // Name box: 38.58 % of the width, centred, less 3 % of the width; 36.79 % down, 28.84 % high.
    EXPECT_EQ (b.getNameBackgroundBounds(), juce::Rectangle<int> (311, 34, 391, 27));
    // 38.58 % of 1014 is 391.2 and 3 % is 30.4, which leaves 361. The background goes on from the
    // box's right edge at 672 to 702, and most of the edit or dice button lies on that strip.
    EXPECT_EQ (b.nameBox.getBounds(), juce::Rectangle<int> (311, 34, 361, 27));
    EXPECT_EQ (b.nameArea.getBounds(), b.nameBox.getBounds());
    EXPECT_EQ (b.nameBox.getLeftIndent(), 14);
    EXPECT_NEAR (b.nameBox.getFont().getHeight(), QBFonts::getRegularFont (27.0f * 0.379f, 0.1f).getHeight(), 0.01f);

    struct Place { const juce::Component* button; juce::Rectangle<int> bounds; };

    // The edit and dice buttons share one place, since the bar shows one or the other. The numbers
    // are whole pixels and hold for a bar of 1014 x 94.
    for (const auto& [button, bounds] : { Place { &b.saveButton, { 81, 37, 70, 23 } }, Place { &b.saveAsButton, { 163, 37, 70, 23 } },
                                          Place { &b.cancelButton, { 801, 37, 70, 23 } }, Place { &b.closeButton, { 882, 37, 70, 23 } },
                                          Place { &b.editButton, { 668, 34, 27, 27 } }, Place { &b.diceButton, { 668, 34, 27, 27 } },
                                          Place { &b.menuButton, { 697, 34, 27, 27 } }, Place { &b.undoButton, { 725, 34, 27, 27 } },
                                          Place { &b.redoButton, { 747, 34, 27, 27 } } })
        EXPECT_EQ (button->getBounds(), bounds) << button->getName();

    EXPECT_EQ (b.saveButton.getButtonText(), "SAVE");
    EXPECT_EQ (b.saveAsButton.getButtonText(), "SAVE AS...");
    EXPECT_EQ (b.cancelButton.getButtonText(), "CANCEL");
    EXPECT_EQ (b.closeButton.getButtonText(), "CLOSE");
    EXPECT_EQ (b.saveButton.cornerPercent, 50.0f);
    EXPECT_EQ (b.saveButton.fillPressedColour, juce::Colour (0xff195549));
    EXPECT_EQ (b.saveButton.textOnColour, juce::Colour (0xff4df69b));

    // The name's controls say that presses on them belong to the group list.
    EXPECT_EQ (b.nameBox.getComponentID(), "groupTextEditor");
    EXPECT_EQ (b.menuButton.getComponentID(), "GroupPopMenuArea");
    EXPECT_EQ (b.nameArea.getComponentID(), "GroupPopMenuArea");
    // The name area has the same bounds as the name box, so it must stay in front to get the click
    // that opens the group list.
    EXPECT_TRUE (b.nameArea.isAlwaysOnTop());
    // A click on the dice must not take the keyboard away from the name box, where typing goes on
    // after a roll.
    EXPECT_FALSE (b.diceButton.getWantsKeyboardFocus());
}

TEST_F (TopComponentTest, TheBarPaintsItsPanelTheNameBoxAndATintUnderAFileDrag)
{
    auto image = snapshot (*bar);
    EXPECT_EQ (pixel (image, 0, 0), juce::Colour (0xff1c1c23)) << "the rounded top corner";
    EXPECT_EQ (pixel (image, 40, 80), juce::Colour (0xff25252f));
    EXPECT_EQ (pixel (image, 0, barHeight - 1), juce::Colour (0xff25252f)) << "square at the bottom";
    EXPECT_EQ (pixel (image, 690, 40), juce::Colour (0xff1c1d24)) << "the name's box reaches past the name box";
    EXPECT_EQ (pixel (image, 704, 36), juce::Colour (0xff25252f));
    EXPECT_EQ (pixel (image, 88, 48), juce::Colour (0xff1c1d24)) << "inside SAVE";

    bar->fileDragEnter ({ "/tmp/a.qvgrp" }, 10, 10);
    EXPECT_TRUE (bar->isFileHovering());
    image = snapshot (*bar);
    const auto tinted = pixel (image, 40, 80);
    // The tint's alpha 0x33 is 51 of 255, a fifth, so blue goes from 47 to about 47 + (243 - 47) /
    // 5 = 86. The margin of 2 allows for rounding in the blending.
    const auto expected = juce::Colour (0xff25252f).overlaidWith (juce::Colour (0x33484ff3));
    EXPECT_NEAR (tinted.getBlue(), expected.getBlue(), 2);
    EXPECT_NEAR (tinted.getRed(), expected.getRed(), 2);

    bar->fileDragExit ({ "/tmp/a.qvgrp" });
    EXPECT_FALSE (bar->isFileHovering());
    EXPECT_EQ (pixel (snapshot (*bar), 40, 80), juce::Colour (0xff25252f));
}

//==============================================================================
TEST_F (TopComponentTest, TheNameBoxTakesOnlyNameCharacters)
{
    click (bar->saveButton);    // an empty box opens for typing
    ASSERT_TRUE (isEditableLook());

    struct Typed { const char* typed; const char* arrives; };

    // Characters that a name may not have, among them slashes, dots and quotes, are dropped one by
    // one and the rest of the text still arrives. The last case is a letter outside ASCII written
    // as UTF-8 bytes, so both sides go through fromUTF8() to be compared as one letter.
    for (const auto& [typed, arrives] : { Typed { "Bass#1", "Bass1" }, Typed { "Lead!", "Lead" }, Typed { "Pad -_()9", "Pad -_()9" },
                                          Typed { "a/b\\c.d:e*f?g\"h<i>j|k", "abcdefghijk" }, Typed { "Ch\xc3\xb6r", "Ch\xc3\xb6r" } })
    {
        bar->nameBox.clear();
        type (juce::String::fromUTF8 (typed));
        EXPECT_EQ (bar->nameBox.getText(), juce::String::fromUTF8 (arrives)) << typed;
    }
}

// The rule is a static function of the text and needs no bar. Dots and slashes go, which turns a
// relative path into one plain name, and a text made of nothing else becomes empty. The long case
// has 140 characters and is cut to 100.
TEST_F (TopComponentTest, EveryNameIsMadeUsableByOneRule)
{
    struct Case { juce::String text, name; };

    for (const auto& [text, name] : { Case { "Bass #1!", "Bass 1" }, Case { "..", "" }, Case { ".", "" }, Case { "#/.", "" }, Case { "", "" },
                                      Case { "../../etc/x", "etcx" }, Case { juce::String::repeatedString ("ab", 70), juce::String::repeatedString ("ab", 50) } })
        EXPECT_EQ (QBSoundEditorTopComponent::groupNameFromText (text), name) << text;
}

TEST_F (TopComponentTest, ReturnClicksSaveAndEscapeClicksCancel)
{
    addSound (48);
    saveGroup ("Keys");
    bar->currentGroupChanged ("GKeys");

    click (bar->editButton);    // renaming
    ASSERT_TRUE (groups().isEditGroupNameActive());
    // Key presses go to the component with the focus, so without it the Escape and Return further
    // down would not reach the name box.
    ASSERT_TRUE (bar->nameBox.hasKeyboardFocus (false));
    EXPECT_EQ (bar->nameBox.getHighlightedRegion(), juce::Range<int> (0, 4)) << "the name is selected";

    bar->nameBox.clear();
    type ("Other");
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    flush();
    EXPECT_EQ (bar->nameBox.getText(), "Keys") << "CANCEL brings the name back";
    EXPECT_FALSE (groups().isEditGroupNameActive());
    EXPECT_TRUE (isReadOnlyLook());

    click (bar->editButton);
    bar->nameBox.clear();
    type ("Keys Two");
    // Return works like a click on SAVE, and the name being edited decides the file: the layer's
    // group becomes the new name once it is written.
    window.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    flush();
    EXPECT_TRUE (groupFile ("Keys Two").existsAsFile()) << "SAVE under the new name";
    EXPECT_EQ (groups().getGroupName (layer), "GKeys Two");
    EXPECT_FALSE (groups().isEditGroupNameActive());
    EXPECT_TRUE (isReadOnlyLook());
}

//==============================================================================
TEST_F (TopComponentTest, SaveWithAnEmptyBoxOpensItForANewNameAndTellsNobody)
{
    ASSERT_TRUE (isReadOnlyLook());
    EXPECT_TRUE (bar->nameArea.isVisible());
    EXPECT_EQ (bar->nameBox.getTextToShowWhenEmpty(), "CREATE OR LOAD A NEW GROUP...");

    click (bar->saveButton);
    EXPECT_TRUE (isEditableLook());
    EXPECT_TRUE (bar->nameBox.hasKeyboardFocus (false));
    // The bar opens the empty box by itself. The manager's flags stay off, so nothing else that
    // follows them changes its state.
    EXPECT_FALSE (groups().isCreateGroupActive());
    EXPECT_FALSE (groups().isEditGroupNameActive());
    EXPECT_FALSE (groups().saveAsPending);

    // The dice rolls a usable name without saving anything.
    click (bar->diceButton);
    const auto rolled = bar->nameBox.getText();
    EXPECT_TRUE (rolled.isNotEmpty());
    // The name comes back from the rule unchanged, so it holds no character that the box would
    // refuse and is not too long.
    EXPECT_EQ (QBSoundEditorTopComponent::groupNameFromText (rolled), rolled);
    EXPECT_TRUE (groups().getGroupList().empty());

    addSound (60);
    // Now the box holds a name, so the same button saves instead of opening the box. No group has
    // that name yet, so the file is written without a question.
    click (bar->saveButton);
    EXPECT_TRUE (groupFile (rolled).existsAsFile());
    EXPECT_EQ (bar->nameBox.getText(), rolled);
    EXPECT_TRUE (isReadOnlyLook());
}

TEST_F (TopComponentTest, SaveOverASavedGroupAsksFirstAndOnlyYesWrites)
{
    addSound (48);
    saveGroup ("Felt Piano");
    // The old text is kept for comparison. The second sound makes the layer differ from the file,
    // so a write that should not happen would be noticed.
    const auto before = groupFile ("Felt Piano").loadFileAsString();
    addSound (72);      // the layer changed since

    ASSERT_EQ (bar->nameBox.getText(), "Felt Piano");
    click (bar->saveButton);
    ASSERT_NE (newestPopup(), nullptr);
    EXPECT_EQ (newestPopup()->getType(), QBPopupType::confirmOverwriteGroup);
    EXPECT_EQ (newestPopupText(), "Are you sure you want to Overwrite this Group ?\r\n\r\nFelt Piano");

    answer (QBPopupController::resultNo);
    EXPECT_EQ (groupFile ("Felt Piano").loadFileAsString(), before);

    click (bar->saveButton);
    answer (QBPopupController::resultYes);
    EXPECT_NE (groupFile ("Felt Piano").loadFileAsString(), before);
    const auto saved = juce::parseXML (groupFile ("Felt Piano"));
    ASSERT_NE (saved, nullptr);
    int numSounds = 0;

    // Each sound is an S element directly under the root: the one at key 48 and the one added at
    // 72.
    for (auto* sound : saved->getChildWithTagNameIterator ("S"))
        numSounds += sound != nullptr ? 1 : 0;

    EXPECT_EQ (numSounds, 2);
    EXPECT_EQ (bar->nameBox.getText(), "Felt Piano");
    EXPECT_FALSE (groups().isGroupTouched (layer));
    EXPECT_TRUE (isReadOnlyLook());
}

TEST_F (TopComponentTest, SaveAsOpensTheNameThenSavesUnderItAskingBeforeItReplacesAGroup)
{
    addSound (48);
    // Both groups are saved from the same layer, which uses the one saved last. The bar therefore
    // starts on Brass, and Strings is the other group to run into.
    saveGroup ("Strings");
    saveGroup ("Brass");

    // Without a name: the group manager's missing-name message.
    click (bar->saveAsButton);
    EXPECT_TRUE (groups().saveAsPending);
    EXPECT_TRUE (groups().isEditGroupNameActive());
    EXPECT_TRUE (isEditableLook());
    bar->nameBox.clear();
    // The button has two meanings: with nothing pending it opens the name, and with saveAsPending
    // set it saves. An empty name is turned down and the box stays open for another try.
    click (bar->saveAsButton);
    ASSERT_NE (newestPopup(), nullptr);
    EXPECT_EQ (newestPopup()->getType(), QBPopupType::groupNameMissing);
    answer (QBPopupController::resultOk);
    EXPECT_TRUE (isEditableLook());

    // Onto another saved group: asked, like SAVE.
    type ("Strings");
    // Strings was saved from the same sounds that the layer holds now, so writing it again could
    // leave the same text. The modification time gives away even such a write.
    const auto strings = groupFile ("Strings").getLastModificationTime();
    click (bar->saveAsButton);
    ASSERT_NE (newestPopup(), nullptr);
    EXPECT_EQ (newestPopup()->getType(), QBPopupType::confirmOverwriteGroup);
    answer (QBPopupController::resultNo);
    EXPECT_EQ (groupFile ("Strings").getLastModificationTime(), strings);
    EXPECT_TRUE (groups().saveAsPending) << "still waiting for a name";

    // A new name: saved, and the bar is read-only again with nothing pending.
    bar->nameBox.clear();
    type ("Brass Section");
    click (bar->saveAsButton);
    EXPECT_TRUE (groupFile ("Brass Section").existsAsFile());
    EXPECT_EQ (groups().getGroupName (layer), "GBrass Section");
    EXPECT_FALSE (groups().saveAsPending);
    EXPECT_FALSE (groups().isEditGroupNameActive());
    EXPECT_TRUE (isReadOnlyLook());

    // So the next SAVE AS... opens the name again instead of saving at once.
    click (bar->saveAsButton);
    EXPECT_TRUE (isEditableLook());
    // 13 is the length of "Brass Section": the whole name is selected, so typing replaces it.
    EXPECT_EQ (bar->nameBox.getHighlightedRegion(), juce::Range<int> (0, 13));
}

// With a saved group behind it, SAVE on an empty box acts like CANCEL, whereas without a group it
// opens the box for a new name. The unchanged list and the absent popup show that nothing was
// saved and nothing asked.
TEST_F (TopComponentTest, RenamingToNothingBringsTheNameBack)
{
    addSound (48);
    saveGroup ("Choir");
    click (bar->editButton);
    bar->nameBox.clear();

    click (bar->saveButton);
    EXPECT_EQ (bar->nameBox.getText(), "Choir");
    EXPECT_FALSE (groups().isEditGroupNameActive());
    EXPECT_TRUE (isReadOnlyLook());
    EXPECT_EQ (groups().getGroupList().size(), 1u);
    EXPECT_EQ (newestPopup(), nullptr);
}

TEST_F (TopComponentTest, AFailedSaveSaysSoAndLeavesTheBoxOpen)
{
    addSound (48);
    // A folder that already has the group's file name makes the write fail without any change to
    // permissions.
    ASSERT_TRUE (groupFile ("Blocked").createDirectory().wasOk());    // nothing can be written there

    click (bar->saveButton);
    type ("Blocked");
    click (bar->saveButton);

    ASSERT_NE (newestPopup(), nullptr);
    EXPECT_EQ (newestPopup()->getType(), QBPopupType::groupSaveFailed);
    EXPECT_EQ (newestPopupText(), "Unable to save group.");
    EXPECT_TRUE (isEditableLook());
    EXPECT_EQ (bar->nameBox.getText(), "Blocked");
    EXPECT_EQ (groups().getGroupName (layer), "");
    // The first popup has to be closed, or the check for the newest popup further down could find
    // this one again.
    answer (QBPopupController::resultOk);

    // Renaming a saved group onto the blocked name fails the same way and stays renaming.
    saveGroup ("Open");
    click (bar->saveAsButton);
    bar->nameBox.clear();
    type ("Blocked");
    click (bar->saveAsButton);
    ASSERT_NE (newestPopup(), nullptr);
    EXPECT_EQ (newestPopup()->getType(), QBPopupType::groupSaveFailed);
    // The flags stay set after the failure, so the name can be corrected and saved with another
    // click. The layer goes on using the group it had.
    EXPECT_TRUE (groups().isEditGroupNameActive());
    EXPECT_TRUE (groups().saveAsPending);
    EXPECT_EQ (groups().getGroupName (layer), "GOpen");
}

//==============================================================================
TEST_F (TopComponentTest, CancelBringsTheNameBackAndLeavesCreateMode)
{
    addSound (48);
    saveGroup ("Marimba");
    // Create mode is switched on through the manager and not through the bar, which has to follow
    // and empty its box.
    groups().setCreateGroupActive (true, layer, true);
    ASSERT_TRUE (isEditableLook());
    EXPECT_EQ (bar->nameBox.getText(), "") << "create mode starts empty";
    type ("Half typed");

    click (bar->cancelButton);
    EXPECT_EQ (bar->nameBox.getText(), "Marimba");
    EXPECT_TRUE (isReadOnlyLook());
    // Cancelling has to clear the manager's flags as well as the box. A flag left pending would
    // make the next SAVE AS... save at once instead of opening the name.
    EXPECT_FALSE (groups().saveAsPending);
    EXPECT_FALSE (groups().isEditGroupNameActive());
}

/** Records the manager's page switches and sound-editor closings, in order. */
struct PageLog : QBManager::Listener
{
    // Both kinds of event go into one list, so a test can compare their order as well as their
    // number.
    void setCurrentEditorPanel (QBEditorPanel page) override     { events.add ("page " + juce::String ((int) page)); }
    void closeSoundEditor() override                              { events.add ("close"); }

    juce::StringArray events;
};

TEST_F (TopComponentTest, CloseStopsThePreviewAndReturnsToThePageUnderTheSoundEditor)
{
    sounds().setSelectSound (addSound (48), false);
    // The page is set before the sound editor opens, as it is the one CLOSE returns to. The
    // asserts make sure that the preview and the editor were really on, or the checks after the
    // click would prove nothing.
    manager().setCurrentEditorPanel (QBEditorPanel::effects);
    manager().showSoundEditor (layer);
    auto& engine = manager().getLayer (layer).getSamplerEngine();
    engine.setPreviewSelectedSound (true);
    ASSERT_TRUE (engine.isPreviewActive());
    ASSERT_TRUE (manager().isSoundEditorVisible());

    PageLog log;
    // The log is added after the set-up, so it holds just the events of the click. It is a local
    // object, so it must be removed from the manager before the test ends.
    manager().addListener (&log);
    click (bar->closeButton);
    manager().removeListener (&log);

    EXPECT_FALSE (engine.isPreviewActive());
    EXPECT_FALSE (manager().isSoundEditorVisible());
    EXPECT_EQ (log.events.joinIntoString (", "), "close, page " + juce::String ((int) QBEditorPanel::effects));
}

//==============================================================================
TEST_F (TopComponentTest, TheMenuAndTheShownNameOpenTheGroupList)
{
    // The menu button opens and closes the list, while the name area just opens it. Clicks are
    // posted to the button itself, so being hidden or covered does not stop them here.
    click (bar->menuButton);
    EXPECT_TRUE (groups().isShowingGroupPopupForSoundEditor());
    EXPECT_TRUE (bar->menuButton.getToggleState());
    EXPECT_FALSE (bar->nameArea.isVisible()) << "while the list shows";

    click (bar->menuButton);
    EXPECT_FALSE (groups().isShowingGroupPopupForSoundEditor());
    EXPECT_TRUE (bar->nameArea.isVisible());

    click (bar->nameArea);
    EXPECT_TRUE (groups().isShowingGroupPopupForSoundEditor());
    EXPECT_TRUE (bar->menuButton.getToggleState());
    click (bar->nameArea);
    EXPECT_TRUE (groups().isShowingGroupPopupForSoundEditor()) << "a second click leaves it open";

    // Closed elsewhere: the bar follows.
    groups().setShowGroupPopupForSoundEditor (false);
    EXPECT_FALSE (bar->menuButton.getToggleState());
    EXPECT_TRUE (bar->nameArea.isVisible());
}

// The bar belongs to layer 1. The manager also saves and loads groups for layers 3 and 0, and the
// bar has to tell these changes apart by their layer.
TEST_F (TopComponentTest, TheBarFollowsItsOwnLayersGroupOnly)
{
    addSound (48);
    saveGroup ("Bells");
    addSound (50, 3);
    saveGroup ("Drums", 3);
    ASSERT_EQ (bar->nameBox.getText(), "Bells") << "another layer's save leaves the bar alone";

    ASSERT_TRUE (groups().loadGroupWithName ("GDrums", layer));
    flush();
    EXPECT_EQ (bar->nameBox.getText(), "Drums");

    ASSERT_TRUE (groups().loadGroupWithName ("GBells", 0));
    // Bells went to layer 0, so the check only means something once posted messages have been
    // handled; checked earlier, a late wrong change could slip by.
    flush();
    EXPECT_EQ (bar->nameBox.getText(), "Drums");

    // Renaming started elsewhere shows here too.
    groups().setEditGroupNameActive (true);
    EXPECT_TRUE (isEditableLook());
    groups().setEditGroupNameActive (false);
    EXPECT_TRUE (isReadOnlyLook());
    // Going back to the read-only look also drops the selection that was made for renaming.
    EXPECT_EQ (bar->nameBox.getHighlightedRegion(), juce::Range<int>());
}

TEST_F (TopComponentTest, UndoAndRedoStepThroughTheHistoryAndTheBarRecordsNoStepOfItsOwn)
{
    auto& history = manager().getActionManager();
    auto& engine = manager().getLayer (layer).getSamplerEngine();
    // The steps are counted from the present index, so anything recorded during the set-up does
    // not matter.
    const auto start = history.getWriteIndex();

    history.beginAction();
    // A change between beginAction() and commitAction() makes one step, so the write index rises
    // by exactly one.
    engine.setTranspose (5, false, false);
    history.commitAction();
    ASSERT_EQ (history.getWriteIndex(), start + 1);

    click (bar->undoButton);
    EXPECT_EQ (engine.getTranspose(), 0);
    click (bar->redoButton);
    EXPECT_EQ (engine.getTranspose(), 5);

    // Saving, renaming and the group list are no edits of the layers.
    click (bar->saveButton);
    type ("Steps");
    click (bar->saveButton);
    click (bar->editButton);
    click (bar->cancelButton);
    click (bar->menuButton);
    // The redo has brought the index back to start + 1. Saving, opening the name, cancelling and
    // the group list have added nothing to it.
    EXPECT_EQ (history.getWriteIndex(), start + 1);
    EXPECT_TRUE (groupFile ("Steps").existsAsFile());
}

//==============================================================================
TEST_F (TopComponentTest, OnlyGroupFilesAreTakenByTheirExactExtension)
{
    struct Case { juce::StringArray files; bool taken; };

    // Unlike the sample extensions in the mapping view, these are compared with their case. The
    // two cases with two files show that the first path decides. The answer rests on the path's
    // text, so the files need not exist.
    for (const auto& [files, taken] : { Case { { "/in/Pad.qvgrp" }, true }, Case { { "/in/Pad.qvgroup" }, true },
                                        Case { { "/in/Pad.QVGRP" }, false }, Case { { "/in/Pad.qvGroup" }, false },
                                        Case { { "/in/Pad.wav", "/in/Pad.qvgrp" }, false }, Case { { "/in/Pad.qvgrp", "/in/x.wav" }, true },
                                        Case { {}, false } })
        EXPECT_EQ (bar->isInterestedInFileDrag (files), taken) << files.joinIntoString (" ");
}

TEST_F (TopComponentTest, ADroppedSavedGroupLoadsAndANewOneIsCopiedIn)
{
    addSound (48);
    saveGroup ("Harp");
    const auto harp = groupFile ("Harp").loadFileAsString();
    // The layer is emptied first, so a sound found after the drop must have come from the drop.
    sounds().clearSounds();
    groups().loadGroupWithName ({}, layer);

    // A file of a saved group's name loads the saved group, whatever it holds itself.
    const auto outside = juce::File::createTempFile ("drops");
    outside.createDirectory();
    // The dropped file holds no group at all, so the one sound loaded comes from the saved Harp.
    // Its lower-case name shows that the match with saved groups ignores case.
    ASSERT_TRUE (outside.getChildFile ("harp.qvgrp").replaceWithText ("not a group"));
    bar->fileDragEnter ({ outside.getChildFile ("harp.qvgrp").getFullPathName() }, 1, 1);
    bar->filesDropped ({ outside.getChildFile ("harp.qvgrp").getFullPathName() }, 1, 1);
    flush();
    EXPECT_FALSE (bar->isFileHovering());
    EXPECT_EQ (groups().getGroupName (layer), "GHarp");
    EXPECT_EQ (sounds().getNumSounds(), 1);
    EXPECT_EQ (groupFile ("Harp").loadFileAsString(), harp);

    // A new group file is copied into the groups and loaded.
    ASSERT_TRUE (groupFile ("Harp").copyFileTo (outside.getChildFile ("Zither.qvgrp")));
    bar->filesDropped ({ outside.getChildFile ("Zither.qvgrp").getFullPathName() }, 1, 1);
    flush();
    EXPECT_TRUE (groupFile ("Zither").existsAsFile());
    EXPECT_EQ (groups().getGroupName (layer), "GZither");
    EXPECT_EQ (bar->nameBox.getText(), "Zither");

    // A name no name field would take is refused before anything is written.
    ASSERT_TRUE (groupFile ("Harp").copyFileTo (outside.getChildFile ("Bad#Name.qvgrp")));
    // The file is a copy of a proper group, so its name is the one reason to refuse it. The layer
    // keeps the group it had.
    bar->filesDropped ({ outside.getChildFile ("Bad#Name.qvgrp").getFullPathName() }, 1, 1);
    flush();
    ASSERT_NE (newestPopup(), nullptr);
    EXPECT_EQ (newestPopup()->getType(), QBPopupType::groupImportFailed);
    EXPECT_FALSE (groupFile ("Bad#Name").exists());
    EXPECT_EQ (groups().getGroupName (layer), "GZither");

    outside.deleteRecursively();
}

/** Every file under `folder`, by full path. */
juce::StringArray allFilesUnder (const juce::File& folder)
{
    // Folders are listed too, so a folder made in the wrong place shows up even when it is empty.
    juce::StringArray paths;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles | juce::File::findDirectories, true, "*"))
        paths.add (file.getFullPathName());

    return paths;
}

// The group in this archive names its sample with a step up to the parent folder. The test lists
// the home before and after the drop, and accepts new entries only at or below the archive's
// import folder and directly in the groups folder.
TEST_F (TopComponentTest, ADroppedArchiveWritesNothingOutsideItsSampleFolderAndTheGroups)
{
    using namespace ziptest;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto sampleLibrary = manager().getLibraryManager().getSampleLibraryFolder();
    const auto outside = juce::File::createTempFile ("archives");
    outside.createDirectory();

    const auto archive = outside.getChildFile ("Evil.qvgroup");
    writeWithPython (archive, {
        { "_samples/s0", bytesOf ("x") },
        { "group.kvx", bytesOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillbright.Brindlex_Group gv=\"1\" rrLayers=\"1\">"
                                "<S f0=\"0\"/><Samples><S>../x.wav</S></Samples></Quillbright.Brindlex_Group>") } });
    // Taken after the archive is written, so the test's own files do not count as new.
    const auto before = allFilesUnder (home);

    bar->filesDropped ({ archive.getFullPathName() }, 1, 1);

    // The import finishes later, on the message loop. The test waits for the group to be listed,
    // for at most 2000 x 5 ms, about ten seconds, so a failed import ends in the assert and not in
    // a hang.
    for (int i = 0; i < 2000 && ! groups().isGroupListed ("GEvil"); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    ASSERT_TRUE (groups().isGroupListed ("GEvil"));
    flush();

    const auto importedSamples = sampleLibrary.getChildFile ("Imported Samples/Evil");

    for (const auto& path : allFilesUnder (home))
        if (! before.contains (path))
            EXPECT_TRUE (juce::File (path).isAChildOf (importedSamples) || juce::File (path) == importedSamples
                         || juce::File (path).getParentDirectory() == groupsFolder()) << path;

    // The step up is dropped from the name, and x.wav lands in the import folder with the byte
    // that entry s0 holds. The check after it looks at the place the step up would have led to.
    EXPECT_EQ (importedSamples.getChildFile ("x.wav").loadFileAsString(), "x");
    EXPECT_FALSE (sampleLibrary.getChildFile ("Imported Samples/x.wav").exists());
    EXPECT_EQ (groups().getGroupName (layer), "GEvil");
    outside.deleteRecursively();
}
} // namespace
