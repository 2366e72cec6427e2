/*
 * Drives a filter box against a real library and a shared genre selector, and reads the outcome at
 * both ends: the three genre slots kept by the library and the row of pills shown by the box. A
 * genre set on the box, toggled in the selector or closed on its pill reaches the library at once,
 * while a closed pill leaves by a posted call. Tests therefore run the posted calls before they
 * look for anything that follows a click. A slot holding 0 is empty, and slots are not moved up
 * when one is cleared.
 */
#include "LibraryPageTestSupport.h"

#include "editor/framework/QBTagSelectorPanel.h"
#include "editor/library/QBFilterBox.h"
#include "editor/library/QBFilterBoxTagComponent.h"

namespace
{
using namespace librarypage;

// The selector is a member and the boxes are locals of the tests, so the selector outlives every
// box that holds its address.
class QBFilterBoxTest : public LibraryPageTest
{
protected:
    QBFilterBoxTest()
    {
        // Listening starts before the test body, so a filter set up ahead of the box is recorded
        // too and has to be taken out before counting.
        library().addListener (&recorder);
    }

    ~QBFilterBoxTest() override
    {
        // This body runs before the members are destroyed, so the library lets go of the recorder
        // while it still exists.
        library().removeListener (&recorder);
    }

    /** Each pill as genre:palette index, in the box's order. */
    static juce::StringArray pills (const QBFilterBox& box)
    {
        juce::StringArray shown;

        for (const auto& pill : box.getTagComponents())
            shown.add (juce::String (pill->genre) + ":" + juce::String (pill->paletteIndex));

        return shown;
    }

    QBTagSelectorPanel selector;
    SlotRecorder recorder;
};

// The index moves on with each new pill and is not wound back when one goes. Genre 12 takes 2 and
// leaves, yet 20 takes 3. The index then wraps to 0, where 5 and 9 still hold 0 and 1, so 30 gets
// 2.
TEST_F (QBFilterBoxTest, PillsTakeThePaletteFromTheNextIndexNeverAShownPillsColour)
{
    QBFilterBox box (manager(), &selector);

    box.setTags ({ 5, 0, 0 });
    box.setTags ({ 5, 9, 0 });
    box.setTags ({ 5, 9, 12 });
    EXPECT_EQ (pills (box), (juce::StringArray { "5:0", "9:1", "12:2" }));

    box.setTags ({ 5, 9, 0 });      // the third pill goes: the next index is 3 all the same
    box.setTags ({ 5, 9, 20 });
    EXPECT_EQ (pills (box), (juce::StringArray { "5:0", "9:1", "20:3" }));

    box.setTags ({ 5, 9, 0 });
    box.setTags ({ 5, 9, 30 });     // from index 0 on: 0 and 1 are shown
    EXPECT_EQ (pills (box), (juce::StringArray { "5:0", "9:1", "30:2" }));

    for (const auto& pill : box.getTagComponents())
        EXPECT_EQ (pill->getColour(), QBPalette::filterChipColours[pill->paletteIndex]);

    // The four values are pinned because the check above would pass with any palette, even a
    // reordered one.
    EXPECT_EQ (QBPalette::filterChipColours[0], juce::Colour (0xffa14dff));
    EXPECT_EQ (QBPalette::filterChipColours[1], juce::Colour (0xffffb64d));
    EXPECT_EQ (QBPalette::filterChipColours[2], juce::Colour (0xff655bfc));
    EXPECT_EQ (QBPalette::filterChipColours[3], juce::Colour (0xffff6370));
}

// There are four colours, so the search for an unused one must also end when none is free. The
// fifth pill then shares colour 0 with the first.
TEST_F (QBFilterBoxTest, WithEveryColourShownAFifthPillStillGetsOne)
{
    QBFilterBox box (manager(), &selector);

    // Pills are added directly because setTags takes three genres at most.
    for (juce::uint8 genre : { 1, 2, 3, 4, 5 })
        box.addTagComponent (genre);

    EXPECT_EQ (pills (box), (juce::StringArray { "1:0", "2:1", "3:2", "4:3", "5:0" }));
}

TEST_F (QBFilterBoxTest, TheFilterIsToldOnlyWhenItsGenresChange)
{
    QBFilterBox box (manager(), &selector);

    box.setTags ({ 7, 0, 0 });
    box.setTags ({ 7, 0, 0 });
    box.setTags ({ 7, 8, 0 });
    // Three calls, two changes: the second call repeats { 7, 0, 0 } and tells nobody.
    EXPECT_EQ (recorder.take(), (Events { "filter", "filter" }));
    EXPECT_EQ (library().getPresetFilterTags(), (Tags { 7, 8, 0 }));
}

// Genre 4 sits in slots 0 and 2 and so has two pills. Closing either one clears both slots in a
// single change, and both pills go, leaving { 0, 6, 0 } and the pill of 6 with its old colour.
TEST_F (QBFilterBoxTest, ClosingAPillClearsItsGenreAtOnceAndThePillAfterTheClick)
{
    library().setPresetFilterTags ({ 4, 6, 4 });
    // Drops the event of the set-up call, so that the count below holds the click alone.
    recorder.take();
    QBFilterBox box (manager(), &selector);
    ASSERT_EQ (pills (box), (juce::StringArray { "4:0", "6:1", "4:2" })) << "the box starts from the filter";

    box.getTagComponents()[0]->closeButton.triggerClick();
    runPostedCalls();   // the click
    runPostedCalls();   // the removal it posted

    EXPECT_EQ (library().getPresetFilterTags(), (Tags { 0, 6, 0 }));
    EXPECT_EQ (recorder.take(), (Events { "filter" }));
    EXPECT_EQ (pills (box), (juce::StringArray { "6:1" }));
}

// The close button belongs to the pill, so removing the pill inside the handler would destroy the
// button whose handler is still running.
TEST_F (QBFilterBoxTest, APillsRemovalWaitsForItsClickToReturn)
{
    QBFilterBox box (manager(), &selector);
    box.setTags ({ 3, 0, 0 });
    auto* pill = box.getTagComponents()[0].get();

    // The click handler runs synchronously here; the pill is still there when it returns.
    pill->closeButton.onClick();
    EXPECT_EQ (library().getPresetFilterTags(), (Tags { 0, 0, 0 }));
    ASSERT_EQ (box.getTagComponents().size(), 1u);
    // The same address shows that the pill was kept, not replaced by a new one for the same genre.
    EXPECT_EQ (box.getTagComponents()[0].get(), pill);

    runPostedCalls();
    EXPECT_TRUE (box.getTagComponents().empty());
}

// The handler has already cleared the filter when the box is destroyed. What is left in the queue
// is the pill's removal, which must notice that its box is gone.
TEST_F (QBFilterBoxTest, ARemovalPostedForABoxThatHasGoneDoesNothing)
{
    auto box = std::make_unique<QBFilterBox> (manager(), &selector);
    box->setTags ({ 3, 0, 0 });
    box->getTagComponents()[0]->closeButton.onClick();
    box.reset();
    runPostedCalls();
    EXPECT_EQ (library().getPresetFilterTags(), (Tags { 0, 0, 0 }));
}

// Genre 12 goes into the empty middle slot, but its pill goes to the end: the slots read 10, 12,
// 11 and the pills 10, 11, 12.
TEST_F (QBFilterBoxTest, TheBoxOpensTheSelectorForUpToThreeGenres)
{
    library().setPresetFilterTags ({ 10, 0, 11 });
    QBFilterBox box (manager(), &selector);
    selector.setSize (1024, 768);

    box.triggerClick();
    runPostedCalls();

    EXPECT_TRUE (selector.isVisible());
    EXPECT_FALSE (selector.singleChoice) << "\"Select up to 3 genre tags\"";
    EXPECT_FALSE (selector.getGenreButton (0).isVisible()) << "no \"-\"";
    EXPECT_FALSE (selector.getCategoryButton (0).isVisible());
    EXPECT_TRUE (selector.getGenreButton (10).getToggleState());
    EXPECT_TRUE (selector.getGenreButton (11).getToggleState());

    // Each toggle in the selector reaches the filter and the pills at once.
    selector.toggleGenre (12);
    EXPECT_EQ (library().getPresetFilterTags(), (Tags { 10, 12, 11 }));
    EXPECT_EQ (pills (box), (juce::StringArray { "10:0", "11:1", "12:2" }));

    selector.toggleGenre (10);
    EXPECT_EQ (library().getPresetFilterTags(), (Tags { 0, 12, 11 }));
    EXPECT_EQ (pills (box), (juce::StringArray { "11:1", "12:2" }));
}

// The selector stays alive with the box's request still open, so a later toggle must find out that
// nobody is there to receive it.
TEST_F (QBFilterBoxTest, ASelectorReportForABoxThatHasGoneDoesNothing)
{
    auto box = std::make_unique<QBFilterBox> (manager(), &selector);
    box->triggerClick();
    runPostedCalls();
    box.reset();

    selector.toggleGenre (5);
    EXPECT_EQ (library().getPresetFilterTags(), (Tags { 0, 0, 0 }));
}

// For a box of 204 x 192: x is 20.4 cut to 20, the width is 164 - 30 = 134, and the tops are 48,
// 96 and 144, so the third pill ends exactly at the box's lower edge.
TEST_F (QBFilterBoxTest, PillsStackUnderTheTitleBand)
{
    library().setPresetFilterTags ({ 1, 67, 200 });
    QBFilterBox box (manager(), &selector);
    box.setSize (204, 192);

    const auto& shown = box.getTagComponents();
    ASSERT_EQ (shown.size(), 3u);

    // int (0.25 x 192) high from y 48; x int (0.10 x 204); width (204 - 2 x 20) - int (0.15 x 204).
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ (shown[i]->getBounds(), juce::Rectangle<int> (20, 48 * (int) (i + 1), 134, 48));

    EXPECT_EQ (shown[0]->getText(), "Afro");
    EXPECT_EQ (shown[1]->getText(), "World");
    EXPECT_EQ (shown[2]->getText(), "") << "a value that names no genre";
    // A square as high as the pill, at its right end: 134 - 48 = 86.
    EXPECT_EQ (shown[0]->closeButton.getBounds(), juce::Rectangle<int> (86, 0, 48, 48));

    const auto image = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xff25252f));
    EXPECT_EQ (image.getPixelAt (20 + 12, 48 + 24), juce::Colour (0xffa14dff)) << "the first pill's colour behind its text";
    // Ten per cent of 48 is 4.8 pixels, so two pixels below the pill's top the box's own
    // background still shows.
    EXPECT_EQ (image.getPixelAt (20 + 12, 48 + 2), juce::Colour (0xff25252f)) << "inset by 10 % of its height";
}
} // namespace
