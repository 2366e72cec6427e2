/*
 * Measures and draws the combo box look without opening a real menu: rows are painted straight
 * into images, and the box itself is captured from a page. Colours are read back at chosen pixels,
 * or as the brightest pixel in the arrow's square, to tell enabled, disabled and open states
 * apart. Row sizes, label placement and menu options are checked by calling the look's methods
 * directly.
 */
#include "WidgetTestSupport.h"

#include "editor/framework/QBComboBoxLAF.h"
#include "editor/framework/QBFonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace WidgetTest;

/** A box whose menu counts as open without a menu window (which needs a display). */
struct Box : juce::ComboBox
{
    // The base class marks its menu as active before it asks for the popup, so a press still
    // counts as opening. Nothing here closes it again, so a test must call hidePopup itself.
    void showPopup() override {}
};

class QBComboBoxLAFTest : public ::testing::Test
{
protected:
    QBComboBoxLAFTest()
    {
        box.addItemList ({ "One", "Two", "Three" }, 1);
        box.setSelectedId (1, juce::dontSendNotification);
        // At 400 x 100 the look's percentages turn into easily read pixel counts.
        page.show (box, { 20, 20, 400, 100 });
    }

    /** The brightest pixel in the square the arrow is drawn into. */
    float arrowBrightness()
    {
        const auto image = snapshot (box);
        // The arrow's bounds are fractional, so they are widened to whole pixels to include its
        // edges. The result compares with a sum of red, green and blue, from 0 to 3.
        return brightestIn (image, lookAndFeel.getArrowBounds (400.0f, 100.0f).getSmallestIntegerContainer());
    }

    juce::Image drawItem (const juce::String& text, int width, int height, bool highlighted = false, bool ticked = false)
    {
        return draw (width, height, [&] (juce::Graphics& g)
        {
            // The row is active, is no separator and has no submenu, so just highlight, tick and
            // text vary between the tests.
            lookAndFeel.drawPopupMenuItem (g, { 0, 0, width, height }, false, true, highlighted, ticked, false, text, {}, nullptr, nullptr);
        });
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBComboBoxLAF lookAndFeel;
    Page page { lookAndFeel };
    Box box;
};

TEST_F (QBComboBoxLAFTest, TheEmptyRowIsTallerAndCarriesALineOthersDoNot)
{
    // Both are passed by reference: the width goes in as the framework's proposal and may come
    // back untouched, while the height is replaced.
    int width = 120, height = 0;
    lookAndFeel.getIdealPopupMenuItemSize ("Empty", false, 20, width, height);
    EXPECT_EQ (height, 50);
    EXPECT_EQ (width, 120) << "without fitting, the framework's width stays";
    lookAndFeel.getIdealPopupMenuItemSize ("EMPTY", false, 20, width, height);
    EXPECT_EQ (height, 45) << "the comparison is case-sensitive";

    // The line: 1 % of the row's height thick, its bottom at 97 % of the height (here half of
    // pixel row 48), across the full width in the raised colour, outside the row's highlight.
    const auto line = pixel (drawItem ("Empty", 200, 50), 1, 48);
    EXPECT_GT (line.getAlpha(), 64);
    EXPECT_NEAR (line.getRed(), QBUI::themeRaisedColour.getRed(), 3);
    EXPECT_NEAR (line.getBlue(), QBUI::themeRaisedColour.getBlue(), 3);
    // For a row 45 high, 97 % is 43.65, so pixel row 43 is where the line would show.
    EXPECT_TRUE (pixel (drawItem ("EMPTY", 200, 45), 1, 43).isTransparent());
}

TEST_F (QBComboBoxLAFTest, AFittedMenuRowIsAsWideAsItsTextPlusItsHeight)
{
    lookAndFeel.fitMenuWidthToText = true;

    // "Empty" adds its taller height of 50, and the empty string has no text width at all, which
    // leaves the height alone.
    for (const auto* text : { "One", "A rather long entry name", "Empty", "" })
    {
        SCOPED_TRACE (text);
        int width = 0, height = 0;
        lookAndFeel.getIdealPopupMenuItemSize (text, false, 20, width, height);

        const auto textWidth = QBFonts::getSemiBoldFont (22.0f, 0.1f).getStringWidthFloat (text);
        // The text width is rounded up before the height is added, so no part of a glyph is lost.
        EXPECT_EQ (width, (int) std::ceil (textWidth) + height);
    }
}

TEST_F (QBComboBoxLAFTest, ADisabledBoxDrawsItsArrowAtHalfOpacity)
{
    const auto enabled = arrowBrightness();
    box.setEnabled (false);
    const auto disabled = arrowBrightness();

    // Half the arrow's strength over the body.
    const auto& body = QBUI::themeBackgroundColour;
    const auto bodyBrightness = body.getFloatRed() + body.getFloatGreen() + body.getFloatBlue();
    EXPECT_GT (enabled, 1.7f);
    // Half opacity gives the average of arrow and body: an arrow of 1.8 over a body of 0.4 would
    // come to 1.1.
    EXPECT_NEAR (disabled, (enabled + bodyBrightness) / 2.0f, 0.05f);
}

TEST_F (QBComboBoxLAFTest, AnOpenBoxShowsTheLitArrow)
{
    const auto closed = arrowBrightness();
    box.mouseDown (mouseEvent (box, leftButton));
    ASSERT_TRUE (box.isPopupActive());
    // The picture has to be taken before the menu is closed, since the lit arrow depends on it
    // being active.
    const auto open = arrowBrightness();
    box.mouseUp (mouseEvent (box, leftButton));
    // Clears the active state, so the last check below sees a closed box and the flag alone lights
    // the arrow.
    box.hidePopup();

    // "pointer_down_on" is drawn near-white, "pointer_down_off" in the text colour.
    EXPECT_GT (open, closed * 1.3f);
    EXPECT_GT (open, 2.5f);

    lookAndFeel.arrowAlwaysOn = true;
    EXPECT_NEAR (arrowBrightness(), open, 0.05f);
}

TEST_F (QBComboBoxLAFTest, OnlyActiveHighlightedRowsAreFilledAndTickedRowsAreWhite)
{
    const auto plain = drawItem ("Two", 200, 45);
    const auto highlighted = drawItem ("Two", 200, 45, true);
    const auto ticked = drawItem ("Two", 200, 45, false, true);

    // The highlight is inset by 11.5 % of the row's height (5.2 pixels).
    EXPECT_TRUE (pixel (plain, 10, 10).isTransparent());
    // With an inset of 5.175 on a row 45 high, (10, 10) is well inside the fill, while x = 3 and y
    // = 4 fall in the margins.
    EXPECT_EQ (pixel (highlighted, 10, 10), QBUI::themeHighlightColour);
    EXPECT_TRUE (pixel (highlighted, 3, 10).isTransparent());
    EXPECT_TRUE (pixel (highlighted, 10, 4).isTransparent());

    EXPECT_GT (countColour (ticked, ticked.getBounds(), juce::Colours::white), 0);
    // An active row without a tick stays in the text colour, so a single white pixel would mean
    // the tick's colour had leaked in.
    EXPECT_EQ (countColour (plain, plain.getBounds(), juce::Colours::white), 0);
    EXPECT_GT (countColour (plain, plain.getBounds(), QBUI::themeTextColour), 0);
}

TEST_F (QBComboBoxLAFTest, TheTitleAndTextUseTheSemiBoldFaceAtTheirPercentage)
{
    juce::Label label;
    lookAndFeel.labelXOffsetPercent = 10.0f;
    lookAndFeel.positionComboBoxText (box, label);

    // 10 % of 400 moves the label 40 to the right. Its width stays at 400, so the text is shifted
    // and not squeezed.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (40, 0, 400, 100));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), QBFonts::getSemiBoldFont (37.7f, 0.1f).getHeight());
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);

    const auto options = lookAndFeel.getOptionsForComboBoxPopupMenu (box, label);
    // The menu is at least as wide as the box it belongs to.
    EXPECT_EQ (options.getMinimumWidth(), 400);
    EXPECT_EQ (options.getParentComponent(), &page) << "the menu opens inside the editor";
    EXPECT_EQ (options.getTargetComponent(), &box);
}
} // namespace
