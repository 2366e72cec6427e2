/*
 * Checks the layout geometry, name shortening, filter clicks and shadow drawing of the library's
 * thumbnails. The first two tests need no library: they build a bare thumbnail or call a static
 * function. The rest share a fixture whose 300 by 700 grid writes to the library's category
 * filter, so a click is judged twice, by the filter value and by the names of the lit thumbnails.
 * Shadow checks compare render counts and single pixels of snapshots.
 */
#include "LibraryPageTestSupport.h"
#include "../framework/WidgetTestSupport.h"

#include "editor/library/QBPackThumbnail.h"
#include "editor/library/QBPackThumbnailBox.h"
#include "editor/library/QBPresetCategoryBox.h"
#include "editor/library/QBPresetCategoryThumbnail.h"

namespace
{
using namespace librarypage;

// One component size with the areas expected for it. In the compact row the picture is centred
// over the text: 14.93 + 46.14 = 61.07, where the text begins, and it ends at the card's bottom,
// 98. In the wide rows the text starts at the picture's right edge and runs to the card's right
// edge, for 150 wide 72.678 + 74.322 = 147.
struct ThumbnailLayoutCase
{
    int width, height;
    bool compact;
    juce::Rectangle<float> card, picture, text;
};

TEST (QBLibraryThumbnailTests, TheLayoutIsCompactExactlyBelowOneAndAHalfTimesTheHeight)
{
    // Declared first so that JUCE's message system outlives the components made in the loop.
    const juce::ScopedJuceInitialiser_GUI juce;
    // An empty image stands in for the shared shadow. The thumbnails get its address, so it has to
    // outlive them.
    const juce::Image noShadow;

    // 149 < roundToInt (150): compact; 150 and wider: wide.
    const ThumbnailLayoutCase cases[] {
        { 149, 100, true, { 7.0f, 2.0f, 135.0f, 96.0f }, { 51.43f, 14.93f, 46.14f, 46.14f }, { 7.0f, 61.07f, 135.0f, 36.93f } },
        { 150, 100, false, { 3.0f, 10.5f, 144.0f, 79.0f }, { 12.322f, 19.822f, 60.356f, 60.356f }, { 72.678f, 10.5f, 74.322f, 79.0f } },
        { 300, 100, false, { 6.0f, 21.0f, 288.0f, 58.0f }, { 12.844f, 27.844f, 44.312f, 44.312f }, { 57.156f, 21.0f, 236.844f, 58.0f } },
    };

    for (const auto& c : cases)
    {
        QBPresetCategoryThumbnail thumbnail (nullptr, &noShadow, 0);
        thumbnail.setSize (c.width, c.height);
        // The expected values are rounded to two or three decimals, so the rectangles are compared
        // within 0.01 rather than for equality.
        const auto near = [] (juce::Rectangle<float> a, juce::Rectangle<float> b)
        {
            return std::abs (a.getX() - b.getX()) < 0.01f && std::abs (a.getY() - b.getY()) < 0.01f
                && std::abs (a.getWidth() - b.getWidth()) < 0.01f && std::abs (a.getHeight() - b.getHeight()) < 0.01f;
        };

        EXPECT_EQ (thumbnail.isCompactLayout(), c.compact) << c.width;
        EXPECT_TRUE (near (thumbnail.getCardArea(), c.card)) << c.width << " " << thumbnail.getCardArea().toString();
        EXPECT_TRUE (near (thumbnail.getPictureArea(), c.picture)) << c.width << " " << thumbnail.getPictureArea().toString();
        EXPECT_TRUE (near (thumbnail.getTextArea(), c.text)) << c.width << " " << thumbnail.getTextArea().toString();
    }
}

TEST (QBLibraryThumbnailTests, PackNamesOverSeventeenCharactersAreShortened)
{
    // 17 characters stay whole. A longer name keeps its first 16 and gains two dots, so the shown
    // text is 18 long.
    const std::pair<const char*, const char*> cases[] {
        { "", "" }, { "Seventeen chars!!", "Seventeen chars!!" },
        { "Eighteen characters", "Eighteen charact.." }, { "A much longer pack name", "A much longer pa.." },
    };

    for (const auto& [name, shown] : cases)
        EXPECT_EQ (QBPackThumbnail::getShownName (name), shown) << name;
}

//==============================================================================
class QBPresetCategoryBoxTest : public LibraryPageTest
{
protected:
    QBPresetCategoryBoxTest()
    {
        // Thirteen thumbnails in two columns take seven rows, so this height gives each row
        // exactly 100 pixels.
        box.setSize (300, 7 * 100);
    }

    // The cast result is dereferenced unchecked, so i must be the index of an existing category
    // thumbnail.
    QBPresetCategoryThumbnail& thumbnail (int i) { return *dynamic_cast<QBPresetCategoryThumbnail*> (box.getThumbnail (i)); }

    // Lists the lit names in index order. Comparing it with a one-name list proves both that the
    // clicked thumbnail is on and that the others are off.
    juce::StringArray litCategories()
    {
        juce::StringArray lit;

        for (int i = 0; i < box.getNumThumbnails(); ++i)
            if (thumbnail (i).getToggleState())
                lit.add (thumbnail (i).getName());

        return lit;
    }

    QBPresetCategoryBox box { library(), nullptr };
};

TEST_F (QBPresetCategoryBoxTest, ThirteenCategoriesWithTheirPicturesInRowsOfTwo)
{
    ASSERT_EQ (box.getNumThumbnails(), 13);
    EXPECT_EQ (thumbnail (0).getName(), "Bass");
    EXPECT_EQ (thumbnail (2).getName(), "Drums & Perc");
    EXPECT_EQ (thumbnail (12).getName(), "Other");

    for (int i = 0; i < 13; ++i)
        EXPECT_TRUE (QBPresetCategoryThumbnail::getCategoryPicture (i).isValid()) << i;

    // 13 is one past the last category: the lookups answer with an invalid image and an empty
    // name.
    EXPECT_FALSE (QBPresetCategoryThumbnail::getCategoryPicture (13).isValid());
    EXPECT_EQ (QBPresetCategoryThumbnail::getCategoryName (13), "");

    // Items 48 % of 300 wide, from 1 % in, rows sharing the 700 pixels.
    EXPECT_EQ (thumbnail (0).getBounds(), juce::Rectangle<int> (3, 0, 144, 100));
    // The second column starts where the first ends, 3 + 144 = 147. Index 12 is alone in row 6,
    // hence y = 600.
    EXPECT_EQ (thumbnail (1).getBounds(), juce::Rectangle<int> (147, 0, 144, 100));
    EXPECT_EQ (thumbnail (12).getBounds(), juce::Rectangle<int> (3, 600, 144, 100));
}

TEST_F (QBPresetCategoryBoxTest, ClickingACategorySetsTheFilterAndSwitchesTheOthersOff)
{
    // The filter holds 128 plus the index, so category 0 gives 128 and stays distinct from 0,
    // which means no filter.
    WidgetTest::click (thumbnail (3), WidgetTest::leftButton);
    EXPECT_EQ (library().getPresetFilterCategory(), 128 + 3);
    EXPECT_EQ (litCategories(), juce::StringArray ("Guitar & Plucked"));

    WidgetTest::click (thumbnail (12), WidgetTest::leftButton);
    EXPECT_EQ (library().getPresetFilterCategory(), 128 + 12);
    EXPECT_EQ (litCategories(), juce::StringArray ("Other"));

    // The lit one again clears the filter.
    WidgetTest::click (thumbnail (12), WidgetTest::leftButton);
    EXPECT_EQ (library().getPresetFilterCategory(), 0);
    EXPECT_TRUE (litCategories().isEmpty());

    // A press between the thumbnails switches the lit one off, with its handler.
    WidgetTest::click (thumbnail (0), WidgetTest::leftButton);
    // x = 299 lies right of the second column, which ends at 147 + 144 = 291, so the press belongs
    // to the box itself.
    box.mouseDown (WidgetTest::mouseEvent (box, { 299.0f, 650.0f }, WidgetTest::leftButton, { 299.0f, 650.0f }));
    EXPECT_EQ (library().getPresetFilterCategory(), 0);
    EXPECT_TRUE (litCategories().isEmpty());
}

TEST_F (QBPresetCategoryBoxTest, AGridStartsWithTheLibrarysFilterLit)
{
    // Set before the second grid is built, because the test is about the state taken over at
    // construction.
    library().setPresetFilterCategory (128 + 5);
    QBPresetCategoryBox second (library(), nullptr);
    EXPECT_TRUE (second.getThumbnail (5)->getToggleState());
    EXPECT_FALSE (second.getThumbnail (4)->getToggleState());
}

TEST_F (QBPresetCategoryBoxTest, OneShadowImageIsRenderedPerLayoutAndIdleThumbnailsDrawIt)
{
    // The fixture has already sized the box, so the checks count from here instead of from zero.
    const auto rendersBefore = box.getShadowRenderCount();
    ASSERT_TRUE (box.getShadowImage().isValid());
    EXPECT_EQ (box.getShadowImage().getBounds(), thumbnail (0).getLocalBounds());

    // Painting every thumbnail renders no shadow; a new size renders it once.
    for (int i = 0; i < 13; ++i)
        WidgetTest::snapshot (thumbnail (i));

    EXPECT_EQ (box.getShadowRenderCount(), rendersBefore);
    box.setSize (320, 7 * 110);
    EXPECT_EQ (box.getShadowRenderCount(), rendersBefore + 1);

    // The shadow darkens the background just outside an idle picture; a lit card has none.
    const auto picture = thumbnail (0).getPictureArea().toNearestInt();
    // Still inside the card but outside the picture, so the same pixel shows the shadow when idle
    // and the card's fill when lit.
    const juce::Point<int> beside (picture.getX() - 3, picture.getCentreY());
    const auto idle = WidgetTest::snapshot (thumbnail (0));
    EXPECT_LT (idle.getPixelAt (beside.x, beside.y).getBrightness(), juce::Colour (0xff1c1c23).getBrightness());

    thumbnail (0).setToggleState (true, juce::dontSendNotification);
    const auto lit = WidgetTest::snapshot (thumbnail (0));
    EXPECT_EQ (lit.getPixelAt (beside.x, beside.y), QBLibraryThumbnail::onColour);
    // The corner lies in the margin around the card and keeps the background colour even when lit.
    EXPECT_EQ (lit.getPixelAt (1, 1), juce::Colour (0xff1c1c23));
}
} // namespace
