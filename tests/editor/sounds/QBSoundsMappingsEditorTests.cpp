/*
 * Checks the mappings editor inside a real page: the geometry of its grid, its menus, zoom, lasso,
 * root note box and buttons, and how its boxes follow the sounds. Input arrives as simulated mouse
 * events, button clicks or direct calls, and results are read from the layer's sounds and engine,
 * which the grid, range bar and keyboard mirror. Edits are counted from a history index taken just
 * before them. Button clicks are posted, so the message loop has to run before their effect can be
 * checked.
 */
#include "../framework/WidgetTestSupport.h"
#include "MappingsTestSupport.h"

#include "editor/sounds/QBKeyboard.h"

namespace
{
using namespace WidgetTest;

using MappingsEditorTest = MappingsTest;

// Reduces a menu to the ids and texts of its top level, in order, so that it can be compared as a
// plain list.
std::vector<std::pair<int, juce::String>> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<std::pair<int, juce::String>> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.emplace_back (it.getItem().itemID, it.getItem().text);

    return items;
}

TEST_F (MappingsEditorTest, TheEditorSitsUnderTheSoundEditorAndLaysOutItsGridOverTheKeyboard)
{
    // The working area of a 1024 x 768 page, under the group bar and the sound editor.
    EXPECT_EQ (mappings().getBounds(), juce::Rectangle<int> (5, 5 + 94 + 1 + 383, 1014, 758 - 94 - 1 - 383));

    // Default range 39..86: 47 columns over the grid, and the range end's just right of it.
    const auto& columns = mappings().keyColumns;
    // Both ends count: 86 - 39 + 1 = 48 columns, while the grid's width is shared by the 47 before
    // the range end.
    ASSERT_EQ (columns.size(), 48u);
    EXPECT_EQ (columns.front().key, 39);
    EXPECT_EQ (columns.back().key, 86);
    EXPECT_NEAR (columns.back().x, mappings().gridArea.getRight(), 1.0f);
    EXPECT_NEAR (columns[1].x - columns[0].x, mappings().gridArea.getWidth() / 47.0f, 0.01f);
    // The keyboard gives its rectangles in its own coordinates, so its x is added before
    // comparing. Equality is exact because keys and columns must line up.
    EXPECT_EQ (mappings().keyboard->getRectangleForKey (40).getX() + (float) mappings().keyboard->getX(), columns[1].x);

    // findKeyAt: the column under a point, -1 beside or above the columns.
    const auto middle = columns[10].getBounds().getCentre();
    // The columns start at key 39, so index 10 is key 49.
    EXPECT_EQ (mappings().findKeyAt (middle.x, middle.y), 49);
    EXPECT_EQ (mappings().findKeyAt (columns.front().x - 1.0f, middle.y), -1);
    EXPECT_EQ (mappings().findKeyAt (middle.x, (float) mappings().mappingArea.getY() - 1.0f), -1);

    // velocityAt: 0 on the bottom row, 127 on the top one, clamped outside.
    const auto& area = mappings().mappingArea;
    // getBottom() is one past the area, so the bottom row is one less.
    EXPECT_EQ (mappings().velocityAt (area.getBottom() - 1), 0);
    EXPECT_EQ (mappings().velocityAt (area.getY()), 127);
    EXPECT_EQ (mappings().velocityAt (area.getY() - 50), 127);
    EXPECT_EQ (mappings().velocityAt (area.getBottom() + 50), 0);
}

TEST_F (MappingsEditorTest, AnEmptyGridShowsShadedColumnsAndTheDropTextUntilASoundArrives)
{
    const auto empty = snapshot (mappings());
    const auto white = column (60).getBounds().getCentre().toInt();
    const auto black = column (61).getBounds().getCentre().toInt();
    // Sampled 40 pixels below the column centres, since the drop text runs across the middle of
    // the grid.
    EXPECT_EQ (empty.getPixelAt (white.x, white.y + 40), juce::Colour (QBSoundsMappingsEditor::whiteColumnColour));
    EXPECT_EQ (empty.getPixelAt (black.x, black.y + 40), juce::Colour (QBSoundsMappingsEditor::blackColumnColour));

    // The strip where the drop text is expected: the middle half of the width and a tenth of the
    // height. For an editor of 1014 x 280 that is 507 x 28 pixels from y = 114.
    const auto textArea = juce::Rectangle<int> (mappings().getWidth() / 4, mappings().getHeight() * 41 / 100,
                                                mappings().getWidth() / 2, mappings().getHeight() / 10);
    auto brightPixels = [&textArea] (const juce::Image& image)
    {
        return boundsOf (image.getClippedImage (textArea), [] (juce::Colour c) { return c.getBrightness() > 0.8f; });
    };

    EXPECT_GT (brightPixels (empty).getWidth(), textArea.getWidth() / 3);

    // Keys 40 to 42 sit near the left end, well outside the strip, so the box and its name cannot
    // be counted as drop text.
    addSound (40, 42);
    EXPECT_TRUE (brightPixels (snapshot (mappings())).isEmpty());
}

TEST_F (MappingsEditorTest, TheRightButtonOpensTheImportMenuOnTheGridAndTheEditMenuOnABox)
{
    auto* sound = addSound (60, 62, 0, 127);
    const auto onGrid = at (45, 60);

    click (onGrid, rightButton);
    ASSERT_EQ (menus.size(), 1u);
    EXPECT_EQ (itemsOf (*menus[0].menu), (std::vector<std::pair<int, juce::String>> { { 1, "IMPORT SAMPLES..." } }));
    // The key under the press is kept while the menu is open.
    EXPECT_EQ (mappings().targetKey, 45);
    EXPECT_TRUE (mappings().popupShowing);
    // 0 is the answer of a menu dismissed without a choice; it too must clear the showing flag.
    menus[0].answer (0);
    EXPECT_FALSE (mappings().popupShowing);

    // A right press on a box selects it; holding opens the menu, the release no second one.
    sounds().unSelectAllSounds();
    // A press with no release yet, so that the hold timer is left running.
    mouse (at (60, 60), rightButton);
    EXPECT_TRUE (sound->selected.load());
    ASSERT_TRUE (mappings().touchAndHold.isTimerRunning());
    // The timer is fired by hand instead of waiting for it. The release that follows must leave
    // the menu count at 2.
    mappings().touchAndHold.timerCallback();
    mouse (at (60, 60));
    ASSERT_EQ (menus.size(), 2u);
    EXPECT_EQ (itemsOf (*menus[1].menu), (std::vector<std::pair<int, juce::String>> { { 2, "DUPLICATE" }, { 3, "REMOVE" } }));

    // DUPLICATE and REMOVE are one undo step each.
    const auto start = history().getWriteIndex();
    menus[1].answer (QBSoundsMappingsEditor::duplicateItem);
    EXPECT_EQ (sounds().getNumSounds(), 2);
    EXPECT_EQ (stepsSince (start), 1);

    // Opens the menu for the duplicate directly, with an event on its box.
    mappings().showSoundPopup (mouseEvent (*boxOf (sounds().getSound (1)), rightButton));
    menus.back().answer (QBSoundsMappingsEditor::removeItem);
    // Removal waits for the confirmation, unlike duplicating.
    answerPopup (QBPopupController::resultYes);
    EXPECT_EQ (sounds().getNumSounds(), 1);
    // Counted from before the duplicate: one step for that and one for the removal.
    EXPECT_EQ (stepsSince (start), 2);
    history().undo();
    EXPECT_EQ (sounds().getNumSounds(), 2);
}

TEST_F (MappingsEditorTest, ZoomButtonsNarrowAndWidenTheRangeAndTheBarRefusesItsEnds)
{
    auto range = [this] { return std::pair<int, int> (engine().getKeyboardRangeMin(), engine().getKeyboardRangeMax()); };

    mappings().zoomInButton->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // One zoom moves each end inwards by a key: 39..86 becomes 40..85.
    EXPECT_EQ (range(), (std::pair<int, int> (40, 85)));

    for (int i = 0; i < 30; ++i)
        mappings().zoomIn();

    // Thirty more steps would make the ends cross. They stop after ten, at 50..75, and further
    // calls change nothing.
    EXPECT_EQ (range(), (std::pair<int, int> (50, 75)));
    EXPECT_EQ (mappings().keyColumns.size(), 26u) << "the grid follows the engine";

    engine().setKeyboardRangeMin (0);
    engine().setKeyboardRangeMax (127);
    mappings().zoomOut();
    EXPECT_EQ (range(), (std::pair<int, int> (0, 127)));

    auto& bar = *mappings().rangeBar;
    EXPECT_FLOAT_EQ (bar.minimumRange, 0.15748031f);
    EXPECT_FLOAT_EQ (bar.resetStart, 39.0f / 126.0f);
    EXPECT_FLOAT_EQ (bar.resetEnd, 86.0f / 126.0f);

    // The bar's own ranges: touching an end is refused, inside they set the engine.
    bar.setRange (0.0f, 0.5f, true);
    // The range is refused as a whole: the upper end of 0.5 is not applied either.
    EXPECT_EQ (range(), (std::pair<int, int> (0, 127)));
    bar.setRange (0.25f, 0.75f, true);
    // Positions are fractions of 127 cut to whole keys: 0.25 gives 31.75, so 31, and 0.75 gives
    // 95.25, so 95. In the same way 0.8 below gives 101.6, so 101.
    EXPECT_EQ (range(), (std::pair<int, int> (31, 95)));
    bar.setMax (0.8f, true);
    EXPECT_EQ (range(), (std::pair<int, int> (31, 101)));

    // Another layer's range moves neither the bar nor the keyboard.
    const auto start = bar.getStart(), end = bar.getEnd();
    engine (2).setKeyboardRangeMin (10);
    engine (2).setKeyboardRangeMax (20);
    EXPECT_EQ (bar.getStart(), start);
    EXPECT_EQ (bar.getEnd(), end);
    EXPECT_EQ (mappings().keyboard->getRangeStart(), 31);
    EXPECT_EQ (mappings().keyboard->getRangeEnd(), 101);
}

TEST_F (MappingsEditorTest, TheLassoOnlyAddsAndItsReleaseMakesOneSelectedSoundCurrent)
{
    auto* a = addSound (44, 46, 0, 40);
    auto* b = addSound (48, 50, 0, 40);
    auto* c = addSound (52, 54, 0, 40);

    // Over all three, shrunk back over the first before the release.
    const auto start = at (42, 60);
    mouse (start, leftButton);
    EXPECT_EQ (sounds().getNumSelectedSounds(), 0) << "a press on the grid deselects";
    // The first move spans all three boxes and the second shrinks the lasso to the first. The
    // other two stay selected, because the lasso does not take back what it has touched.
    mouse (at (56, 2), leftButton);
    mouse (at (45, 2), leftButton);
    mouse (at (45, 2));

    for (auto* s : { a, b, c })
        EXPECT_TRUE (s->selected.load());

    // With several sounds selected there is no current one.
    EXPECT_EQ (sounds().getSelectedSound(), nullptr);
    EXPECT_EQ (mappings().lasso.getParentComponent(), nullptr) << "the lasso leaves with the release";

    // b's box ends with column 49 and c's starts at 52, so 51 lies in the gap. The press clears
    // the old selection and the lasso then meets c alone, which becomes current.
    drag (at (51, 60), at (53, 2));
    EXPECT_EQ (sounds().getNumSelectedSounds(), 1);
    EXPECT_EQ (sounds().getSelectedSound(), c);
}

TEST_F (MappingsEditorTest, RootNoteSetsTheSelectedSoundsOrTheWholeGroupOneStepPerGesture)
{
    auto& slider = mappings().rootNoteBox->slider;
    auto start = history().getWriteIndex();

    // Without sounds nothing happens, not even an undo step.
    slider.setValue (70, juce::sendNotificationSync);
    EXPECT_EQ (stepsSince (start), 0);

    auto* a = addSound (40, 42);
    auto* b = addSound (44, 46);
    auto* c = addSound (48, 50);
    auto* d = addSound (52, 54);
    EXPECT_EQ (slider.getValue(), 52.0) << "the current sound's root shows";

    // false starts a new selection and true adds to it, leaving d out.
    sounds().setSelectSound (a, false);
    sounds().setSelectSound (b, true);
    sounds().setSelectSound (c, true);
    // Taken again so that adding and selecting the sounds does not count.
    start = history().getWriteIndex();
    slider.setValue (64, juce::sendNotificationSync);

    for (auto* s : { a, b, c })
        EXPECT_EQ (s->getRootNote(), 64);

    EXPECT_EQ (d->getRootNote(), 52);
    EXPECT_EQ (stepsSince (start), 1) << "a typed value is one step";

    // An arrow's step is one step of its own; a drag is one from its start to its end.
    mappings().rootNoteBox->rightArrow.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (a->getRootNote(), 65);
    EXPECT_EQ (stepsSince (start), 2);

    // The drag callbacks are called by hand as the slider would. The two values between them
    // belong to one gesture and so make a single step.
    slider.onDragStart();
    slider.setValue (66, juce::sendNotificationSync);
    slider.setValue (67, juce::sendNotificationSync);
    slider.onDragEnd();
    EXPECT_EQ (stepsSince (start), 3);

    sounds().setApplyToGroup (true);
    // With the group switch on, d changes too although it is not selected.
    slider.setValue (30, juce::sendNotificationSync);

    for (auto* s : { a, b, c, d })
        EXPECT_EQ (s->getRootNote(), 30);

    sounds().setApplyToGroup (false);
}

TEST_F (MappingsEditorTest, RowButtonsEditWithOneStepEachWhileSelectFromMidiAndPreviewRecordNone)
{
    auto* a = addSound (40, 42);
    addSound (50, 52);
    auto start = history().getWriteIndex();

    mappings().mapAcrossButton->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Mapping across leaves one of the two sounds, spread over 0..127. Dropping the other belongs
    // to the same undo step.
    ASSERT_EQ (sounds().getNumSounds(), 1);
    EXPECT_EQ (sounds().getSound (0)->getKeyRangeLow(), 0);
    EXPECT_EQ (sounds().getSound (0)->getKeyRangeHigh(), 127);
    EXPECT_EQ (stepsSince (start), 1);

    mappings().removeSoundButton->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    answerPopup (QBPopupController::resultYes);
    EXPECT_EQ (sounds().getNumSounds(), 0);
    EXPECT_EQ (stepsSince (start), 2);
    EXPECT_TRUE (mappings().mappedBoxes.empty());
    history().undo();
    EXPECT_EQ (sounds().getNumSounds(), 1);
    juce::ignoreUnused (a);

    // The undo moved the write index back, so the old start can no longer be used for counting.
    start = history().getWriteIndex();
    mappings().selectFromMidiButton->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // The button is a toggle: the first click arms the choice by MIDI note and the second disarms
    // it.
    EXPECT_TRUE (sounds().selectNoteFromMidiActive.load());
    mappings().selectFromMidiButton->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (sounds().selectNoteFromMidiActive.load());

    // Preview plays the selected sound, so the one brought back by the undo is selected
    // explicitly.
    sounds().setSelectSound (sounds().getSound (0), false);
    mappings().previewButton->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (engine().isPreviewActive());
    // Covers both toggles, the selection and the preview together.
    EXPECT_EQ (stepsSince (start), 0);

    // The engine stops it elsewhere: the button follows without sending anything.
    engine().setPreviewSelectedSound (false);
    EXPECT_FALSE (mappings().previewButton->getToggleState());
    EXPECT_FALSE (engine().isPreviewActive());
}

TEST_F (MappingsEditorTest, BoxesFollowTheListChangedElsewhereAndTheirLayerOnly)
{
    auto* a = addSound (50, 53, 20, 80);
    ASSERT_EQ (mappings().mappedBoxes.size(), 1u);

    // Placed over its columns and velocities: heights are steps of the grid's height / 127.
    const auto* box = boxOf (a);
    const auto unit = (float) mappings().mappingArea.getHeight() / 127.0f;
    EXPECT_EQ (box->getX(), juce::roundToInt (column (50).x));
    // The high key 53 is not covered, so the box ends with column 52.
    EXPECT_EQ (box->getRight(), juce::roundToInt (column (52).x + column (52).width));
    // Velocities 20 to 80 are 60 steps high, and the bottom edge stands 20 steps above the grid's
    // bottom.
    EXPECT_NEAR ((float) box->getHeight(), 60.0f * unit, 1.0f);
    EXPECT_NEAR ((float) box->getBottom(), (float) mappings().mappingArea.getBottom() - 20.0f * unit, 1.0f);

    // Changed elsewhere, then undone: the boxes follow.
    history().beginAction();
    sounds().setMappedNoteRangeForSelectedSound (60, 70);
    history().commitAction();
    EXPECT_EQ (boxOf (a)->getX(), juce::roundToInt (column (60).x));
    history().undo();
    ASSERT_EQ (mappings().mappedBoxes.size(), 1u);
    // The box is reached by index, not through a, so the check holds even if the undo put another
    // sound object in its place.
    EXPECT_EQ (mappings().mappedBoxes[0]->getX(), juce::roundToInt (column (50).x));

    // Another layer's sounds are not shown; its removal lays this layer out again all the same.
    engine (1).getSounds().addSound (new QBSamplerSound (1, 60, 60));
    engine (1).getSounds().removeSound (0);
    EXPECT_EQ (mappings().mappedBoxes.size(), 1u);

    // A note playing the sound lights its box.
    mappings().mappedBoxes[0]->sound->litUp.store (true);
    mappings().soundLitUp();
    EXPECT_EQ (mappings().mappedBoxes[0]->litLevel, 0.5f);
}
} // namespace
