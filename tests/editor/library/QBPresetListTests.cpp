/*
 * Drives the preset list, its rows and their buttons over a library of preset files. The library
 * holds the folder, selected pack, search and filters; rebuildTree() turns them into rows, and the
 * rows write renames, favourites, tags and deletions back to the library. Clicks and layout go
 * through the message queue, so runPostedCalls() has to come between an action and its check.
 * Components exist just for rows in view and a rebuild replaces them, so tests fetch them again
 * with rowOf(). Row animations are stepped by hand, without waiting for timers.
 */
#include "LibraryPageTestSupport.h"

#include "core/QBActionManager.h"
#include "editor/framework/QBPopupController.h"
#include "editor/framework/QBTagSelectorPanel.h"
#include "editor/framework/WidgetTestSupport.h"
#include "editor/library/QBPresetList.h"
#include "editor/library/QBPresetListGroupButton.h"
#include "editor/library/QBPresetListItem.h"
#include "editor/library/QBPresetListRow.h"
#include "editor/library/QBSearchBox.h"
#include "support/HeadlessWindow.h"

namespace
{
using namespace librarypage;
using Row = QBPresetList::PresetItem::PresetComponent;
using Item = QBPresetList::PresetItem;
using Folder = QBLibraryManager::FolderId;

// The reference height differs from the list's height on purpose of measuring: 8 % of 500 is 40,
// while 8 % of 400 would be 32, so a row sized from the wrong one is noticed.
constexpr int listWidth = 500, listHeight = 400, referenceHeight = 500, scrollBar = 10;

class QBPresetListTest : public LibraryPageTest
{
protected:
    QBPresetListTest()
    {
        window.addAndMakeVisible (list);
        list.setBounds (0, 0, listWidth, listHeight);
        // Fixed at 10 because the layout test counts on it when it works out the usable width.
        list.getViewport()->setScrollBarThickness (scrollBar);
        list.setReferenceHeight (referenceHeight);
        selector.setSize (1024, 768);
    }

    /** Two user presets; pack One holds an imported preset and UAlpha, pack Two an imported one. */
    void addLibrary()
    {
        // UAlpha is both a user preset and a member of pack One, so it appears with and without a
        // selected pack. UBeta belongs to no pack.
        addUserPreset ("Alpha");
        addUserPreset ("Beta");
        addPack ("One", { "IOne/Kick", "UAlpha" });
        addPack ("Two", { "ITwo/Pad" });
    }

    void show (Folder folder, juce::int16 pack)
    {
        // The folder and the pack are set first because the rebuild reads them. `pack` is a
        // library index, with -1 for none, and false drops any earlier selection.
        library().setBrowserFolder (folder);
        library().setSelectedPackIndex (pack);
        list.rebuildTree (false);
    }

    juce::StringArray rows() const
    {
        // References in the order shown. A user preset reads "U" and its name; an imported one
        // reads "I", its pack, a slash and its name.
        juce::StringArray references;

        for (int i = 0; i < list.getNumRows(); ++i)
            references.add (list.getRow (i)->reference);

        return references;
    }

    /** The row component of row `index`, made once the tree has laid its rows out. */
    Row* rowOf (int index)
    {
        // The tree lays out its rows through the message queue, so this call comes before the
        // lookup. The result is null for a row that is missing or out of view, and it should not
        // be kept across a rebuild.
        runPostedCalls();
        auto* item = list.getRow (index);
        auto* holder = item != nullptr ? list.getItemComponent (item) : nullptr;
        return holder != nullptr ? dynamic_cast<Row*> (holder->getChildComponent (0)) : nullptr;
    }

    void finishOpening (Item& item)
    {
        // A row needs five steps between 8 and 48 percent, so ten are enough, and the limit keeps
        // a row that never settles from hanging the test. The posted calls afterwards bring the
        // layout up to date.
        for (int tick = 0; tick < 10 && item.isMoving(); ++tick)
            item.timerCallback();

        runPostedCalls();
    }

    QBPopupController::Popup* newestPopup()     { return manager().getPopupController().getNewestPopup(); }

    void answerNewestPopup (int result)
    {
        auto* popup = newestPopup();
        ASSERT_NE (popup, nullptr);
        EXPECT_EQ (popup->getType(), QBPopupType::confirmDeletePreset);
        manager().getPopupController().pressButton (*popup, result);
    }

    // Serves as the drag container above the list. At 700 by 500 it leaves free space beside and
    // below the list, which the drag test needs for its drops.
    struct DropWindow : HeadlessWindow, juce::DragAndDropContainer
    {
        DropWindow() : HeadlessWindow (700, 500) {}
    };

    // The order of these members matters: the list is destroyed first, before the selector it
    // points to and the window it sits in.
    DropWindow window;
    QBTagSelectorPanel selector;
    QBPresetList list { manager(), &selector };
};

//==============================================================================
TEST_F (QBPresetListTest, ListsTheFolderAndPackTheLibraryHasChosen)
{
    addLibrary();
    library().setFavorite ("UBeta", true);
    library().setFavorite ("ITwo/Pad", true);
    library().setFavorite ("IOne/Kick", true);

    struct Case { int folder; juce::int16 pack; juce::StringArray expected; };
    // A selected pack narrows each folder. In the case of folder 2 with pack 0, three presets are
    // favourites but just IOne/Kick belongs to that pack, so one row is left.
    const Case cases[] {
        { 0, -1, { "UAlpha", "UBeta", "IOne/Kick", "ITwo/Pad" } },    // user presets, then each pack's imported ones
        { 1, -1, { "UAlpha", "UBeta" } },
        { 2, -1, { "IOne/Kick", "ITwo/Pad", "UBeta" } },              // the favourites in their set's order
        { 0, 0, { "IOne/Kick", "UAlpha" } },                          // the pack's set
        { 1, 0, { "UAlpha" } },
        { 2, 0, { "IOne/Kick" } },
        { 3, -1, {} },                                                 // "Import Pack" and "Create Pack"
        { 4, 0, {} },
    };

    for (const auto& c : cases)
    {
        show ((Folder) c.folder, c.pack);
        EXPECT_EQ (rows(), c.expected) << "folder " << c.folder << ", pack " << c.pack;

        for (int i = 0; i < list.getNumRows(); ++i)
        {
            // The cases run on the same list, and the favourites case leaves an odd number of
            // rows. A shading flag carried over from it would make the next build start with a
            // plain row.
            EXPECT_EQ (list.getRow (i)->alternate, i % 2 == 0) << "the first row of each build is shaded";
            EXPECT_EQ (list.getRow (i)->favourite, c.folder == 2 || library().isFavorite (list.getRow (i)->reference));
        }
    }
}

TEST_F (QBPresetListTest, TheSearchTextAndTheFiltersNarrowTheList)
{
    // The three numbers are the preset's tags. Alpha has 5 and 130, Beta has 6 and the pack's
    // presets have 5, so filtering by 5 drops Beta, and adding 130 leaves Alpha alone.
    addUserPreset ("Alpha", { 5, 130, 0 });
    addUserPreset ("Beta", { 6, 0, 0 });
    addPack ("Two", { "ITwo/Pad", "ITwo/Lead" }, { 5, 0, 0 });
    show (Folder::soundsFolder, -1);

    QBSearchBox search (manager());
    const auto typeAndRead = [&] (const juce::String& text)
    {
        // The editor reports its new text through the message queue, so the rows are read after
        // the posted calls have run.
        search.editor->setText (text, true);
        runPostedCalls();
        return rows();
    };

    // The search ignores case and looks at the whole reference, not just the shown name. Neither
    // "ITwo/Pad" nor "ITwo/Lead" contains a "u".
    EXPECT_EQ (typeAndRead ("u"), (juce::StringArray { "UAlpha", "UBeta" })) << "every user reference begins with U";
    EXPECT_EQ (typeAndRead ("two"), (juce::StringArray { "ITwo/Lead", "ITwo/Pad" })) << "a pack's name finds its presets";
    EXPECT_EQ (typeAndRead (""), (juce::StringArray { "UAlpha", "UBeta", "ITwo/Lead", "ITwo/Pad" }));

    library().setPresetFilterTags ({ 0, 5, 0 });
    EXPECT_EQ (rows(), (juce::StringArray { "UAlpha", "ITwo/Lead", "ITwo/Pad" })) << "the filter rebuilds the list itself";

    // The category is applied on top of the tag filter set above, so a row must satisfy both. The
    // pack's presets still carry 5 but lack 130.
    library().setPresetFilterCategory (130);
    EXPECT_EQ (rows(), (juce::StringArray { "UAlpha" }));
}

TEST_F (QBPresetListTest, RowsAreShadedInTurnAndTheLoadedNameIsPink)
{
    addLibrary();
    library().setLoadedPreset ("UBeta");
    show (Folder::userFolder, -1);
    runPostedCalls();

    const auto image = list.createComponentSnapshot (list.getLocalBounds(), true, 1.0f);
    const auto h = 40;   // nearest (8 % of 500)

    EXPECT_EQ (image.getPixelAt (60, h / 2), juce::Colour (0xff25252f)) << "the first row is shaded";
    // 1.5 % of 500 is 7.5, so x = 3 lies left of the shaded part and shows the list's own
    // background.
    EXPECT_EQ (image.getPixelAt (3, h / 2), juce::Colour (0xff1c1c23)) << "from 1.5 % of the list's width";
    EXPECT_EQ (image.getPixelAt (60, h + h / 2), juce::Colour (0xff1c1c23)) << "the second is plain";
    // Two rows of 40 end at y = 80, and this samples y = 85.
    EXPECT_EQ (image.getPixelAt (60, 2 * h + 5), juce::Colour (0xff1c1c23)) << "below the rows, the list";

    // A range, not one exact colour, because glyph edges are blended with the row behind them.
    const auto isPink = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 120 && c.getBlue() > 80 && c.getBlue() < 140; };
    const auto pink = WidgetTest::boundsOf (image, isPink);
    ASSERT_FALSE (pink.isEmpty());
    // The loaded preset is the second row, which spans y from 40 to 80. Its name starts at x = 80,
    // twice the row height.
    EXPECT_GE (pink.getY(), h) << "only the loaded row's name";
    EXPECT_LT (pink.getBottom(), 2 * h);
    EXPECT_GE (pink.getX(), 2 * h) << "names start after the play button";
    EXPECT_FALSE (list.getRow (0)->loaded);
    EXPECT_TRUE (list.getRow (1)->loaded);
}

TEST_F (QBPresetListTest, ARowScrolledIntoViewShowsTheLoadedPresetAndItsNameStopsBeforeTheButtons)
{
    // Numbers are padded to two digits so that the alphabetical order is also the numerical one,
    // which makes row 25 the preset with number 25.
    for (int i = 0; i < 30; ++i)
        addUserPreset ("Preset " + juce::String (i).paddedLeft ('0', 2) + " with a name long enough to run under the buttons");

    show (Folder::userFolder, -1);
    runPostedCalls();
    // At 40 pixels a row, ten rows fit in the height of 400. The item for row 25 exists, but its
    // component does not yet.
    ASSERT_EQ (list.getItemComponent (list.getRow (25)), nullptr) << "out of view: no row component";

    library().setLoadedPreset (list.getRow (25)->reference);
    list.scrollToKeepItemVisible (list.getRow (25));
    auto* row = rowOf (25);
    ASSERT_NE (row, nullptr);
    EXPECT_TRUE (list.getRow (25)->loaded) << "the row reads the loaded preset when it is made";

    const auto image = row->createComponentSnapshot (row->getLocalBounds(), true, 1.0f);
    const auto pink = WidgetTest::boundsOf (image, [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 120 && c.getBlue() > 80; });
    ASSERT_FALSE (pink.isEmpty());
    // The edit button is the leftmost of the buttons on the right, so a name that ends before it
    // is clear of the others too.
    EXPECT_LT (pink.getRight(), row->editButton->getX()) << "the name ends before the row's buttons";
}

TEST_F (QBPresetListTest, NamesOfFortyFourCharactersAndMoreAreCut)
{
    const juce::String fortyThree ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ");
    ASSERT_EQ (fortyThree.length(), 43);

    EXPECT_EQ (Row::getShownName (fortyThree), fortyThree);
    // From 44 characters on, the first 44 are kept and two dots follow: 44 and 48 characters both
    // give a text of 46.
    EXPECT_EQ (Row::getShownName (fortyThree + "R"), fortyThree + "R..");
    EXPECT_EQ (Row::getShownName (fortyThree + "RSTUV"), fortyThree + "R..");
    EXPECT_EQ (Row::getShownName (""), "");
}

TEST_F (QBPresetListTest, RowsAreEightPercentHighAndOpenToFortyEightInFiveSteps)
{
    addLibrary();
    show (Folder::userFolder, -1);

    auto& first = *list.getRow (0);
    auto& second = *list.getRow (1);
    EXPECT_EQ (first.getItemHeight(), 40);
    EXPECT_EQ (first.getItemWidth(), listWidth);

    auto* row = rowOf (0);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 0, listWidth, 40));

    // triggerClick() posts the click, so nothing has happened until the posted calls run.
    row->expandButton->triggerClick();
    runPostedCalls();
    EXPECT_TRUE (first.isOpen());
    EXPECT_TRUE (first.isSelected()) << "the button selects its row";
    EXPECT_EQ (library().getPreloadedPreset().name, "UAlpha") << "the open row is the preloaded preset";
    EXPECT_TRUE (first.isMoving());

    std::vector<int> heights;

    // Each call moves the row by 8 percentage points: from 8 through 16, 24, 32 and 40 to 48. At
    // 48 the row reports that it no longer moves, which ends the loop.
    while (first.isMoving())
    {
        first.timerCallback();
        heights.push_back (first.getCurrentHeightPercent());
    }

    EXPECT_EQ (heights, (std::vector<int> { 16, 24, 32, 40, 48 }));
    runPostedCalls();
    // 48 % of the reference height of 500.
    EXPECT_EQ (first.getItemHeight(), 240);
    // Passing false gives the position within the tree's content, so scrolling does not affect it.
    EXPECT_EQ (second.getItemPosition (false).getY(), 240) << "the rows below move down";

    // Opening another closes this one; both slide.
    rowOf (1)->expandButton->triggerClick();
    runPostedCalls();
    EXPECT_FALSE (first.isOpen());
    // The list keeps a single row open. The button state is checked on a freshly fetched
    // component, since the closing was caused by another row.
    EXPECT_FALSE (rowOf (0)->expandButton->getToggleState()) << "the closed row's button follows";
    EXPECT_EQ (library().getPreloadedPreset().name, "UBeta");
    finishOpening (first);
    finishOpening (second);
    EXPECT_EQ (first.getCurrentHeightPercent(), 8);
    EXPECT_EQ (second.getCurrentHeightPercent(), 48);
    EXPECT_FALSE (first.isMoving()) << "timers run only while a row moves";
    EXPECT_FALSE (second.isMoving());
}

TEST_F (QBPresetListTest, TheRowLaysOutFromTheReferenceHeight)
{
    addLibrary();
    show (Folder::userFolder, -1);
    auto* row = rowOf (0);
    ASSERT_NE (row, nullptr);

    // h 40, t 8; 483 usable of 500 (scroll bar 10, margin 7): 80 on the left, the buttons from the right.
    EXPECT_EQ (row->previewButton->getBounds(), juce::Rectangle<int> (8, 0, 72, 40));
    // The buttons are placed from the usable right edge, 500 - 10 - 7 = 483. Three squares of 40
    // start at 443, 403 and 363, and the edit button, 8 wider, starts at 363 - 48 = 315.
    EXPECT_EQ (row->expandButton->getBounds(), juce::Rectangle<int> (443, 0, 40, 40));
    EXPECT_EQ (row->favouriteButton->getBounds(), juce::Rectangle<int> (403, 0, 40, 40));
    EXPECT_EQ (row->deleteButton->getBounds(), juce::Rectangle<int> (363, 0, 40, 40));
    EXPECT_EQ (row->editButton->getBounds(), juce::Rectangle<int> (315, 0, 48, 40));
    // The editor runs from 80 to 307, which leaves 8 before the edit button. Its 16 pixels are
    // centred in the row: (40 - 16) / 2 = 12.
    EXPECT_EQ (row->nameEditor->getBounds(), juce::Rectangle<int> (80, 12, 227, 16));

    // The open part: tags 135 x 25 centred in the second band, groups 37 high below them.
    EXPECT_EQ (row->tagButtons[0]->getBounds(), juce::Rectangle<int> (37, 47, 135, 25));
    EXPECT_EQ (row->tagButtons[1]->getBounds(), juce::Rectangle<int> (182, 47, 135, 25));
    EXPECT_EQ (row->tagButtons[2]->getBounds(), juce::Rectangle<int> (328, 47, 135, 25));

    // The fourth group ends at 82 + 4 x 37 = 230, inside the open row's height of 240.
    for (int layer = 0; layer < 4; ++layer)
        EXPECT_EQ (row->groupButtons[(size_t) layer]->getBounds(), juce::Rectangle<int> (37, 82 + 37 * layer, 426, 37));

    EXPECT_EQ (row->previewButton->getName(), "PREVIEW");
    EXPECT_EQ (row->groupButtons[0]->getName(), "Group");
}

TEST_F (QBPresetListTest, SteppingWrapsAtBothEndsAndStartsAtTheFirstRow)
{
    addUserPreset ("A");
    addUserPreset ("B");
    addUserPreset ("C");
    show (Folder::userFolder, -1);

    juce::StringArray loaded;
    // Records the name of the loaded preset after each step, so that the whole walk can be
    // compared at once.
    const auto step = [&] (int offset)
    {
        list.selectAdjacentPreset ((juce::int8) offset);
        loaded.add (library().getLoadedPresetName());
    };

    step (1);       // nothing listed is loaded: the first row
    step (1);
    step (1);
    step (1);
    step (-1);
    step (-1);
    EXPECT_EQ (loaded, (juce::StringArray { "UA", "UB", "UC", "UA", "UC", "UB" }));

    show ((Folder) 3, -1);
    // Folder 3 lists no presets, so there is nothing to step to, and UB stays loaded from the walk
    // above.
    step (1);
    EXPECT_EQ (loaded[loaded.size() - 1], "UB") << "an empty list does nothing";
    EXPECT_EQ (newestPopup(), nullptr);
}

TEST_F (QBPresetListTest, RenamingKeepsAnImportedPresetsPackAndIgnoresUnchangedOrBlankNames)
{
    addLibrary();

    struct Case { juce::String reference; juce::String typed; bool escape; juce::String expected; };
    // The cases share one library and run in order: after the first, UAlpha no longer exists and
    // its file is called UGamma.
    const Case cases[] {
        { "UAlpha", "Gamma", false, "UGamma" },
        { "IOne/Kick", "Snare", false, "IOne/Snare" },
        { "UBeta", "Beta", false, "UBeta" },            // unchanged
        { "UBeta", "   ", false, "UBeta" },             // blank
        { "UBeta", "Delta", true, "UBeta" },            // Escape
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reference + " <- " + c.typed);
        show (Folder::soundsFolder, -1);
        // Looked up by reference, because a rename can move rows: once UAlpha has become UGamma,
        // UBeta is the first row.
        const auto index = rows().indexOf (c.reference);
        auto* row = rowOf (index);
        ASSERT_NE (row, nullptr);

        row->editButton->triggerClick();
        runPostedCalls();
        ASSERT_TRUE (row->nameEditor->isVisible());
        EXPECT_EQ (row->nameEditor->getText(), QBLibraryManager::getPresetDisplayName (c.reference));
        EXPECT_EQ (row->nameEditor->getHighlightedText(), row->nameEditor->getText()) << "all of it selected";

        row->nameEditor->setText (c.typed, false);

        if (c.escape)
        {
            // Escape puts the old name back into the editor. The reference without its first
            // letter is that name here, since the Escape case is a user preset: "UBeta" gives
            // "Beta".
            row->nameEditor->onEscapeKey();
            EXPECT_EQ (row->nameEditor->getText(), c.reference.substring (1));
        }
        else
        {
            row->nameEditor->onReturnKey();
        }

        // The editor is hidden as soon as the key handler returns, whereas the list is read after
        // the posted calls below.
        EXPECT_FALSE (row->nameEditor->isVisible());
        runPostedCalls();

        EXPECT_TRUE (rows().contains (c.expected)) << rows().joinIntoString (", ");
        EXPECT_TRUE (library().getPresetFile (c.expected).existsAsFile());
        EXPECT_EQ (newestPopup(), nullptr) << "nothing was refused";
    }

    EXPECT_FALSE (library().getPresetFile ("UAlpha").exists());
    // Both renamed presets are still found in pack One, index 0. For UGamma this means the pack's
    // set followed the new name, since a user preset's reference does not mention its pack.
    EXPECT_EQ (library().findPackOfPreset ("IOne/Snare"), 0);
    EXPECT_EQ (library().findPackOfPreset ("UGamma"), 0);
}

TEST_F (QBPresetListTest, DeletingAsksWithTheReferenceAndRebuildsEvenWhenTheRowHasGone)
{
    addLibrary();
    show (Folder::userFolder, -1);

    rowOf (0)->deleteButton->triggerClick();
    runPostedCalls();
    ASSERT_NE (newestPopup(), nullptr);
    EXPECT_TRUE (newestPopup()->getMessageLabel().getText().endsWith ("Alpha"));

    answerNewestPopup (QBPopupController::resultNo);
    EXPECT_TRUE (library().getPresetFile ("UAlpha").existsAsFile());

    rowOf (0)->deleteButton->triggerClick();
    runPostedCalls();
    // With its row replaced, the open question has to be answered from the preset's reference, not
    // from the component that asked it.
    list.rebuildTree (false);   // the row that asked is gone
    answerNewestPopup (QBPopupController::resultYes);

    EXPECT_FALSE (library().getPresetFile ("UAlpha").exists());
    EXPECT_EQ (library().findPackOfPreset ("UAlpha"), -1) << "it leaves its pack too";
    EXPECT_EQ (rows(), (juce::StringArray { "UBeta" }));
}

TEST_F (QBPresetListTest, TheDeleteKeyAsksAboutTheFirstSelectedRowOnce)
{
    addUserPreset ("A");
    addUserPreset ("B");
    addUserPreset ("C");
    show (Folder::userFolder, -1);
    runPostedCalls();

    // Passing true clears the other selections first, and false below adds to them. C is selected
    // before B, yet the question must be about B, so "first" means the order of the rows and not
    // of selecting.
    list.getRow (2)->setSelected (true, true);
    list.getRow (1)->setSelected (true, false);
    // The key press goes to the window and reaches the list through the keyboard focus.
    list.grabKeyboardFocus();
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::deleteKey)));

    ASSERT_EQ (manager().getPopupController().getPopupQueue().size(), 1u) << "one question, not one per row";
    EXPECT_TRUE (newestPopup()->getMessageLabel().getText().endsWith ("B"));
    answerNewestPopup (QBPopupController::resultYes);
    EXPECT_EQ (rows(), (juce::StringArray { "UA", "UC" }));
}

TEST_F (QBPresetListTest, PressingSelectsAndShiftOrCtrlExtend)
{
    for (auto name : { "A", "B", "C", "D" })
        addUserPreset (name);

    show (Folder::userFolder, -1);
    using namespace WidgetTest;

    // The point 150, 20 lies on the name, right of the play button that ends at 80 and left of the
    // edit button at 315. The release carries the modifiers without the mouse button, as a real
    // release does.
    const auto press = [&] (int index, juce::ModifierKeys mods)
    {
        auto* row = rowOf (index);
        row->mouseDown (mouseEvent (*row, { 150.0f, 20.0f }, mods.withFlags (juce::ModifierKeys::leftButtonModifier), { 150.0f, 20.0f }));
        row->mouseUp (mouseEvent (*row, { 150.0f, 20.0f }, mods, { 150.0f, 20.0f }));
    };

    press (0, {});
    EXPECT_EQ (list.getSelectedReferences(), juce::StringArray ("UA"));
    press (2, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (list.getSelectedReferences(), (juce::StringArray { "UA", "UC" }));
    // Ctrl added one row; shift fills the range. With UA and UC selected, a press on UD also takes
    // in UB between them.
    press (3, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (list.getSelectedReferences(), (juce::StringArray { "UA", "UB", "UC", "UD" }));

    // A press on a selected row keeps the selection (for a drag); its release alone selects it.
    auto* row = rowOf (1);
    row->mouseDown (mouseEvent (*row, { 150.0f, 20.0f }, leftButton, { 150.0f, 20.0f }));
    EXPECT_EQ (list.getNumSelectedItems(), 4);
    row->mouseUp (mouseEvent (*row, { 150.0f, 20.0f }, {}, { 150.0f, 20.0f }));
    EXPECT_EQ (list.getSelectedReferences(), juce::StringArray ("UB"));

    // A press below the rows clears the selection.
    auto& content = *list.getViewport()->getViewedComponent();
    // Four rows of 40 end at y = 160, so y = 390 is on the empty part of the list.
    list.mouseDown (mouseEvent (content, { 100.0f, 390.0f }, leftButton, { 100.0f, 390.0f }));
    EXPECT_EQ (list.getNumSelectedItems(), 0);
}

TEST_F (QBPresetListTest, ARebuildKeepsTheFirstSelectedRowOpenAtOnceAndTheScrollPosition)
{
    for (int i = 0; i < 30; ++i)
        addUserPreset ("Preset " + juce::String (i).paddedLeft ('0', 2));

    show (Folder::userFolder, -1);
    // Two rows are selected so that the rebuild has to choose: the first, number 03, is kept and
    // number 05 is dropped.
    list.getRow (3)->setSelected (true, true);
    list.getRow (5)->setSelected (true, false);
    list.getRow (3)->setOpen (true);
    finishOpening (*list.getRow (3));
    list.getViewport()->setViewPosition (0, 200);
    // Another preset is preloaded on purpose. Without this, the later check for "UPreset 03" would
    // pass even if the rebuild preloaded nothing.
    library().preloadPreset ("UPreset 10");

    list.rebuildTree (true);
    runPostedCalls();

    EXPECT_EQ (list.getSelectedReferences(), juce::StringArray ("UPreset 03"));
    EXPECT_TRUE (list.getRow (3)->isOpen());
    // A restored row must not slide open again. Its full height is also needed for the old scroll
    // position to show the same rows.
    EXPECT_EQ (list.getRow (3)->getCurrentHeightPercent(), 48) << "at full height at once";
    EXPECT_FALSE (list.getRow (3)->isMoving());
    EXPECT_EQ (library().getPreloadedPreset().name, "UPreset 03") << "preloaded again";
    EXPECT_EQ (list.getViewport()->getViewPositionY(), 200);

    list.rebuildTree (false);
    EXPECT_EQ (list.getNumSelectedItems(), 0);
    EXPECT_FALSE (list.getRow (3)->isOpen());
}

TEST_F (QBPresetListTest, AFavouriteIsAppliedAfterTheClickAndRowsFollowTheLibrary)
{
    addLibrary();
    show (Folder::userFolder, -1);

    auto* row = rowOf (1);
    row->favouriteButton->triggerClick();
    // Two rounds are needed. The first delivers the click, which marks the row; the second applies
    // the change to the library and rebuilds the list. After that `row` may be gone, so the
    // component is fetched again.
    runPostedCalls();   // the click; it posts the change
    EXPECT_TRUE (list.getRow (1)->favourite);
    runPostedCalls();
    EXPECT_TRUE (library().isFavorite ("UBeta"));
    EXPECT_TRUE (rowOf (1)->favouriteButton->getToggleState()) << "rebuilt by the favourites' notification";

    // From the preset bar: the library's change reaches the rows at once.
    library().setFavorite ("UAlpha", true);
    EXPECT_TRUE (rowOf (0)->favouriteButton->getToggleState());

    // Loading, preloading and the folder reach the rows without a rebuild.
    auto* const first = list.getRow (0);
    library().setLoadedPreset ("UAlpha");
    library().preloadPreset ("UBeta");
    library().setBrowserFolder (Folder::favoritesFolder);
    runPostedCalls();
    EXPECT_EQ (list.getRow (0), first);
    EXPECT_TRUE (list.getRow (0)->loaded);
    library().setLoadedPreset ("UBeta");
    EXPECT_FALSE (list.getRow (0)->loaded);
    EXPECT_TRUE (list.getRow (1)->loaded);

    EXPECT_FALSE (manager().getActionManager().isActionPending()) << "nothing here edits the instrument";
    EXPECT_EQ (manager().getActionManager().getUndoDepth(), 0);
}

TEST_F (QBPresetListTest, ATagButtonOpensTheSelectorOnThatTagAndRetagsThePreset)
{
    // Three different kinds of value: 5 names a genre, 130 is category button 2 in the selector,
    // and 200 names no tag, so its button stays empty.
    addUserPreset ("Alpha", { 5, 130, 200 });
    show (Folder::userFolder, -1);
    list.getRow (0)->setOpen (true);
    auto* row = rowOf (0);

    EXPECT_EQ (row->tagButtons[0]->getButtonText(), "Bass Music");
    EXPECT_EQ (row->tagButtons[1]->getButtonText(), "Drums & Perc");
    EXPECT_EQ (row->tagButtons[2]->getButtonText(), "") << "a value that names no tag";

    row->tagButtons[1]->triggerClick();
    runPostedCalls();
    EXPECT_TRUE (selector.isVisible());
    EXPECT_TRUE (selector.singleChoice);
    EXPECT_TRUE (selector.getGenreButton (0).isVisible()) << "\"-\" and the categories are offered";
    EXPECT_TRUE (selector.getCategoryButton (2).getToggleState());
    EXPECT_FALSE (selector.getGenreButton (5).getToggleState()) << "only the clicked tag is selected";

    // Called directly, as if a tag had been picked. The selector was opened from the second
    // button, so just the middle tag changes, from 130 to 7, and the same row shows the new text
    // without a rebuild.
    selector.onTagChosen (7);
    EXPECT_EQ (QBLibraryManager::readPresetTags (*library().readPresetRoot ("UAlpha", true)), (Tags { 5, 7, 200 }));
    EXPECT_EQ (row->tagButtons[1]->getButtonText(), "Bluegrass");

    // A tag that names nothing selects no button.
    row->tagButtons[2]->triggerClick();
    runPostedCalls();
    for (int genre = 0; genre < QBChoiceLists::numGenres; ++genre)
        EXPECT_FALSE (selector.getGenreButton (genre).getToggleState());
}

TEST_F (QBPresetListTest, APresetDragCarriesTheSelectedReferencesAndLeavesThePackOutsideTheList)
{
    addLibrary();
    show (Folder::soundsFolder, 0);
    list.getRow (0)->setSelected (true, true);
    list.getRow (1)->setSelected (true, false);

    // Each entry is "p" followed by the reference, in an array even for one preset. This is the
    // form a pack thumbnail checks before it takes a drop.
    const auto description = list.createPresetDragDescription();
    ASSERT_TRUE (description.isArray());
    EXPECT_EQ (description.size(), 2);
    EXPECT_EQ (description[0].toString(), "pIOne/Kick");
    EXPECT_EQ (description[1].toString(), "pUAlpha");

    // A pack thumbnail (with a child of its own) beside the list takes drops itself.
    juce::Component thumbnail ("pT"), icon;
    // The name "pT" marks it as a pack thumbnail. The icon has no name, so a drop on the icon has
    // to be traced to its parent.
    window.addAndMakeVisible (thumbnail);
    thumbnail.setBounds (550, 20, 100, 100);
    thumbnail.addAndMakeVisible (icon);
    icon.setBounds (10, 10, 50, 50);

    const auto drop = [&] (juce::Point<int> point)
    {
        // Sets the state a running drag would have, and the call below must reset it. The point is
        // turned into screen coordinates because that is what finishPresetDrag() takes.
        list.dragging = true;
        rowOf (0)->finishPresetDrag (window.localPointToGlobal (point));
        EXPECT_FALSE (list.dragging);
        runPostedCalls();
    };

    drop ({ 100, 100 });        // inside the list
    // The icon covers x 560 to 610 and y 30 to 80 of the window, so this point hits the child and
    // not the thumbnail's own surface.
    drop ({ 570, 40 });         // on the thumbnail
    EXPECT_EQ (rows(), (juce::StringArray { "IOne/Kick", "UAlpha" }));
    EXPECT_EQ (newestPopup(), nullptr);

    list.getRow (0)->setSelected (true, true);
    list.getRow (1)->setSelected (true, false);
    // Right of the list, which ends at x = 500, and below the thumbnail, which ends at y = 120.
    // The user preset just leaves the pack's set, while taking out the imported one means deleting
    // its file, which needs a confirmation.
    drop ({ 600, 400 });        // beside the list
    EXPECT_EQ (rows(), (juce::StringArray { "IOne/Kick" })) << "the user preset left the pack";
    EXPECT_TRUE (library().getPresetFile ("UAlpha").existsAsFile()) << "its file stays";
    EXPECT_TRUE (library().getUserPresets().count ("UAlpha") > 0);
    ASSERT_NE (newestPopup(), nullptr) << "the imported one is asked about";
    EXPECT_TRUE (newestPopup()->getMessageLabel().getText().endsWith ("Kick"));

    answerNewestPopup (QBPopupController::resultYes);
    EXPECT_FALSE (library().getPresetFile ("IOne/Kick").exists());
    EXPECT_TRUE (rows().isEmpty());

    // Without a selected pack nothing changes.
    show (Folder::soundsFolder, -1);
    // IOne/Kick was deleted above, so the first row is now UAlpha, a user preset that a drop
    // outside would take from a selected pack.
    list.getRow (0)->setSelected (true, true);
    drop ({ 600, 400 });
    EXPECT_EQ (rows(), (juce::StringArray { "UAlpha", "UBeta", "ITwo/Pad" }));
}

TEST_F (QBPresetListTest, AGroupButtonShowsAndDragsItsLayersGroup)
{
    struct Case { juce::String stored; bool edited; juce::String label; };
    // The limit counts the stored text, including its leading "G". 29 stored characters show all
    // 28 of the name; 30 stored characters show the first 27 and two dots.
    const Case cases[] {
        { "", false, "-" },
        { "GWarm Keys", false, "Warm Keys" },
        { "GWarm Keys", true, "Warm Keys (edit)" },
        { "G" + juce::String::repeatedString ("x", 28), false, juce::String::repeatedString ("x", 28) },     // 29 stored
        { "G" + juce::String::repeatedString ("y", 29), false, juce::String::repeatedString ("y", 27) + ".." },  // 30 stored
    };

    for (const auto& c : cases)
        EXPECT_EQ (Row::GroupButton::getLabel (c.stored, c.edited), c.label) << c.stored;

    addLibrary();
    show (Folder::soundsFolder, -1);
    // Opening the row preloads its preset at once, and the group buttons read from that preloaded
    // copy, so the test can fill in a group there.
    list.getRow (2)->setOpen (true);    // IOne/Kick, of pack One
    auto& preloaded = library().getPreloadedPresetForChange();
    ASSERT_EQ (preloaded.name, "IOne/Kick");
    // Only layer 1 gets a name, an edited mark and sounds. Layer 0 is left as it is, so the two
    // buttons can be compared.
    preloaded.groupNames[1] = "GStrings";
    preloaded.layerGroupEdited[1] = 1;
    preloaded.layerSounds[1] = std::make_unique<juce::XmlElement> ("Sounds");
    preloaded.layerSounds[1]->createNewChildElement ("Sound")->setAttribute ("name", "a");

    auto* row = rowOf (2);
    auto& button = *row->groupButtons[1];
    EXPECT_TRUE (button.hasGroup());
    EXPECT_FALSE (row->groupButtons[0]->hasGroup());
    EXPECT_EQ (button.getLabel(), "Strings (edit)");

    // The three entries are the stored name with its "G", the edited flag and the layer's sounds
    // as XML text. The leading "G" sets it apart from a preset drag, which pack thumbnails look
    // for.
    const auto description = button.createDragDescription();
    ASSERT_EQ (description.size(), 3);
    EXPECT_EQ (description[0].toString(), "GStrings");
    EXPECT_TRUE ((bool) description[1]);
    EXPECT_TRUE (description[2].toString().contains ("\r\n"));
    EXPECT_NE (juce::parseXML (description[2].toString()), nullptr);

    // Held on its play square the icon takes the pack's layer colour.
    library().getPacks()[0]->layerColours[1] = 0xff00ff00;
    using namespace WidgetTest;
    // The play area is a square as wide as the button is high. Half the height in both directions
    // is its centre: 18.5 for a height of 37.
    const auto height = (float) button.getHeight();
    button.mouseDown (mouseEvent (button, { height * 0.5f, height * 0.5f }, leftButton, { height * 0.5f, height * 0.5f }));
    EXPECT_TRUE (button.pressed);
    // The colour was put into the pack after the button was made, so the button has to look it up
    // when it paints. Blended icon edges do not match exactly, hence a minimum count.
    const auto held = snapshot (button);
    EXPECT_GT (countColour (held, held.getBounds(), juce::Colour (0xff00ff00)), 10);

    button.mouseUp (mouseEvent (button, { height * 0.5f, height * 0.5f }, {}, { height * 0.5f, height * 0.5f }));
    EXPECT_FALSE (button.pressed);
    EXPECT_EQ (countColour (snapshot (button), held.getBounds(), juce::Colour (0xff00ff00)), 0);

    // Pressing its name does not play.
    button.mouseDown (mouseEvent (button, { height * 3.0f, height * 0.5f }, leftButton, { height * 3.0f, height * 0.5f }));
    // Three heights in, x = 111 for a height of 37, is well past the play square.
    EXPECT_FALSE (button.pressed);
    button.mouseUp (mouseEvent (button, { height * 3.0f, height * 0.5f }, {}, { height * 3.0f, height * 0.5f }));
}
} // namespace
