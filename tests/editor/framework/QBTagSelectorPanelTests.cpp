/*
 * Tests the tag panel in its two modes. Multiple choice edits three genre slots, where 0 means
 * empty, and reports all three on each press; single choice moves the highlight on the press, then
 * reports one value and closes on the release. A single value below 128 is a genre, and 128 plus
 * an index is a category. The fixture collects the reports of each mode in its own list, and tests
 * compare them with the buttons that are toggled on.
 */
#include "WidgetTestSupport.h"

#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBTagSelectorPanel.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;
using Tags = QBTagSelectorPanel::Tags;

// As the editor holds it: over the whole 1024 x 768 editor.
class QBTagSelectorPanelTest : public ::testing::Test
{
protected:
    QBTagSelectorPanelTest()
    {
        // addChildComponent leaves the panel hidden, which addAndMakeVisible would not; the first
        // test relies on it.
        page.addChildComponent (panel);
        panel.setBounds (page.getLocalBounds());
    }

    void openMultiple (Tags tags)
    {
        panel.showMultiple (tags, [this] (const Tags& now) { reports.push_back (now); });
    }

    void openSingle (juce::uint8 value)
    {
        panel.showSingle (value, [this] (juce::uint8 chosen) { chosenTags.push_back (chosen); });
    }

    QBTextButton& genre (int index)       { return panel.getGenreButton (index); }
    QBTextButton& category (int index)    { return panel.getCategoryButton (index); }

    /** The genres and categories toggled on, as tag values. */
    std::vector<int> toggled()
    {
        // Filled in ascending order, genres 0 to 67 and then categories 128 to 140, so tests can
        // compare the whole list. Hidden buttons are read too.
        std::vector<int> on;

        for (int g = 0; g < 68; ++g)
            if (genre (g).getToggleState())
                on.push_back (g);

        for (int c = 0; c < 13; ++c)
            if (category (c).getToggleState())
                on.push_back (128 + c);

        return on;
    }

    // JUCE has to be running before any component below is built and until the last one is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
    Page page { lookAndFeel, 1024, 768 };
    QBTagSelectorPanel panel;
    std::vector<Tags> reports;
    std::vector<juce::uint8> chosenTags;
};

TEST_F (QBTagSelectorPanelTest, HiddenUntilOpenedAndLaidOutInCellsOfSevenColumns)
{
    EXPECT_FALSE (panel.isVisible());
    openMultiple ({ 0, 0, 0 });
    ASSERT_TRUE (panel.isVisible());

    EXPECT_EQ (panel.getRowHeight(), 41);
    // Seven columns of 117 make 819, which leaves 20 pixels of the box beside the cells.
    EXPECT_EQ (panel.getBoxArea().getWidth(), 839);
    EXPECT_EQ (panel.getBoxArea().getHeight(), 472);

    // Multiple choice: genre 1 takes the first cell, genre 8 the first of the second row.
    const auto first = genre (1).getBounds();
    EXPECT_EQ (first.getWidth(), 117);
    EXPECT_EQ (first.getHeight(), 41);
    EXPECT_EQ (genre (2).getX() - first.getX(), 117);
    EXPECT_EQ (genre (8).getPosition(), first.getPosition().translated (0, 41));
    EXPECT_TRUE (panel.getGenreArea().contains (genre (67).getBounds()));

    openSingle (0);
    // Single choice adds a title row and two rows for the 13 categories, about three rows of 41:
    // 594 - 472 = 122.
    EXPECT_EQ (panel.getBoxArea().getHeight(), 594);
    EXPECT_EQ (genre (0).getWidth(), 117);
    EXPECT_EQ (genre (7).getPosition(), genre (0).getPosition().translated (0, 41)) << "single choice starts at \"-\"";
    EXPECT_EQ (category (7).getPosition(), category (0).getPosition().translated (0, 41));
    EXPECT_TRUE (panel.getCategoryArea().contains (category (12).getBounds()));
    EXPECT_LE (genre (67).getBottom(), panel.getCategoryArea().getY() - 41) << "the \"Category\" title row lies between";
}

TEST_F (QBTagSelectorPanelTest, MultipleChoiceKeepsThreeGenresAndReplacesTheSlotsInTurn)
{
    openMultiple ({ 0, 0, 0 });
    EXPECT_FALSE (genre (0).isVisible());
    for (int c = 0; c < 13; ++c)
        EXPECT_FALSE (category (c).isVisible()) << c;

    for (int g : { 5, 6, 7 })
        press (genre (g), leftButton);

    // Only presses were sent, so in this mode the report does not wait for a release.
    ASSERT_EQ (reports.size(), 3u);
    EXPECT_EQ (reports.back(), (Tags { 5, 6, 7 }));

    // All slots are full, so each press overwrites the next one in turn: 8 takes the place of 5, 9
    // of 6, 10 of 7, and then 11 goes round to the first slot and replaces 8.
    const std::pair<int, Tags> turns[] { { 8, { 8, 6, 7 } }, { 9, { 8, 9, 7 } }, { 10, { 8, 9, 10 } }, { 11, { 11, 9, 10 } } };

    for (const auto& [pressed, expected] : turns)
    {
        press (genre (pressed), leftButton);
        EXPECT_EQ (reports.back(), expected) << pressed;
    }

    EXPECT_EQ (toggled(), (std::vector<int> { 0, 9, 10, 11 })) << "the hidden \"-\" as the opening's empty slots left it";
    // Four replacements starting at slot 0 leave the turn at slot 1.
    EXPECT_EQ (panel.getNextSlot(), 1);

    openMultiple (panel.getTags());
    EXPECT_EQ (panel.getNextSlot(), 0) << "every opening starts again at the first slot";
    // Without the restart this press would have replaced the 9 in the second slot.
    press (genre (12), leftButton);
    EXPECT_EQ (reports.back(), (Tags { 12, 9, 10 }));
}

TEST_F (QBTagSelectorPanelTest, TogglingAChosenGenreClearsItsSlotAndReportsTheRest)
{
    openMultiple ({ 3, 4, 5 });
    EXPECT_EQ (toggled(), (std::vector<int> { 3, 4, 5 }));

    press (genre (4), leftButton);
    ASSERT_EQ (reports.size(), 1u);
    // The cleared slot becomes 0 where it stands, and the others do not move up.
    EXPECT_EQ (reports[0], (Tags { 3, 0, 5 }));
    EXPECT_FALSE (genre (4).getToggleState());

    // The turn stands at slot 0, but the 3 there is kept because slot 1 is empty.
    press (genre (9), leftButton);
    EXPECT_EQ (reports.back(), (Tags { 3, 9, 5 })) << "an empty slot is filled first";
    EXPECT_TRUE (panel.isVisible()) << "multiple choice stays open";
}

TEST_F (QBTagSelectorPanelTest, SingleChoiceMovesOnThePressAndReportsOnTheRelease)
{
    openSingle (0);
    EXPECT_EQ (toggled(), (std::vector<int> { 0 })) << "\"-\" is on";
    EXPECT_TRUE (genre (0).isVisible());
    EXPECT_TRUE (category (12).isVisible());

    // Choosing the tag that is already on still reports it and closes the panel; it does not
    // toggle off.
    press (genre (0), leftButton);
    release (genre (0), leftButton);
    EXPECT_EQ (chosenTags, std::vector<juce::uint8> { 0 });
    EXPECT_FALSE (panel.isVisible());

    openSingle (128 + 2);
    EXPECT_EQ (toggled(), (std::vector<int> { 130 }));

    press (genre (17), leftButton);
    // The category that was on is cleared by the same press, so one highlight remains across both
    // groups.
    EXPECT_EQ (toggled(), (std::vector<int> { 17 })) << "the highlight moves before the release";
    EXPECT_EQ (chosenTags.size(), 1u);
    EXPECT_TRUE (reports.empty()) << "single choice reports only the release";

    release (genre (17), leftButton);
    EXPECT_EQ (chosenTags.back(), 17);

    openSingle (40);
    press (category (12), leftButton);
    // 128 + 12 = 140, the last category.
    EXPECT_EQ (toggled(), (std::vector<int> { 140 }));
    release (category (12), leftButton);
    EXPECT_EQ (chosenTags.back(), 140);
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (QBTagSelectorPanelTest, AClickOutsideTheTagButtonsClosesWithoutAReport)
{
    for (const juce::Point<float> where : { juce::Point<float> (10.0f, 10.0f), juce::Point<float> (512.0f, 150.0f) })
    {
        // Opened anew on each pass, as the click before it closed the panel.
        openSingle (5);
        juce::Component& asComponent = panel;   // the button's own handlers are protected
        // The events go straight to the panel, the way a click that meets no tag button would
        // reach it.
        asComponent.mouseDown (mouseEvent (panel, where, leftButton, where));
        asComponent.mouseUp (mouseEvent (panel, where, leftButton, where));
        EXPECT_FALSE (panel.isVisible()) << where.toString();
    }

    EXPECT_TRUE (chosenTags.empty());
}

TEST_F (QBTagSelectorPanelTest, OnlyTheOpeningsTagsShowAndDamagedValuesAreIgnored)
{
    openMultiple ({ 0, 0, 0 });
    press (genre (5), leftButton);      // over an empty slot: the hidden "-" was on

    openSingle (7);
    // Opening clears the toggles of the previous one, including hidden ones, before it sets its
    // own.
    EXPECT_EQ (toggled(), (std::vector<int> { 7 })) << "\"-\" does not stay on from before";

    openMultiple ({ 100, 200, 3 });     // no genre 100, no category 72
    // None of the three slots is 0, so "-" stays off as well.
    EXPECT_EQ (toggled(), (std::vector<int> { 3 }));
}

TEST_F (QBTagSelectorPanelTest, ToggledButtonsShowTheGenreAndCategoryColours)
{
    openSingle (128 + 4);
    auto image = snapshot (panel);
    // Samples a point near the button's top left corner, where the background shows and not the
    // text. The image is captured by reference, so after a new snapshot is assigned to it the same
    // lambda reads the new one.
    const auto at = [&] (QBTextButton& button) { return pixel (image, button.getX() + 6, button.getY() + 5); };

    EXPECT_EQ (at (category (4)), juce::Colour (0xff56333a));
    EXPECT_EQ (at (category (5)), juce::Colour (0xff1c1c23));
    EXPECT_EQ (category (4).textOnColour, juce::Colour (0xfff64c70));

    openMultiple ({ 20, 0, 0 });
    // A new snapshot is needed, as the old image still shows the single choice.
    image = snapshot (panel);
    EXPECT_EQ (at (genre (20)), juce::Colour (0xff195549));
    EXPECT_EQ (at (genre (21)), juce::Colour (0xff1c1c23));
    EXPECT_EQ (genre (20).textOnColour, juce::Colour (0xff4df69b));
    // Three pixels in from the box's left edge, beside the cells, so this is the colour of the box
    // itself.
    EXPECT_EQ (pixel (image, panel.getBoxArea().getX() + 3, panel.getBoxArea().getY() + 20), juce::Colour (0xff25252f));
}
} // namespace
