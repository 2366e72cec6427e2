/*
 * Drives the pack box through its buttons and fields and checks what reaches the library. Starting
 * an edit creates a working copy, read through getCachedPack(); field changes go there and are
 * announced as "cached" events, SAVE moves them into the pack list, and CANCEL drops them. Text
 * changes are posted by JUCE, so tests that depend on their handlers call runPostedCalls() first.
 * The box is a quarter of the reference height when idle and takes all of it while editing.
 */
#include "LibraryPageTestSupport.h"
#include "../framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "editor/framework/QBFileChooser.h"
#include "editor/library/QBColourPicker.h"
#include "editor/library/QBPackBox.h"
#include "support/HeadlessWindow.h"

namespace
{
using namespace librarypage;

class QBPackBoxTest : public LibraryPageTest
{
protected:
    QBPackBoxTest()
    {
        library().addListener (&recorder);
        // Set before any edit starts, since the editing height and the idle height, 600 / 4 = 150,
        // derive from it.
        box.referenceHeight = 600;
        window.addAndMakeVisible (box);
        box.setBounds (0, 0, 400, 150);
    }

    ~QBPackBoxTest() override
    {
        // The recorder is a member and dies before the base class's library, so it has to be
        // unregistered here.
        library().removeListener (&recorder);
    }

    /** A pack "Dawn" with its own colours, selected. */
    void selectPack()
    {
        addPack ("Dawn", { "UOne" });
        auto& pack = *library().getPacks().back();
        pack.author = "Ann";
        pack.description = "Warm keys";
        pack.layerColours = { 0xff010101, 0xff020202, 0xff030303, 0xff040404 };
        pack.gradientTop = 0xff050505;
        pack.panelAlpha = 0.5f;
        library().setSelectedPackIndex (0);
        // The fields above were written straight into the pack, so the box is put into its idle
        // state again to show the selected pack.
        box.setEditing (false, false);
    }

    // Declared before the box, so the box is destroyed first, while its parent window still
    // exists.
    HeadlessWindow window { 800, 700 };
    SlotRecorder recorder;
    QBPackBox box { manager() };
};

TEST_F (QBPackBoxTest, EditShowsOnlyWhileAPackIsSelected)
{
    EXPECT_FALSE (box.editButton.isVisible());
    selectPack();
    EXPECT_TRUE (box.editButton.isVisible());

    box.setEditing (true, false);
    EXPECT_FALSE (box.editButton.isVisible()) << "hidden while editing";
    box.setEditing (false, false);
    EXPECT_TRUE (box.editButton.isVisible());
}

TEST_F (QBPackBoxTest, ANewPackNeedsANameTheDiceCanGive)
{
    // The second argument asks for a new pack: the name starts empty. With false, the selected
    // pack is loaded instead.
    box.setEditing (true, true);
    ASSERT_NE (library().getCachedPack(), nullptr);
    EXPECT_EQ (box.getHeight(), 600) << "editing takes the reference height";
    EXPECT_TRUE (box.nameEditor.isVisible());
    EXPECT_TRUE (box.nameEditor.isEmpty());
    EXPECT_FALSE (box.saveButton.isEnabled());

    // The placeholder shows over the empty name field.
    const auto name = box.nameEditor.getBounds();
    const auto image = WidgetTest::snapshot (box);
    // A small minimum is enough to prove that text was drawn, without depending on the exact glyph
    // shapes.
    EXPECT_GT (WidgetTest::countColour (image, name, juce::Colour (0xff9395aa)), 5);

    box.diceButton.onClick();
    // The editor posts its change message, so the SAVE button's state can lag behind the text
    // until the posted calls have run.
    runPostedCalls();
    EXPECT_TRUE (box.nameEditor.getText().containsChar (' ')) << box.nameEditor.getText();
    EXPECT_TRUE (box.saveButton.isEnabled());

    box.nameEditor.setText ({}, true);
    runPostedCalls();
    EXPECT_FALSE (box.saveButton.isEnabled());
}

TEST_F (QBPackBoxTest, TheFieldsKeepTheirLimitsAndNameCharacters)
{
    box.setEditing (true, true);

    // Typed text and what must remain of it: 30 characters for the author, 120 for the
    // description, and a name without the slash and colon but with its space and brackets.
    struct Case { juce::TextEditor* editor; juce::String typed; juce::String kept; };
    const Case cases[] {
        { &box.authorEditor, juce::String::repeatedString ("a", 35), juce::String::repeatedString ("a", 30) },
        { &box.descriptionEditor, juce::String::repeatedString ("d", 130), juce::String::repeatedString ("d", 120) },
        { &box.nameEditor, "My/Pack: (2)", "MyPack (2)" },
    };

    for (const auto& c : cases)
    {
        c.editor->setText ({}, false);
        // Inserted at the caret as typing would be, because setText() bypasses the editor's input
        // filter.
        c.editor->insertTextAtCaret (c.typed);
        EXPECT_EQ (c.editor->getText(), c.kept);
    }
}

TEST_F (QBPackBoxTest, EditsGoToTheWorkingCopyAndAreAnnouncedWithoutAnUndoStep)
{
    selectPack();
    // Read after the pack is selected, so that the comparison at the end covers the edits alone.
    const auto undoBefore = manager().getActionManager().getUndoDepth();
    box.setEditing (true, false);
    runPostedCalls();

    // This pointer is good while the edit lasts; after SAVE or CANCEL getCachedPack() returns
    // null.
    auto* cached = library().getCachedPack();
    ASSERT_NE (cached, nullptr);
    EXPECT_EQ (box.nameEditor.getText(), "Dawn");
    EXPECT_EQ (box.authorEditor.getText(), "Ann");
    EXPECT_EQ (box.layerColourRows[2]->getCurrentColour(), juce::Colour (0xff030303));
    EXPECT_EQ (box.panelTopRow->getCurrentColour(), juce::Colour (0xff050505));
    EXPECT_EQ (box.opacitySlider.getValue(), 50.0);

    // Empties the recorder, so events from opening the editor don't count towards the first edit.
    recorder.take();
    // Synchronous, so the working copy can be read on the next line. The slider is in percent: 40
    // becomes an alpha of 0.4.
    box.opacitySlider.setValue (40.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (cached->panelAlpha, 0.4f);
    EXPECT_EQ (recorder.take(), Events ({ "cached" }));

    box.buttonColourRow->resetButton.onClick();
    EXPECT_EQ (cached->buttonBackground, 0xff25252fu);
    box.layerColourRows[3]->setCurrentColour (juce::Colour (0xff00ff00), true);
    EXPECT_EQ (cached->layerColours[3], 0xff00ff00u);
    // One event for the reset and one for the layer colour: each edit is announced separately.
    EXPECT_EQ (recorder.take(), Events ({ "cached", "cached" }));

    // The pack itself and the engines are untouched until SAVE.
    EXPECT_FLOAT_EQ (library().getPacks()[0]->panelAlpha, 0.5f);
    EXPECT_EQ (library().getPackColour (3), juce::Colour (0xff00ff00)) << "the editor recolours from the working copy";
    EXPECT_EQ (manager().getActionManager().getUndoDepth(), undoBefore);
}

TEST_F (QBPackBoxTest, ThePickerMovesTheRowAndTheWorkingCopyAndCancelRestoresBoth)
{
    selectPack();
    box.setEditing (true, false);
    auto& row = *box.panelTopRow;
    // Has to be set before the picker opens, so that the call-out is placed inside the headless
    // window.
    row.callOutParent = &window;
    auto* cached = library().getCachedPack();

    row.pickerButton.onClick();
    auto* picker = row.getOpenPicker();
    ASSERT_NE (picker, nullptr);
    // The selector's own notification would arrive later, so it is suppressed and the change is
    // sent synchronously instead.
    picker->selector.setCurrentColour (juce::Colour (0xff336699), juce::dontSendNotification);
    picker->selector.sendSynchronousChangeMessage();
    EXPECT_EQ (cached->gradientTop, 0xff336699u);

    picker->cancelButton.onClick();
    EXPECT_EQ (cached->gradientTop, 0xff050505u);
    EXPECT_EQ (row.getCurrentColour(), juce::Colour (0xff050505));

    // The call-out closes through posted calls. Waiting for it keeps the picker from outliving the
    // row, and the limit of 20 keeps a stuck one from hanging the test.
    for (int i = 0; i < 20 && row.getOpenPicker() != nullptr; ++i)
        runPostedCalls();
}

TEST_F (QBPackBoxTest, SaveAppendsANewPackOrOverwritesTheSelectedOne)
{
    // A new pack, with no pack selected, is appended and selected.
    box.setEditing (true, true);
    box.nameEditor.setText ("Fresh", true);
    box.authorEditor.setText ("Me", true);
    box.descriptionEditor.setText ("Short", true);
    runPostedCalls();
    box.saveButton.onClick();

    ASSERT_EQ (library().getPacks().size(), 1u);
    EXPECT_EQ (library().getPacks()[0]->name, "Fresh");
    EXPECT_EQ (library().getPacks()[0]->author, "Me");
    EXPECT_EQ (library().getPacks()[0]->description, "Short");
    EXPECT_EQ (library().getSelectedPackIndex(), 0);
    EXPECT_EQ (library().getCachedPack(), nullptr);
    EXPECT_FALSE (box.isEditing());
    EXPECT_EQ (box.getHeight(), 150) << "a quarter of 600";

    // Editing the selected pack writes over it.
    addPack ("Other", {});
    box.editButton.onClick();
    box.nameEditor.setText ("Renamed", true);
    // No posted calls run between the typing and this click, so saving has to work with the name
    // as it stands in the editor.
    box.saveButton.onClick();
    ASSERT_EQ (library().getPacks().size(), 2u);
    EXPECT_EQ (library().getPacks()[0]->name, "Renamed");
    EXPECT_EQ (library().getPacks()[1]->name, "Other");
}

TEST_F (QBPackBoxTest, CancelDropsTheCopyAndHidesTheBoxWhenNoPackIsSelected)
{
    juce::Component parent;
    // Moves the box out of the fixture's window. This parent is destroyed before the box, and JUCE
    // then detaches its children.
    parent.addAndMakeVisible (box);

    box.setEditing (true, true);
    box.nameEditor.setText ("Unsaved", true);
    box.cancelButton.onClick();
    EXPECT_FALSE (box.isVisible());
    EXPECT_EQ (library().getCachedPack(), nullptr);
    EXPECT_TRUE (library().getPacks().empty());

    selectPack();
    // The cancel above hid the box, so it is shown again to prove that cancelling with a pack
    // selected leaves it visible.
    box.setVisible (true);
    box.editButton.onClick();
    box.nameEditor.setText ("Changed", true);
    box.cancelButton.onClick();
    EXPECT_TRUE (box.isVisible());
    EXPECT_EQ (library().getPacks()[0]->name, "Dawn");
    EXPECT_EQ (library().getCachedPack(), nullptr);
}

TEST_F (QBPackBoxTest, TheCoverChooserStartsWhereTheLastCoverCameFrom)
{
    box.setEditing (true, true);
    box.nameEditor.setText ("Art", false);

    // The launcher's lambda captures both variables by reference, so they are declared before it.
    // It keeps the callback, which lets the test give the chooser's answers itself, several times
    // over.
    std::vector<QBFileChooser::Request> requests;
    QBFileChooser::ResultCallback answer;
    const QBFileChooser::ScopedLauncher launcher ([&] (const QBFileChooser::Request& request, QBFileChooser::ResultCallback callback)
    {
        requests.push_back (request);
        answer = std::move (callback);
    });

    const librarytest::ScratchFolder scratch;
    const auto picture = scratch.folder.getChildFile ("pictures/cover.png");
    // Creates the missing parent folder too. The file is empty, so it serves as a path and not as
    // a picture to decode.
    ASSERT_TRUE (picture.create().wasOk());

    box.coverButton.onClick();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Load cover image for pack [Art]..");
    EXPECT_EQ (requests[0].filePatterns, "*.jpg;*.jpeg;*.gif;*.png");

    // A cancelled or folder answer changes nothing; a file moves the start folder.
    answer (juce::URL());
    answer (juce::URL (scratch.folder));
    EXPECT_NE (box.coverFolder, picture.getParentDirectory());

    // The order matters: the pool is blocked before the file is answered, and the jobs are removed
    // before the release, so that no cover job gets to run on the empty file.
    librarytest::PoolBlocker blocker (library(), manager().getThreadPool());
    answer (juce::URL (picture));
    EXPECT_EQ (box.coverFolder, picture.getParentDirectory());
    library().removeJobs ({});
    blocker.release();

    box.coverButton.onClick();
    EXPECT_EQ (requests.back().initialFileOrDirectory, picture.getParentDirectory());
}

TEST_F (QBPackBoxTest, TheFormShowsItsLabelsAndTheStripShowsThePack)
{
    selectPack();
    box.setEditing (true, false);

    // 400 wide, reference 600: the panel top row 27 high at 40 + 150 - 12 + ... laid out in order.
    EXPECT_LT (box.coverButton.getBottom(), box.panelTopRow->getY());
    // getBottom() is one past the last pixel, so with the + 1 the two may touch but not overlap.
    EXPECT_LT (box.panelBottomRow->getBottom(), box.opacitySlider.getY() + 1);
    EXPECT_LT (box.opacitySlider.getBottom(), box.buttonColourRow->getY());
    EXPECT_LT (box.layerColourRows[3]->getBottom(), box.saveButton.getY());
    EXPECT_EQ (box.saveButton.getBottom(), 588) << "ends at 98 % of the reference height";
    // 60 % of the 400 pixel width.
    EXPECT_EQ (box.cancelButton.getX(), 240);

    EXPECT_EQ (box.opacitySlider.getSliderStyle(), juce::Slider::LinearBarVertical);
    EXPECT_EQ (QBSliderBoxLAF::getPercentText (box.opacitySlider), "50%");

    box.setEditing (false, false);
    const auto image = WidgetTest::snapshot (box);
    // Read after leaving the edit mode, because the strip lays the name out differently from the
    // form.
    const auto name = box.nameEditor.getBounds();
    EXPECT_GT (WidgetTest::countColour (image, name, juce::Colours::white), 5) << "the pack's name in white";
}
} // namespace
