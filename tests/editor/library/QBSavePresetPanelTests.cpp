/*
 * Checks the panel that names, tags and saves a preset: when it asks before overwriting, what it
 * does with blank or padded names, how it reports a failed write, and where its controls sit. The
 * fixture wires the panel to a preset list and a tag selector inside a headless window. Tests set
 * a name and tags, call save() or press a button, then read the result back from the library, the
 * newest popup and a counter raised by the panel's saved callback. An overwrite takes two steps:
 * save() leaves a question open, and the answer decides whether the preset is written.
 */
#include "LibraryPageTestSupport.h"

#include "core/QBActionManager.h"
#include "editor/framework/QBPopupController.h"
#include "editor/framework/QBTagSelectorPanel.h"
#include "editor/library/QBPresetList.h"
#include "editor/library/QBSavePresetPanel.h"
#include "support/HeadlessWindow.h"

namespace
{
using namespace librarypage;

class QBSavePresetPanelTest : public LibraryPageTest
{
protected:
    QBSavePresetPanelTest()
    {
        panel.setBounds (0, 0, 518, 168);
        window.addAndMakeVisible (panel);
        panel.onSaved = [this] { ++savedCount; };
        // These differ from the tags the tests give to stored presets, so reading a preset's tags
        // back tells whether the panel has written it.
        panel.tags = { 130, 5, 0 };
    }

    ~QBSavePresetPanelTest() override
    {
        // Runs before the members are destroyed, so a question still open is closed while the
        // panel that asked it exists.
        while (auto* popup = popups().getNewestPopup())
            popups().removePopupMessage (popup->getType(), 0);
    }

    QBPopupController& popups()     { return manager().getPopupController(); }

    /** The open question or error: its type and text, or "none". */
    juce::String newestPopup()
    {
        auto* popup = popups().getNewestPopup();
        return popup == nullptr ? juce::String ("none")
                                : juce::String ((int) popup->getType()) + " " + popup->getMessageLabel().getText();
    }

    // Needs an open popup, since the pointer is dereferenced unchecked. A failed ASSERT here
    // leaves this helper but not the calling test.
    void answer (int result)        { ASSERT_TRUE (popups().pressButton (*popups().getNewestPopup(), result)); }

    Tags tagsOf (const juce::String& reference)
    {
        // A preset that cannot be read gives 255 in all three slots, so a comparison with the
        // expected tags fails instead of reading through a null pointer.
        const auto root = library().readPresetRoot (reference, true);
        return root == nullptr ? Tags { 255, 255, 255 } : QBLibraryManager::readPresetTags (*root);
    }

    void type (const juce::String& name)        { panel.nameField.setText (name, true); }

    HeadlessWindow window { 600, 400 };
    // Declaration order matters: the list takes the selector, and the panel takes both.
    // Destruction runs backwards, so the panel goes first and its window last.
    QBTagSelectorPanel selector;
    QBPresetList list { manager(), &selector };
    QBSavePresetPanel panel { manager(), list, &selector };
    int savedCount = 0;

    // In the form newestPopup() returns: the popup's type number, a space, then the message text.
    const juce::String overwriteLead = "28 Are you sure you want to Overwrite this Preset ?\r\n\r\nLead";
};

TEST_F (QBSavePresetPanelTest, AnExistingUserPresetIsOverwrittenOnlyAfterYes)
{
    // A user preset is referred to by "U" and its name, so "Lead" is read back as "ULead".
    addUserPreset ("Lead", { 1, 0, 0 });
    addPack ("Keys", {});
    library().setSelectedPackIndex (0);
    type ("Lead");

    panel.save();
    EXPECT_EQ (newestPopup(), overwriteLead);
    answer (QBPopupController::resultNo);
    EXPECT_EQ (tagsOf ("ULead"), (Tags { 1, 0, 0 })) << "nothing saved";
    // After "No" the name field has the focus, ready for another name.
    EXPECT_TRUE (panel.nameField.hasKeyboardFocus (false));
    EXPECT_EQ (savedCount, 0);

    // The focus is moved off the name field, and the second attempt goes through the button's
    // callback instead of a direct call to save().
    panel.saveButton->grabKeyboardFocus();
    panel.saveButton->onClick();
    EXPECT_EQ (newestPopup(), overwriteLead);
    answer (QBPopupController::resultYes);

    // Saved with the panel's tags into the selected pack, and loaded.
    EXPECT_EQ (tagsOf ("ULead"), (Tags { 130, 5, 0 }));
    EXPECT_EQ (library().getPacks()[0]->presets.count ("ULead"), 1u);
    EXPECT_EQ (library().getLoadedPresetName(), "ULead");
    EXPECT_EQ (savedCount, 1);
    EXPECT_EQ (newestPopup(), "none");
}

TEST_F (QBSavePresetPanelTest, OnlyAnImportedPresetOfTheWholeNameAsksBeforeItIsOverwritten)
{
    addPack ("Synth", { "ISynth/Synth Lead", "ISynth/Bass" }, { 2, 0, 0 });

    // "Lead" ends "Synth Lead" but is another name: a new user preset, at once.
    type ("Lead");
    panel.save();
    EXPECT_EQ (newestPopup(), "none");
    EXPECT_EQ (library().getUserPresets().count ("ULead"), 1u);
    // The imported preset still has its own tags, so the save did not touch it.
    EXPECT_EQ (tagsOf ("ISynth/Synth Lead"), (Tags { 2, 0, 0 }));
    EXPECT_EQ (savedCount, 1);

    // The whole name asks, and "Yes" writes the pack's preset.
    type ("Bass");
    panel.save();
    EXPECT_EQ (newestPopup(), "28 Are you sure you want to Overwrite this Preset ?\r\n\r\nBass");
    answer (QBPopupController::resultYes);
    EXPECT_EQ (tagsOf ("ISynth/Bass"), (Tags { 130, 5, 0 }));
    // The overwrite went into the pack's preset and left no user preset of the same name beside
    // it.
    EXPECT_EQ (library().getUserPresets().count ("UBass"), 0u);
    EXPECT_EQ (library().getLoadedPresetName(), "ISynth/Bass");
    EXPECT_EQ (savedCount, 2);
}

TEST_F (QBSavePresetPanelTest, TheNameIsTrimmedAndABlankOneDoesNothing)
{
    // A null `saved` means that the typed name must lead to no save and no popup.
    struct Case { const char* typed; const char* saved; };
    const Case cases[] { { "  Pad  ", "UPad" }, { "", nullptr }, { "   ", nullptr } };

    for (const auto& c : cases)
    {
        // Reset for each case, so the expected count is 0 or 1 whatever the earlier cases did.
        savedCount = 0;
        type (c.typed);
        panel.save();
        EXPECT_EQ (newestPopup(), "none") << c.typed;
        EXPECT_EQ (savedCount, c.saved != nullptr ? 1 : 0) << c.typed;

        if (c.saved != nullptr)
            EXPECT_EQ (library().getLoadedPresetName(), c.saved);
    }

    // Just "Pad" from the first case; the blank names added nothing.
    EXPECT_EQ (library().getUserPresets().size(), 1u);
}

TEST_F (QBSavePresetPanelTest, ReturnInTheNameFieldSaves)
{
    type ("Keys");
    panel.nameField.grabKeyboardFocus();
    // A key press goes to the focused component, so without the focus the test would not be about
    // the field.
    ASSERT_TRUE (panel.nameField.hasKeyboardFocus (false));
    window.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    runPostedCalls();       // the field announces Return by a posted message
    EXPECT_EQ (library().getLoadedPresetName(), "UKeys");
    EXPECT_EQ (savedCount, 1);
}

TEST_F (QBSavePresetPanelTest, AFailedSaveIsReportedAndThePanelKeepsItsText)
{
    // A folder where the preset file should go: the write fails.
    ASSERT_TRUE (library().getUserPresetsFolder().getChildFile ("Pad.qvset").createDirectory().wasOk());
    type ("Pad");
    panel.save();
    // The newest popup is the error, not the overwrite question: a folder of that name does not
    // count as an existing preset.
    EXPECT_EQ (newestPopup(), "8 Failed to save preset with name:\r\n\r\nPad");
    EXPECT_EQ (panel.nameField.getText(), "Pad");
    EXPECT_EQ (savedCount, 0);
}

TEST_F (QBSavePresetPanelTest, SavingRecordsNoUndoStep)
{
    auto& actions = manager().getActionManager();
    // Compared before and after, so the test does not depend on whether the fixture already left
    // something to undo.
    const auto couldUndo = actions.canUndo();
    type ("Pad");
    panel.save();
    EXPECT_EQ (savedCount, 1);
    EXPECT_FALSE (actions.isActionPending());
    EXPECT_EQ (actions.canUndo(), couldUndo);
}

TEST_F (QBSavePresetPanelTest, TagButtonsShowTheSlotsAndTheSelectorSetsThem)
{
    panel.tags = { 130, 0, 200 };
    // The slots were assigned directly, so the buttons' texts are brought up to date by a separate
    // call. A tag picked through the selector needs no such call.
    panel.updateTagButtons();
    EXPECT_EQ (panel.tagButtons[0]->getButtonText(), "Drums & Perc");
    EXPECT_EQ (panel.tagButtons[1]->getButtonText(), "-");
    EXPECT_EQ (panel.tagButtons[2]->getButtonText(), "") << "a byte that names nothing";

    // The second slot's button opens the selector for one tag; the picked tag fills the slot.
    panel.tagButtons[1]->onClick();
    EXPECT_TRUE (selector.singleChoice);
    ASSERT_TRUE (selector.onTagChosen != nullptr);
    selector.onTagChosen (140);
    // Just the middle slot changes; 200 is kept although it has no name to show.
    EXPECT_EQ (panel.tags, (Tags { 130, 140, 200 }));
    EXPECT_EQ (panel.tagButtons[1]->getButtonText(), "Other");

    EXPECT_FALSE (panel.tagButtons[0]->getWantsKeyboardFocus());
    EXPECT_TRUE (panel.tagButtons[0]->getTriggeredOnMouseDown());
}

TEST_F (QBSavePresetPanelTest, TheDiceProposesAName)
{
    type ("Mine");
    panel.diceButton->onClick();
    // No exact name is expected, just one that differs from the typed text and contains a space.
    EXPECT_NE (panel.nameField.getText(), "Mine");
    EXPECT_TRUE (panel.nameField.getText().containsChar (' ')) << "two words";
}

TEST_F (QBSavePresetPanelTest, TheCardHoldsTheFieldTagsAndSaveInRows)
{
    // 518 x 168, the panel of a 1024 x 768 editor: fields int (86.5 %) = 448 wide from 35,
    // int (14.7 %) = 24 high; tags int (29.5 %) = 152 apart, 448 - 304 = 144 wide.
    EXPECT_EQ (panel.closeButton->getBounds(), juce::Rectangle<int> (467, 0, 51, 50));
    EXPECT_EQ (panel.nameField.getBounds(), juce::Rectangle<int> (35, 46, 448, 24));
    // The dice sits inside the right end of the field: 35 + 448 - 24 = 459.
    EXPECT_EQ (panel.diceButton->getBounds(), juce::Rectangle<int> (459, 46, 24, 24));
    EXPECT_EQ (panel.tagButtons[0]->getBounds(), juce::Rectangle<int> (35, 82, 144, 24));
    EXPECT_EQ (panel.tagButtons[1]->getBounds(), juce::Rectangle<int> (187, 82, 144, 24));
    // The third button ends where the field does: 339 + 144 = 483 = 35 + 448.
    EXPECT_EQ (panel.tagButtons[2]->getBounds(), juce::Rectangle<int> (339, 82, 144, 24));
    EXPECT_EQ (panel.saveButton->getBounds(), juce::Rectangle<int> (35, 117, 448, 24));

    // At scale 1 an image pixel is a panel pixel. Row 80 lies between the field, which ends at 70,
    // and the tags, which start at 82; x 20 is left of both. Row 47 is just inside the top of the
    // field.
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (2, 80), juce::Colour (0xff1c1c23)) << "outside the card";
    EXPECT_EQ (image.getPixelAt (20, 80), juce::Colour (0xff25252f)) << "the card";
    EXPECT_EQ (image.getPixelAt (100, 47), juce::Colour (0xff1c1c23)) << "the name field's well";
}
} // namespace
