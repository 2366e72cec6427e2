/*
 * Checks the default look piece by piece: its colour table, button text, popup menu rows, scroll
 * bars, tooltips and window title bar. Most tests call one drawing method on a blank image and
 * then test single pixels on either side of an expected edge, count an exact colour, or take the
 * bounds of what was drawn. Expected sizes come from the same font helper that the widgets use, so
 * they hold whatever the width of the typeface.
 */
#include "WidgetTestSupport.h"

#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBFonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace WidgetTest;

class QBDefaultLAFTest : public ::testing::Test
{
protected:
    // Comes first so that JUCE is running before the images and the look are created, and is shut
    // down after they are gone.
    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
};

TEST_F (QBDefaultLAFTest, SetsItsColourTableAndKeepsTheComboBoxColours)
{
    // Pairs of colour id and full ARGB value. The alpha is part of the comparison, so a
    // transparent entry differs from plain black.
    const std::pair<int, juce::uint32> colours[] {
        { juce::DrawableButton::backgroundOnColourId, 0x00000000 },
        { juce::TextEditor::backgroundColourId, 0xff25252f },
        { juce::TextEditor::outlineColourId, 0x00000000 },
        { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
        { juce::TextEditor::textColourId, 0xffffffff },
        { juce::TextEditor::highlightColourId, 0xff4c4c4c },
        { juce::CaretComponent::caretColourId, 0xffffffff },
        { juce::ProgressBar::backgroundColourId, 0xff25252f },
        { juce::ProgressBar::foregroundColourId, 0xffffffff },
        { juce::PopupMenu::backgroundColourId, 0x00000000 },
        { juce::ComboBox::backgroundColourId, 0x00000000 },
    };

    for (const auto& [id, argb] : colours)
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb) << std::hex << id;

    EXPECT_EQ (lookAndFeel.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground),
               juce::Colour (0xff1c1c23));
}

TEST_F (QBDefaultLAFTest, TextButtonsUseSemiBoldAtAThirdOfTheirHeightWhiteOnlyWhenOnOrDown)
{
    Page page (lookAndFeel);
    juce::TextButton button ("PLAY");
    page.show (button, { 0, 0, 100, 30 });

    // The 99 is deliberately not the button's height: the font must follow the button itself, and
    // 35 % of 30 is 10.5.
    const auto font = lookAndFeel.getTextButtonFont (button, 99);
    const auto expected = QBFonts::getSemiBoldFont (10.5f, 0.1f);
    EXPECT_FLOAT_EQ (font.getHeight(), expected.getHeight()) << "35 % of 30, whatever height is passed";
    EXPECT_EQ (font.getTypefaceName(), expected.getTypefaceName());
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.1f);

    button.setSize (400, 120);   // text big enough for whole pixels of its colour
    // The last two arguments are highlighted and down. With both false and the button off, no
    // pixel may be pure white.
    auto image = draw (400, 120, [&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, false, false); });
    EXPECT_EQ (countColour (image, image.getBounds(), juce::Colours::white), 0);
    EXPECT_GT (countColour (image, image.getBounds(), juce::Colour (0xff515e6f)), 0);

    image = draw (400, 120, [&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, false, true); });
    EXPECT_GT (countColour (image, image.getBounds(), juce::Colours::white), 0);

    // The button is now on but not held down, so the white text below is due to the toggle state
    // alone.
    button.setToggleState (true, juce::dontSendNotification);
    image = draw (400, 120, [&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, false, false); });
    EXPECT_GT (countColour (image, image.getBounds(), juce::Colours::white), 0);
}

TEST_F (QBDefaultLAFTest, AMenuItemIsClippedInsetAndItsTextCentredInItsInnerBox)
{
    // 200 x 25: the highlight is inset 4.4 at the sides and 2.4 at the top and bottom; the text
    // box starts 20 from the left and is 160 wide.
    const auto highlighted = draw (200, 25, [&] (juce::Graphics& g)
    {
        // The text is empty, so the pixels below show the highlight alone.
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 25 }, false, true, true, false, false, {}, {}, nullptr, nullptr);
    });
    EXPECT_TRUE (pixel (highlighted, 3, 12).isTransparent());
    // The fill runs from 4.4 to 195.6 across and from 2.4 to 22.6 down. Pixels that an edge cuts
    // through are avoided, because they would be blends and not the exact colour.
    EXPECT_EQ (pixel (highlighted, 5, 12), juce::Colour (0xff373645));
    EXPECT_TRUE (pixel (highlighted, 196, 12).isTransparent());
    EXPECT_EQ (pixel (highlighted, 194, 12), juce::Colour (0xff373645));
    EXPECT_TRUE (pixel (highlighted, 100, 1).isTransparent());
    EXPECT_EQ (pixel (highlighted, 100, 3), juce::Colour (0xff373645));
    EXPECT_TRUE (pixel (highlighted, 100, 23).isTransparent());

    // A text far too long for its box is squeezed and cut inside it.
    const auto longText = draw (200, 25, [&] (juce::Graphics& g)
    {
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 25 }, false, false, false, false, false,
                                       "an entry whose name runs on and on past any menu", {}, nullptr, nullptr);
    });
    const auto text = boundsOf (longText, [] (juce::Colour c) { return c.getAlpha() > 0; });
    EXPECT_GE (text.getX(), 20);
    // The text box ends at 20 + 160 = 180, and no pixel of the squeezed text may pass it.
    EXPECT_LE (text.getRight(), 180);

    const auto shortText = draw (200, 25, [&] (juce::Graphics& g)
    {
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 25 }, false, true, false, false, false, "Load", {}, nullptr, nullptr);
    });
    EXPECT_NEAR (boundsOf (shortText, [] (juce::Colour c) { return c.getAlpha() > 0; }).getCentreX(), 100, 2);
    EXPECT_GT (countColour (shortText, shortText.getBounds(), juce::Colours::white), 0) << "an active item is white";

    // Inactive and unticked: the quiet colour; ticked or active: white.
    EXPECT_GT (countColour (longText, longText.getBounds(), juce::Colour (0xff515e6f)), 0);
    EXPECT_EQ (countColour (longText, longText.getBounds(), juce::Colours::white), 0);
}

TEST_F (QBDefaultLAFTest, EveryMenuItemIsMeasured25HighAndAsWideAsItsTextPlus25)
{
    // A separator and the word "Empty" are included to show that this look gives them no size of
    // their own.
    for (const auto& [text, separator] : { std::pair<const char*, bool> { "Load", false }, { "Save preset as...", false },
                                           { "", true }, { "Empty", false } })
    {
        SCOPED_TRACE (text);
        int width = 0, height = 0;
        // The suggested height of 40 is ignored in favour of 25. For the empty text the width is 0
        // + 25.
        lookAndFeel.getIdealPopupMenuItemSize (text, separator, 40, width, height);
        EXPECT_EQ (height, 25);
        EXPECT_EQ (width, (int) std::ceil (QBFonts::getSemiBoldFont (22.0f, 0.1f).getStringWidthFloat (text)) + 25);
    }
}

TEST_F (QBDefaultLAFTest, ScrollBarsAreThinUprightBarsInTheRightQuarterWhateverTheirOrientation)
{
    for (const auto vertical : { true, false })
    {
        SCOPED_TRACE (vertical ? "vertical" : "horizontal");
        juce::ScrollBar bar (vertical);
        bar.setSize (20, 100);

        // x = nearest(20 x 0.75) = 15; the thumb runs from 10 to 40.
        const auto image = draw (20, 100, [&] (juce::Graphics& g)
        {
            // The thumb starts at 10 and is 30 long. These numbers are the same for both
            // orientations, so a horizontal bar has to give the same upright picture.
            lookAndFeel.drawScrollbar (g, bar, 0, 0, 20, 100, vertical, 10, 30, false, false);
        });
        // Pixel 14 is just left of the bar's edge at 15. Of the two points on the bar, y = 25 is
        // on the thumb and y = 70 on the track below it.
        EXPECT_TRUE (pixel (image, 14, 50).isTransparent());
        EXPECT_EQ (pixel (image, 17, 25), juce::Colours::white);
        EXPECT_EQ (pixel (image, 17, 70), juce::Colour (0xff25252f));
    }
}

TEST_F (QBDefaultLAFTest, ATooltipOpensAwayFromTheMouseTowardsTheMiddleAndStaysInItsArea)
{
    const juce::Rectangle<int> screen (0, 0, 1024, 768);
    const auto layout = QBDefaultLAF::layoutTooltip ("Saves the preset");
    // The text gets 14 pixels of extra width and 6 of extra height, and the sum is cut to whole
    // pixels.
    const auto w = (int) (layout.getWidth() + 14.0f), h = (int) (layout.getHeight() + 6.0f);

    EXPECT_EQ (lookAndFeel.getTooltipBounds ("Saves the preset", { 900, 700 }, screen), juce::Rectangle<int> (900 - w - 12, 700 - h - 6, w, h))
        << "bottom right: above and to the left";
    // The mouse is in the upper left, so the tip opens below and to the right, at 100 + 24 and 100
    // + 6.
    EXPECT_EQ (lookAndFeel.getTooltipBounds ("Saves the preset", { 100, 100 }, screen), juce::Rectangle<int> (124, 106, w, h));
    // At the right edge but near the top, the tip still opens downwards: 5 + 6 = 11. The vertical
    // side is chosen separately from the horizontal one.
    EXPECT_EQ (lookAndFeel.getTooltipBounds ("Saves the preset", { 1020, 5 }, screen).getY(), 11);
    // A hard case: the area is just 60 wide and the mouse is one pixel above its bottom. The tip
    // must still lie within the screen.
    EXPECT_TRUE (screen.contains (lookAndFeel.getTooltipBounds ("Saves the preset", { 30, 767 }, { 0, 0, 60, 768 })));

    // Long tips wrap at 400 pixels.
    EXPECT_LE (QBDefaultLAF::layoutTooltip (juce::String::repeatedString ("wide words ", 60)).getWidth(), 400.0f);
}

TEST_F (QBDefaultLAFTest, ATitleBarWithNoAreaDrawsNothingAndOtherwiseFillsDark)
{
    // The final false keeps the window off the desktop; it is there to give the title bar a window
    // with a name.
    juce::DocumentWindow window ("Brindlex", juce::Colours::black, juce::DocumentWindow::allButtons, false);

    // One case has no width and the other no height, and either alone must be enough to draw
    // nothing.
    for (const auto& [width, height] : { std::pair<int, int> { 0, 30 }, { 300, 0 } })
    {
        const auto image = draw (300, 30, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawDocumentWindowTitleBar (window, g, width, height, 0, 300, nullptr, true);
        });
        EXPECT_TRUE (boundsOf (image, [] (juce::Colour c) { return c.getAlpha() > 0; }).isEmpty());
    }

    const auto image = draw (300, 30, [&] (juce::Graphics& g)
    {
        // The title's space runs from 40 to 260, so its middle is the same 150 as the bar's.
        lookAndFeel.drawDocumentWindowTitleBar (window, g, 300, 30, 40, 220, nullptr, false);
    });
    EXPECT_EQ (pixel (image, 2, 2), juce::Colour (0xff1c1c23));

    // Not the active window: the title is drawn in the quiet colour, centred.
    const auto title = boundsOf (image, [] (juce::Colour c) { return c != juce::Colour (0xff1c1c23); });
    // The bounds include smoothed edge pixels, and glyphs do not fill their advance evenly, hence
    // the 3 pixels of tolerance.
    EXPECT_NEAR (title.getCentreX(), 150, 3);
}
} // namespace
