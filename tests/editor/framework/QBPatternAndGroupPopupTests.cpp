// The arpeggiator pattern popup and the group popup, over a 1024 x 768 editor of a real instance.

#include "WidgetTestSupport.h"

#include "core/QBDataFolders.h"
#include "core/QBManager.h"
#include "core/QBProgramKind.h"
#include "editor/framework/QBArpPatternPopupMenu.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBGroupPopupMenu.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

/** The editor's part in the group popup: it opens and closes it as the group manager says. */
struct GroupPopupOpener : QBGroupManager::Listener
{
    explicit GroupPopupOpener (QBGroupPopupMenu& p) : popup (p) {}

    // A call without an anchor changes the visibility alone and leaves the old layer, rows and box
    // in place. With an anchor, the selection is cleared before `prepareToShow()` because that
    // call sets it again from the layer's group, and `resized()` comes last because the box is
    // placed from the new anchor.
    void showGroupPopupChanged (bool show, juce::Component* anchor, signed char layer) override
    {
        popup.setVisible (show);

        if (anchor != nullptr)
        {
            popup.layer = layer;
            popup.anchor = anchor;
            popup.selectedIndex = -1;
            popup.list->prepareToShow();
            popup.resized();
        }
    }

    // Not owned: the fixture removes this listener before it destroys the popup.
    QBGroupPopupMenu& popup;
};

// Common ground for both popups. It deletes the user's pattern and group folders before and after
// each test, so the rows depend on nothing but what that test writes.
class PopupMenuTest : public ::testing::Test
{
protected:
    PopupMenuTest()
    {
        // Made in the body, after the program kind override, JUCE and the images are in place. It
        // must also come before the folder calls, as `groupsFolder()` asks the processor's group
        // manager for its path.
        processor = createProcessor();
        patternsFolder().deleteRecursively();
        groupsFolder().deleteRecursively();
        // The managers keep their own lists, so deleting the files is not enough: both must read
        // the emptied folders again.
        arps().refreshPatternList();
        groups().refreshGroupList();
    }

    ~PopupMenuTest() override
    {
        // The folders go while the processor still lives, since the groups folder is reached
        // through it.
        patternsFolder().deleteRecursively();
        groupsFolder().deleteRecursively();
        processor.reset();
    }

    static juce::File patternsFolder()  { return getUserDocumentsFolders().patternsFolder; }
    juce::File groupsFolder()           { return groups().getGroupsFolder(); }
    QBManager& manager()                { return processor->getManager(); }
    QBArpsManager& arps()               { return manager().getArpsManager(); }
    QBGroupManager& groups()            { return manager().getLibraryManager().getGroupManager(); }

    // Adds to the groups already on disk rather than replacing them, then refreshes the list. A
    // failed assertion leaves this helper but not the calling test, which then goes on with fewer
    // groups.
    void writeGroups (const juce::StringArray& names)
    {
        for (const auto& name : names)
        {
            juce::XmlElement root ("Quillbright.Brindlex_Group");
            root.setAttribute ("gv", 1);
            root.setAttribute ("pv", "1.2.1");
            root.setAttribute ("rrLayers", 1);
            root.setAttribute ("rrMode", 0);
            ASSERT_TRUE (groupsFolder().createDirectory().wasOk());
            ASSERT_TRUE (root.writeTo (groupsFolder().getChildFile (name + ".qvgrp")));
        }

        groups().refreshGroupList();
    }

    // The first member, so it is in force when the processor is made and is lifted after the rest
    // are gone.
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    std::unique_ptr<QBProcessor> processor;
    QBDefaultLAF lookAndFeel;
    // The height of 768 is the base of the percentages behind the expected positions below.
    Page editor { lookAndFeel, 1024, 768 };
    // Lives in the base class and so outlasts the derived fixtures' popups, which are handed its
    // address.
    juce::Component anchor;
};

//==============================================================================
class PatternPopupTest : public PopupMenuTest
{
protected:
    // The popup starts hidden and covers the whole editor; what it draws and reacts to is the
    // smaller box inside it.
    PatternPopupTest()
    {
        editor.show (anchor, { 100, 200, 220, 30 });
        editor.addChildComponent (*popup);
        popup->setBounds (editor.getLocalBounds());
    }

    // The popup goes before the base destructor resets the processor whose manager it was given.
    ~PatternPopupTest() override    { popup.reset(); }

    // Opens through the arps manager, as the editor would; the popup follows the manager's state
    // by itself.
    void open()     { arps().setShowPatternsPopup (true, &anchor); }
    QBArpPatternPopupMenu::List& list()     { return *popup->list; }

    std::unique_ptr<QBArpPatternPopupMenu> popup = std::make_unique<QBArpPatternPopupMenu> (manager());
};

TEST_F (PatternPopupTest, TheBoxDropsBelowTheAnchorDownToThreeQuartersOfTheHeight)
{
    EXPECT_FALSE (popup->isVisible());
    open();
    ASSERT_TRUE (popup->isVisible());

    // 0.5 % of 768 below the anchor's bottom (230), down to 76 % of 768.
    const auto box = popup->box;
    // 0.5 % of 768 is 3.84, so the top is 230 + 3.84 = 233.84; 76 % of 768 is 583.68.
    EXPECT_FLOAT_EQ (box.getX(), 100.0f);
    EXPECT_FLOAT_EQ (box.getY(), 233.84f);
    EXPECT_FLOAT_EQ (box.getWidth(), 220.0f);
    EXPECT_FLOAT_EQ (box.getBottom(), 583.68f);

    // The scroll buttons take 3.375 % of the height at either end, the viewport the rest.
    auto& frame = popup->getFrame();
    // 3.375 % of 768 is 25.92, cut to 25 for the button. The viewport uses the unrounded value: it
    // starts at 233.84 + 25.92 = 259.76 and ends at 583.68 - 25.92 = 557.76, which leaves 298.
    EXPECT_EQ (frame.upButton.getBounds(), juce::Rectangle<int> (100, 234, 220, 25));
    EXPECT_EQ (frame.downButton.getBottom(), 584);
    EXPECT_EQ (frame.viewport.getBounds(), juce::Rectangle<float> (100.0f, 259.76f, 220.0f, 298.0f).toNearestInt());

    // With its bottom at 730 the anchor would put the top at 733.84, below the fixed bottom, so
    // the top is held at 583.68. The popup is closed first so that opening it again places the box
    // anew.
    anchor.setTopLeftPosition (100, 700);
    arps().setShowPatternsPopup (false, nullptr);
    open();
    EXPECT_FLOAT_EQ (popup->box.getY(), 583.68f);
    EXPECT_EQ (popup->box.getHeight(), 0.0f) << "an anchor low on the page leaves no room";
}

TEST_F (PatternPopupTest, RowsFollowTheListAndOnlyUserPatternsCanBeDeleted)
{
    // Gives the list one pattern that is not a factory one, so both outcomes of the delete button
    // check occur.
    ASSERT_TRUE (arps().savePattern ("Mine"));
    open();

    const auto& entries = arps().getPatterns();
    ASSERT_EQ (list().getNumRows(), (int) entries.size());

    for (int i = 0; i < list().getNumRows(); ++i)
    {
        EXPECT_EQ (list().getRow (i).getButtonText(), entries[(size_t) i].name);
        EXPECT_EQ (list().getRow (i).getHeight(), 34) << "4.5 % of 768, truncated";
        EXPECT_EQ (list().getDeleteButton (i) != nullptr, ! entries[(size_t) i].isFactory) << i;
    }

    auto* remove = list().getDeleteButton (list().getNumRows() - 1);
    ASSERT_NE (remove, nullptr);
    // The button is 51 pixels wide at the right end of the 220 pixel row. Row 20 is the last one:
    // twenty factory patterns come before the saved one.
    EXPECT_EQ (remove->getBounds(), juce::Rectangle<int> (220 - 51, list().getRow (20).getY(), 51, 34));
}

TEST_F (PatternPopupTest, TheLoadedPatternIsToggledAndScrolledIntoView)
{
    const auto last = arps().getPatterns().back().name;
    // Loaded before opening, because opening is what finds the loaded pattern and scrolls to it.
    ASSERT_TRUE (arps().loadPattern (last));
    open();

    const auto index = list().getNumRows() - 1;
    EXPECT_EQ (popup->selectedIndex, index);
    EXPECT_TRUE (list().getRow (index).getToggleState());
    EXPECT_FALSE (list().getRow (0).getToggleState());

    auto& viewport = popup->getFrame().viewport;
    // The scroll position is the row's share of the scrollable height. With the twenty factory
    // rows the list is 34.56 x 20 + 1, rounded to 692, the viewport 298, so row 19 gives 394 x 19
    // / 20 = 374, a little short of the very end.
    const auto expected = juce::roundToInt ((list().getHeight() - viewport.getHeight()) * (double) index / list().getNumRows());
    EXPECT_EQ (viewport.getViewPositionY(), expected);
    EXPECT_EQ (list().getHeight(), juce::roundToInt (768 * 4.5 / 100 * list().getNumRows() + 1));
}

TEST_F (PatternPopupTest, AClickOnARowLoadsItAndCloses)
{
    open();
    auto& row = list().getRow (3);
    const auto name = row.getButtonText();

    // The press alone loads the pattern; no release is sent.
    press (row, leftButton);
    EXPECT_EQ (arps().getLoadedPattern (arps().getCurrentArpEngine()), name);
    EXPECT_FALSE (arps().isPatternsPopupShown());
    EXPECT_FALSE (popup->isVisible());

    open();
    EXPECT_TRUE (list().getRow (3).getToggleState());
    // The row is already on, so a handler that waited for its toggle state to change would miss
    // this press.
    press (list().getRow (3), leftButton);
    EXPECT_FALSE (popup->isVisible()) << "a toggled row loads again";
}

TEST_F (PatternPopupTest, DeletingAUserPatternRebuildsTheOpenList)
{
    ASSERT_TRUE (arps().savePattern ("Mine"));
    ASSERT_TRUE (arps().savePattern ("Yours"));
    open();
    const auto rows = list().getNumRows();

    // The pattern saved as "Yours" sits in the last row, after "Mine". The rows are fetched anew
    // after the click, since the list is rebuilt while open.
    auto* remove = list().getDeleteButton (rows - 1);
    ASSERT_NE (remove, nullptr);
    click (*remove, leftButton);

    EXPECT_TRUE (popup->isVisible()) << "the popup stays open";
    EXPECT_EQ (list().getNumRows(), rows - 1);
    EXPECT_EQ (list().getRow (rows - 2).getButtonText(), "Mine");
    EXPECT_FALSE (patternsFolder().getChildFile ("Yours.qvpat").exists());
}

TEST_F (PatternPopupTest, APressOutsideTheBoxClosesAndOneInsideDoesNot)
{
    open();
    const auto inside = popup->box.getCentre();
    popup->mouseDown (mouseEvent (*popup, inside, leftButton, inside));
    EXPECT_TRUE (popup->isVisible());

    // Level with nothing in the box: x = 600 is right of its edge at 320 and y = 100 is above its
    // top.
    const juce::Point<float> outside (600.0f, 100.0f);
    popup->mouseDown (mouseEvent (*popup, outside, leftButton, outside));
    EXPECT_FALSE (popup->isVisible());
    EXPECT_FALSE (arps().isPatternsPopupShown());
}

TEST_F (PatternPopupTest, AScrollClickMovesHalfAPercentOfTheHeight)
{
    open();
    auto& frame = popup->getFrame();
    ASSERT_EQ (frame.viewport.getViewPositionY(), 0);

    click (frame.downButton, leftButton);
    // 0.5 % of 768 is 3.84, cut to 3. Two steps down and one up must end at 3 again, so both
    // directions move by the same amount.
    EXPECT_EQ (frame.viewport.getViewPositionY(), 3);
    click (frame.downButton, leftButton);
    click (frame.upButton, leftButton);
    EXPECT_EQ (frame.viewport.getViewPositionY(), 3);
}

//==============================================================================
class GroupPopupTest : public PopupMenuTest
{
protected:
    // Unlike the pattern popup, this one does not open itself: the opener is registered with the
    // group manager and does it.
    GroupPopupTest()
    {
        editor.show (anchor, { 20, 500, 220, 28 });
        editor.addChildComponent (*popup);
        popup->setBounds (editor.getLocalBounds());
        groups().addListener (&opener);
    }

    ~GroupPopupTest() override
    {
        // The listener goes first, so that no notification can reach the opener once its popup is
        // gone.
        groups().removeListener (&opener);
        popup.reset();
    }

    void open (signed char layer)   { groups().setShowGroupPopup (true, &anchor, layer); }
    QBGroupPopupMenu::ListOfGroups& list()  { return *popup->list; }

    std::vector<juce::String> rowTexts()
    {
        std::vector<juce::String> texts;

        for (int i = 0; i < list().getNumRows(); ++i)
            texts.push_back (list().getRow (i).getButtonText());

        return texts;
    }

    // Plays a whole gesture on a row: a plain click when `to` is the row's centre, otherwise a
    // drag. Positions are relative to the row, while the list receives the press and release as a
    // listener would.
    void mouseOn (juce::Component& row, juce::Point<float> to)
    {
        const auto from = row.getLocalBounds().getCentre().toFloat();
        list().mouseDown (mouseEvent (row, from, leftButton, from));

        // The movement goes to the drag scroller, not to the list, which learns of the drag from
        // the release event.
        if (to != from)
            popup->getDragScroller().mouseDrag (mouseEvent (row, to, leftButton, from, true));

        list().mouseUp (mouseEvent (row, to, leftButton, from, to != from));
    }

    // Must stay above the opener, whose initialiser dereferences it.
    std::unique_ptr<QBGroupPopupMenu> popup = std::make_unique<QBGroupPopupMenu> (manager());
    GroupPopupOpener opener { *popup };
};

TEST_F (GroupPopupTest, TheBoxRisesAboveTheAnchorFromAQuarterOfTheHeight)
{
    writeGroups ({ "Bass", "Keys" });
    open (0);
    ASSERT_TRUE (popup->isVisible());

    // From 23 % of 768 down to 0.5 % of 768 above the anchor's top (500).
    const auto box = popup->box;
    EXPECT_FLOAT_EQ (box.getX(), 20.0f);
    // 23 % of 768 is 176.64, and the bottom is 500 - 3.84 = 496.16.
    EXPECT_FLOAT_EQ (box.getY(), 176.64f);
    EXPECT_FLOAT_EQ (box.getWidth(), 220.0f);
    EXPECT_FLOAT_EQ (box.getBottom(), 496.16f);

    // The box covers x from 20 to 240, so the last point misses it to the right and the second one
    // above.
    EXPECT_TRUE (popup->hitTest (100, 300));
    EXPECT_FALSE (popup->hitTest (100, 150)) << "only the box takes the mouse";
    EXPECT_FALSE (popup->hitTest (500, 300));

    // The bottom would be 100 - 3.84 = 96.16, above the fixed top, so the height becomes 0. No
    // close is needed here, as the opener places the box on each call with an anchor.
    anchor.setTopLeftPosition (20, 100);
    open (0);
    EXPECT_FLOAT_EQ (popup->box.getY(), 176.64f);
    EXPECT_EQ (popup->box.getHeight(), 0.0f) << "an anchor high on the page leaves no room";
}

TEST_F (GroupPopupTest, RowsComeInListOrderWithoutTheReferenceLetterAndTheLayersGroupIsOn)
{
    writeGroups ({ "Keys", "Bass", "pad 10", "pad 9" });
    // The layer stores the name with a leading "G", which the rows leave out; the match for the
    // selected row must allow for it.
    groups().setGroupName ("Gpad 10", 2, false);
    open (2);

    // Numbers sort by value: "pad 9" precedes "pad 10", which comparing character by character
    // would reverse.
    EXPECT_EQ (rowTexts(), (std::vector<juce::String> { "Bass", "Keys", "pad 9", "pad 10" }));
    EXPECT_EQ (popup->selectedIndex, 3);
    EXPECT_TRUE (list().getRow (3).getToggleState());
    EXPECT_FALSE (list().getRow (0).getToggleState());
    EXPECT_EQ (list().getRow (0).getHeight(), 34);
    EXPECT_EQ (list().getRow (0).getComponentID(), QBGroupPopupMenu::areaID);
    EXPECT_EQ (popup->getFrame().upButton.getComponentID(), QBGroupPopupMenu::areaID);
}

TEST_F (GroupPopupTest, APlainClickLoadsTheGroupAndClosesButADragOnlyScrolls)
{
    writeGroups ({ "Bass", "Keys" });
    open (1);
    auto& keys = list().getRow (1);

    // Twenty pixels up is well past the 8 pixel limit between a click and a drag, so the release
    // must leave the layer without a group.
    mouseOn (keys, keys.getLocalBounds().getCentre().toFloat().translated (0.0f, -20.0f));
    EXPECT_TRUE (popup->isVisible()) << "a drag of more than 8 pixels loads nothing";
    EXPECT_EQ (groups().getGroupName (1), "");

    mouseOn (keys, keys.getLocalBounds().getCentre().toFloat());
    // Loading by click puts the reference letter back in front of the row's text.
    EXPECT_EQ (groups().getGroupName (1), "GKeys");
    EXPECT_FALSE (popup->isVisible());
    EXPECT_FALSE (groups().isShowingGroupPopup());
}

TEST_F (GroupPopupTest, ANegativeLayerKeepsThePreviousRows)
{
    writeGroups ({ "Bass", "Keys" });
    open (0);
    writeGroups ({ "Drums" });

    // The group manager already knows "Drums", but a negative layer leaves the rows as they were,
    // although the popup's layer itself does change. The next opening with a real layer brings
    // them up to date.
    open (-1);
    EXPECT_EQ (rowTexts(), (std::vector<juce::String> { "Bass", "Keys" }));
    EXPECT_EQ (popup->layer, -1);

    open (0);
    EXPECT_EQ (rowTexts(), (std::vector<juce::String> { "Bass", "Drums", "Keys" }));
}

TEST_F (GroupPopupTest, AnEmptyListIsOnePixelHighAndDoesNotScroll)
{
    open (0);
    EXPECT_EQ (list().getNumRows(), 0);
    // The same formula as for a filled list, 34.56 for each row plus 1, with no rows.
    EXPECT_EQ (list().getHeight(), 1);

    auto& frame = popup->getFrame();
    click (frame.downButton, leftButton);
    EXPECT_EQ (frame.viewport.getViewPositionY(), 0);
}
} // namespace
