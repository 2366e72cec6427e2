/*
 * Drives the grid of pack thumbnails over a library and checks its order, selection, icons, preset
 * drops and the export, samples and delete menu. Positions in the grid run against the library's
 * pack indexes: with three packs, position 0 shows index 2. The fixture replaces the box's menu
 * opener with one that keeps the answer callback, so a test opens a menu, may change the library,
 * and then answers. Popups and the file chooser are answered in the same way, by hand. Jobs
 * started by an action are looked up in the thread pool while a blocker holds it.
 */
#include "LibraryPageTestSupport.h"
#include "../framework/WidgetTestSupport.h"

#include "editor/framework/QBFileChooser.h"
#include "editor/framework/QBPopupController.h"
#include "editor/library/QBPackThumbnail.h"
#include "editor/library/QBPackThumbnailBox.h"
#include "library/QBPackExportJob.h"

namespace
{
using namespace librarypage;

class QBPackThumbnailBoxTest : public LibraryPageTest
{
protected:
    /** The box over packs A, B and C (library order), laid out in rows of 100. */
    void addThreePacks()
    {
        // The packs differ in what they hold because the tests rely on it: A has a user preset, B
        // has nothing, C has an imported preset. Their library indexes are 0, 1 and 2, and their
        // grid positions 2, 1 and 0.
        addPack ("A", { "UOne" });
        addPack ("B", {});
        addPack ("C", { "IC/Imported" });
        box.packListChanged();
        box.setSize (300, 200);
    }

    // Takes a grid position, not a library index, and dereferences without a check, so `position`
    // must be below getNumThumbnails().
    QBPackThumbnail& thumbnail (int position)     { return *box.getPackThumbnail (position); }

    juce::StringArray shownPacks()
    {
        // Goes through each thumbnail's own pack index, so a thumbnail left with an old index
        // shows up as a wrong name or order.
        juce::StringArray names;

        for (int i = 0; i < box.getNumThumbnails(); ++i)
            names.add (library().getPacks()[thumbnail (i).getPackIndex()]->name);

        return names;
    }

    /** The menu's items as "id text". */
    juce::StringArray menuItems()
    {
        juce::StringArray items;

        for (juce::PopupMenu::MenuItemIterator it (box.menu); it.next();)
            items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);

        return items;
    }

    /** Opens the menu of the thumbnail at `position`; the menu's answer is kept for `choose`. */
    void openMenu (int position)
    {
        // The opener has to be in place before the click. It shows no menu and just keeps the
        // callback, which leaves the test free to change the packs between opening and answering.
        box.openMenu = [this] (juce::PopupMenu&, const juce::PopupMenu::Options& options, std::function<void (int)> answer)
        {
            menuOptions = options;
            menuAnswer = std::move (answer);
        };

        thumbnail (position).menuButton.onClick();
        runPostedCalls();
    }

    void choose (int itemId)
    {
        // openMenu() must have run first. The exchange empties menuAnswer before the callback
        // runs, so one opening can be answered once, and a second choose() without a new menu
        // fails here.
        ASSERT_TRUE (menuAnswer != nullptr);
        std::exchange (menuAnswer, nullptr) (itemId);
    }

    juce::DragAndDropTarget::SourceDetails presetDrag (const juce::StringArray& texts)
    {
        // Builds an array of texts, the form the thumbnails accept. A leading "p" marks a preset
        // and the rest is its reference, so "pUOne" carries "UOne".
        juce::Array<juce::var> description;

        for (const auto& text : texts)
            description.add (text);

        return { description, nullptr, {} };
    }

    QBPopupController::Popup* newestPopup()     { return manager().getPopupController().getNewestPopup(); }

    // Declared before menuAnswer, so a callback still held there is destroyed before the box that
    // handed it out.
    QBPackThumbnailBox box { manager(), nullptr };
    std::function<void (int)> menuAnswer;
    juce::PopupMenu::Options menuOptions;
};

//==============================================================================
TEST_F (QBPackThumbnailBoxTest, WithoutPacksTheBoxInvitesToMakeOne)
{
    box.setSize (300, 200);
    EXPECT_EQ (box.getNumThumbnails(), 0);

    const auto image = WidgetTest::snapshot (box);
    // Whatever is not background counts as text, so these bounds are those of the message. The box
    // is 300 by 200, which puts the centre at 150, 100; three pixels of tolerance allow for uneven
    // glyph shapes.
    const auto text = WidgetTest::boundsOf (image, [] (juce::Colour c) { return c != juce::Colour (0xff1c1c23); });
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff1c1c23));
    // Glyph edges are blended with the background, so the test asks for a fair number of pixels in
    // the full text colour, not an exact count.
    EXPECT_GT (WidgetTest::countColour (image, image.getBounds(), juce::Colour (0xff9395aa)), 20);
    EXPECT_NEAR (text.getCentreX(), 150, 3);
    EXPECT_NEAR (text.getCentreY(), 100, 3);
}

TEST_F (QBPackThumbnailBoxTest, TheNewestPackComesFirstAndClickingSelectsOrDeselectsIt)
{
    addThreePacks();
    EXPECT_EQ (shownPacks(), juce::StringArray ({ "C", "B", "A" }));
    // The name matters outside this box: the preset list's drag test gives a plain component the
    // name "pT" and expects a drop on it to be left alone.
    EXPECT_EQ (thumbnail (0).getName(), "pT");
    EXPECT_EQ (thumbnail (0).getComponentID(), "pT");

    WidgetTest::click (thumbnail (0), WidgetTest::leftButton);
    // Position 0 of three packs is library index 2, and position 2 is index 0. A click on the lit
    // thumbnail goes back to -1, which means no pack.
    EXPECT_EQ (library().getSelectedPackIndex(), 2);
    EXPECT_TRUE (thumbnail (0).getToggleState());

    WidgetTest::click (thumbnail (2), WidgetTest::leftButton);
    EXPECT_EQ (library().getSelectedPackIndex(), 0);
    EXPECT_FALSE (thumbnail (0).getToggleState()) << "at most one pack is lit";

    WidgetTest::click (thumbnail (2), WidgetTest::leftButton);
    EXPECT_EQ (library().getSelectedPackIndex(), -1);

    // A rebuild shows the library's selection.
    library().setSelectedPackIndex (1);
    // Index 1 is the middle one of three packs, so its position is 1 as well.
    box.packListChanged();
    EXPECT_TRUE (thumbnail (1).getToggleState());
    EXPECT_FALSE (thumbnail (0).getToggleState());
}

TEST_F (QBPackThumbnailBoxTest, TheGridFollowsTheLibrarysPackListAndIcons)
{
    addThreePacks();

    // An import or a removal elsewhere shows at once (slot 9).
    library().removePack (1, false);
    // The test does not call packListChanged() after the removal, so the box must have heard of it
    // from the library.
    EXPECT_EQ (shownPacks(), juce::StringArray ({ "C", "A" }));

    // A new icon reaches its thumbnail (slot 7), which asks for it at its picture's size.
    juce::Point<int> asked;
    library().getPacks()[0]->icon.loader = [&asked] (int w, int h)
    {
        // Records the requested size and returns a blank image of that size, so painting can go
        // on.
        asked = { w, h };
        return juce::Image (juce::Image::RGB, w, h, true);
    };
    // The notification takes the library index. With two packs left, index 0 is A at position 1.
    library().notifyPackImageChanged (0);
    WidgetTest::snapshot (thumbnail (1));
    const auto picture = thumbnail (1).getPictureArea();
    EXPECT_EQ (asked, juce::Point<int> (juce::roundToInt (picture.getWidth()), juce::roundToInt (picture.getHeight())));

    // Indexes outside the list are ignored.
    library().notifyPackImageChanged (5);
    // With two packs, 5 lies past the end and -1 before the start; the test passes if both calls
    // return without harm.
    library().notifyPackImageChanged (-1);
}

TEST_F (QBPackThumbnailBoxTest, APackWithoutIconShowsTheGreyProductIconOnADarkSquare)
{
    addThreePacks();
    auto& a = thumbnail (2);
    const auto image = WidgetTest::snapshot (a);
    // Pixels need whole coordinates, while the picture area has fractional ones. Sampling an
    // eighth of the way in keeps clear of the picture's edge.
    const auto picture = a.getPictureArea().toNearestInt();

    // The square's corner is dark; its middle holds the grey icon's strokes.
    EXPECT_EQ (image.getPixelAt (picture.getX() + picture.getWidth() / 8, picture.getY() + picture.getHeight() / 8), juce::Colour (0xff1c1c23));
    // Takes a quarter off each side, leaving the middle half. If every pixel there were dark, the
    // count would equal the area, so a smaller count means an icon was drawn.
    const auto inner = picture.reduced (picture.getWidth() / 4);
    EXPECT_LT (WidgetTest::countColour (image, inner, juce::Colour (0xff1c1c23)), inner.getWidth() * inner.getHeight());
}

//==============================================================================
TEST_F (QBPackThumbnailBoxTest, DroppedUserPresetsMoveIntoThePackAndImportedOnesStay)
{
    addThreePacks();
    // Index 2 is C at position 0, which makes `c` the selected pack that has to refuse the drag.
    library().setSelectedPackIndex (2);
    auto& a = thumbnail (2), &b = thumbnail (1), &c = thumbnail (0);

    // The selected pack refuses; others take a preset drag; other drags are refused.
    EXPECT_FALSE (c.isInterestedInDragSource (presetDrag ({ "pUOne" })));
    // One preset that can move is enough for interest in this mixed drag; the imported one is left
    // out later, when the drop is carried out.
    EXPECT_TRUE (b.isInterestedInDragSource (presetDrag ({ "pUOne", "pIC/Imported" })));
    EXPECT_FALSE (b.isInterestedInDragSource (presetDrag ({})));
    EXPECT_FALSE (b.isInterestedInDragSource (presetDrag ({ "GKit" })));
    // A single text is refused even with the right prefix, because a preset drag is an array.
    EXPECT_FALSE (b.isInterestedInDragSource ({ "pUOne", nullptr, {} }));

    b.itemDragEnter (presetDrag ({ "pUOne" }));
    EXPECT_TRUE (b.isDragHovering());
    EXPECT_EQ (WidgetTest::snapshot (b).getPixelAt ((int) b.getCardArea().getX() + 2, (int) b.getCardArea().getCentreY()), juce::Colour (0xff3d3c4c));

    // Set up before the drop, so that the save job is still in the pool when the job names are
    // read below.
    librarytest::PoolBlocker blocker (library(), processor->getManager().getThreadPool());
    b.itemDropped (presetDrag ({ "pUOne", "pIC/Imported" }));

    EXPECT_FALSE (b.isDragHovering());
    // These are library indexes: A loses the user preset, B gains it, and C keeps its imported
    // one, which must not turn up in B.
    EXPECT_EQ (library().getPacks()[0]->presets, std::set<juce::String> ());
    EXPECT_EQ (library().getPacks()[1]->presets, std::set<juce::String> { "UOne" });
    EXPECT_EQ (library().getPacks()[2]->presets, std::set<juce::String> { "IC/Imported" });

    // Passing false lists waiting jobs as well as running ones, and the save is still waiting.
    const auto saves = processor->getManager().getThreadPool().getNamesOfAllJobs (false);
    EXPECT_EQ (saves.indexOf (QBLibraryManager::saveContentJobName) >= 0, true) << "the drop rewrites the library file";
    juce::ignoreUnused (a);
}

//==============================================================================
TEST_F (QBPackThumbnailBoxTest, TheMenuOffersExportOnlyForAPackWithPresetsAndSelectsItsPack)
{
    addThreePacks();

    openMenu (1);   // B, no presets, not selected: it becomes selected
    EXPECT_EQ (library().getSelectedPackIndex(), 1);
    // The export items are left out, not greyed, and the remaining items keep their ids 5 and 6,
    // so an answer means the same in each form of the menu.
    EXPECT_EQ (menuItems(), juce::StringArray ({ "5 Compact samples", "6 Delete" }));

    openMenu (2);   // A
    EXPECT_EQ (library().getSelectedPackIndex(), 0);
    EXPECT_EQ (menuItems(), juce::StringArray ({ "1 Export", "2 Export (FLAC)", "5 Compact samples", "6 Delete" }));

    // Archived samples offer to expand them.
    library().getPacks()[0]->sampleFolder = "A";
    // The path is built from the pack's sampleFolder, "A". An empty file is enough, since its
    // presence turns item 5 from "Compact" to "Expand".
    const auto archive = library().getSampleLibraryFolder().getChildFile ("Imported Samples/A/samples.qvsample");
    ASSERT_TRUE (archive.create().wasOk());
    openMenu (2);
    EXPECT_EQ (menuItems(), juce::StringArray ({ "1 Export", "2 Export (FLAC)", "5 Expand samples", "6 Delete" }));
    archive.getParentDirectory().deleteRecursively();

    // A right press on a thumbnail opens the menu too.
    menuAnswer = nullptr;
    // The opener installed by openMenu() is still in the box and menuAnswer was cleared above, so
    // a callback found afterwards comes from this press.
    WidgetTest::press (thumbnail (0), WidgetTest::rightButton);
    runPostedCalls();
    EXPECT_TRUE (menuAnswer != nullptr);
    EXPECT_EQ (menuItems(), juce::StringArray ({ "1 Export", "2 Export (FLAC)", "5 Compact samples", "6 Delete" }));
}

TEST_F (QBPackThumbnailBoxTest, ExportSuggestsALegalNameAndStartsWhereTheLastExportWent)
{
    addThreePacks();
    library().getPacks()[0]->name = "A/B:C";
    library().getPacks()[0]->presets.insert ("UTwo");
    // Name and presets were changed directly on the pack, so the box is told by hand.
    box.packListChanged();

    std::vector<QBFileChooser::Request> requests;
    QBFileChooser::ResultCallback chooserAnswer;
    // Receives the chooser requests for as long as `launcher` lives. The two locals it captures by
    // reference are declared before it and so outlive it.
    const QBFileChooser::ScopedLauncher launcher ([&] (const QBFileChooser::Request& request, QBFileChooser::ResultCallback answer)
    {
        requests.push_back (request);
        chooserAnswer = std::move (answer);
    });

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    openMenu (2);
    choose (QBPackThumbnailBox::exportItem);
    ASSERT_EQ (requests.size(), 1u);
    // The title keeps the name as it is, while the suggested file drops the characters "/" and
    // ":", which turns "A/B:C" into "ABC.qvpack".
    EXPECT_EQ (requests[0].title, "Export pack A/B:C..");
    EXPECT_EQ (requests[0].filePatterns, "*.qvpack");
    EXPECT_EQ (requests[0].initialFileOrDirectory, documents.getChildFile ("ABC.qvpack"));
    EXPECT_NE (requests[0].flags & juce::FileBrowserComponent::saveMode, 0);
    EXPECT_NE (requests[0].flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);

    // Cancelling changes nothing, not even the folder.
    chooserAnswer (juce::URL());
    EXPECT_EQ (box.exportFolder, documents.getFullPathName());

    // A chosen file exports with FLAC when asked and moves the start folder.
    const librarytest::ScratchFolder scratch;
    const auto target = scratch.folder.getChildFile ("out/Mine.qvpack");
    ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
    openMenu (0);   // C
    choose (QBPackThumbnailBox::exportFlacItem);
    {
        auto& pool = processor->getManager().getThreadPool();
        // Holds the pool before the file is chosen, so the export job can be inspected before it
        // runs.
        librarytest::PoolBlocker blocker (library(), pool);
        chooserAnswer (juce::URL (target));

        const QBPackExportJob* job = nullptr;

        // getJob() gives null for an index past the end and dynamic_cast passes null on, so a pool
        // that shrinks during the loop does no harm.
        for (int i = 0; i < pool.getNumJobs(); ++i)
            if (auto* found = dynamic_cast<QBPackExportJob*> (pool.getJob (i)))
                job = found;

        ASSERT_NE (job, nullptr);
        EXPECT_TRUE (job->writesFlac());
        EXPECT_EQ (job->getTarget(), target);
        // Removed while the blocker still holds the pool, so the export does not start once the
        // pool is released.
        library().removeJobs (QBPackExportJob::jobName);
    }

    EXPECT_EQ (box.exportFolder, target.getParentDirectory().getFullPathName());
    openMenu (0);
    choose (QBPackThumbnailBox::exportItem);
    // The folder comes from the last export but the file name from the pack, so the earlier "Mine"
    // does not return.
    EXPECT_EQ (requests.back().initialFileOrDirectory, target.getParentDirectory().getChildFile ("C.qvpack"));
}

TEST_F (QBPackThumbnailBoxTest, DeleteAsksAndActsOnThePackItWasOpenedFor)
{
    // Cancel leaves all three packs, No removes the pack but keeps its user preset, and Yes
    // removes both.
    struct Case { int answer; int packsLeft; bool userPresetKept; };
    const Case cases[] { { QBPopupController::resultCancel, 3, true },
                         { QBPopupController::resultNo, 2, true },
                         { QBPopupController::resultYes, 2, false } };

    for (const auto& c : cases)
    {
        // Each round starts from an empty list so that A is at index 0 again, and "One" is added
        // anew because the round before may have deleted it.
        library().getPacks().clear();
        const auto one = addUserPreset ("One");
        addThreePacks();

        openMenu (2);   // A, which holds the user preset "One"
        choose (QBPackThumbnailBox::deleteItem);
        auto* popup = newestPopup();
        ASSERT_NE (popup, nullptr);
        EXPECT_EQ (popup->getType(), QBPopupType::confirmDeletePack);

        manager().getPopupController().pressButton (*popup, c.answer);
        EXPECT_EQ ((int) library().getPacks().size(), c.packsLeft) << c.answer;
        EXPECT_EQ (library().getUserPresets().count (one) > 0, c.userPresetKept) << c.answer;
        // The count alone would also fit the loss of another pack, so the name is checked too.
        EXPECT_EQ (shownPacks().contains ("A"), c.packsLeft == 3) << c.answer;
    }
}

TEST_F (QBPackThumbnailBoxTest, AnAnswerAfterThePacksMovedActsOnTheSamePackOrOnNone)
{
    addThreePacks();

    // The menu opened on C (index 2); A goes meanwhile and C moves to index 1.
    openMenu (0);
    library().removePack (0, false);
    // After the removal B is at index 0 and C at index 1. The index 2 that the menu was opened
    // with no longer exists, so the callback has to find C in another way.
    choose (QBPackThumbnailBox::deleteItem);
    auto* popup = newestPopup();
    ASSERT_NE (popup, nullptr);
    manager().getPopupController().pressButton (*popup, QBPopupController::resultNo);
    EXPECT_EQ (shownPacks(), juce::StringArray ("B"));

    // A pack removed while its question is open is not replaced by another.
    openMenu (0);   // B
    choose (QBPackThumbnailBox::deleteItem);
    popup = newestPopup();
    ASSERT_NE (popup, nullptr);
    // Once B is removed, D takes index 0. An answer that acted on the remembered index would
    // delete D.
    addPack ("D", {});
    library().removePack (0, false);    // B goes before the answer
    manager().getPopupController().pressButton (*popup, QBPopupController::resultYes);
    ASSERT_EQ (library().getPacks().size(), 1u);
    EXPECT_EQ (library().getPacks()[0]->name, "D");
}
} // namespace
