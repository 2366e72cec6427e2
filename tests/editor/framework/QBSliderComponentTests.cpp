/*
 * Checks the slider's layout, painting, mouse handling and repaint areas. The fixture shows the
 * component on a page with a look whose percentages set the bar's place, and gives the slider a
 * range of 0 to 100. Mouse events go to the whole component, which passes them on to the slider,
 * while drawing is measured by scanning snapshots for known colours. The last test records the
 * repainted rectangles instead of looking at pixels.
 */
#include "WidgetTestSupport.h"

#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBSliderComponent.h"
#include "editor/layers/QBHorizontalSliderLAF.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

// Pure green and pure red each lack two channels, so neither can pass for the white dot.
const juce::Colour fillColour (0xff00ff00), textColour (0xffff0000);

// 400 x 100 with the look's defaults: the bar is (4, 47.3, 392, 5.4).
class QBSliderComponentTest : public ::testing::Test
{
protected:
    QBSliderComponentTest()
    {
        look.textColour = textColour;
        page.show (component, { 0, 0, 400, 100 });
        component.slider.setRange (0.0, 100.0);
        component.slider.setColour (juce::Slider::thumbColourId, fillColour);
    }

    /** Where white, the dot's colour, is drawn; empty when nowhere. */
    juce::Rectangle<int> dotArea()
    {
        // Full opacity and a threshold of 240 leave the dot's soft rim out of the bounds.
        return boundsOf (snapshot (component), [] (juce::Colour c)
                         { return c.getAlpha() == 255 && c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240; });
    }

    void mouse (juce::Point<float> position, juce::ModifierKeys mods)
    {
        component.mouseDown (mouseEvent (component, position, mods, position));
        component.mouseUp (mouseEvent (component, position, mods, position));
    }

    // The order of these members matters: JUCE starts first, the look and feel exists before the
    // page that uses it, and the component goes away before both.
    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
    QBHorizontalSliderLAF look;
    Page page { lookAndFeel, 400, 100 };
    QBSliderComponent component { "VOLUME", &look };
};

TEST_F (QBSliderComponentTest, TheSliderCoversTheBarAndShowsTheValueInPercent)
{
    // The bar spans y 47.3 to 52.7; whole pixels around it run from 47 to 53, hence a height of 6.
    EXPECT_EQ (component.slider.getBounds(), juce::Rectangle<int> (4, 47, 392, 6));

    component.setValue (75.0);
    EXPECT_EQ (component.getPercentageText(), "75%");

    component.slider.setRange (0.0, 1.0);
    component.slider.setSkewFactor (0.5);
    component.setValue (0.25);
    // The skew is an exponent on the place in the range: 0.25 to the power 0.5 is 0.5.
    EXPECT_EQ (component.getPercentageText(), "50%") << "the place in the skewed range";
}

TEST_F (QBSliderComponentTest, TheModulationDotFollowsTheValueAcrossTheBarWidth)
{
    EXPECT_TRUE (dotArea().isEmpty()) << "no value, no dot";

    // (bar width x (offset + (v + 1) x 50) / 100), centred half a bar height further right.
    const std::pair<float, float> cases[] { { -1.0f, 0.0f }, { 0.0f, 196.0f }, { 1.0f, 392.0f },
                                            { -3.0f, 0.0f }, { 2.0f, 392.0f } };

    for (auto [value, left] : cases)
    {
        component.setModulationValue (value);
        const auto dot = dotArea();
        ASSERT_FALSE (dot.isEmpty()) << value;
        // 2.7 is half the bar's height of 5.4. The dot's left is counted from the component's
        // edge, without the bar's own x of 4.
        EXPECT_NEAR (dot.toFloat().getCentreX(), left + 2.7f, 1.0f) << value;
        EXPECT_NEAR (dot.toFloat().getCentreY(), 12.7f + 2.7f, 1.0f) << value;
    }

    look.modulationDotLeftPercent = 10.0f;
    component.setModulationValue (-1.0f);
    // The offset moves the dot by 10% of the bar's width: 392 x 10 / 100 = 39.2.
    EXPECT_NEAR (dotArea().toFloat().getCentreX(), 39.2f + 2.7f, 1.0f);

    component.setCanDrawModulation (false);
    EXPECT_TRUE (dotArea().isEmpty());
}

TEST_F (QBSliderComponentTest, TheFillStartsAtTwoAndAHalfBarHeightsAndEndsAtTheBarsRight)
{
    look.trackInsetYPercent = 40.0f;      // a bar 20 high: (4, 40, 392, 20)
    // Setting a field of the look lays nothing out, so the slider needs this call to take up the
    // new bar.
    component.resized();

    // Walks along the middle row to the first fill pixel, then to the end of that run, and returns
    // the x just past it. With no fill in the row it returns the image width, 400, which none of
    // the expectations accept.
    const auto fillEnd = [this] (double value)
    {
        component.setValue (value);
        const auto image = snapshot (component);
        int x = 0;

        while (x < image.getWidth() && pixel (image, x, 50) != fillColour)
            ++x;

        while (x < image.getWidth() && pixel (image, x, 50) == fillColour)
            ++x;

        return x;
    };

    // The fill's rounded end leaves its last pixel a little short of full.
    EXPECT_NEAR (fillEnd (0.0), 50, 1) << "2.5 bar heights";
    // Half of 392 is 196, plus the bar's x of 4.
    EXPECT_NEAR (fillEnd (50.0), 200, 1);
    EXPECT_NEAR (fillEnd (100.0), 396, 1) << "the bar's right end";
    EXPECT_TRUE (pixel (snapshot (component), 398, 50).isTransparent()) << "nothing right of the bar";
}

TEST_F (QBSliderComponentTest, APressAboveTheBarActsAtTheNearestBarPointAndRightPressesAreDropped)
{
    mouse ({ 102.0f, 2.0f }, leftButton);
    // (102 - 4) / 392 = 0.25 of the range. The y of 2, far above the bar, makes no difference.
    EXPECT_NEAR (component.slider.getValue(), 25.0, 0.01);

    mouse ({ 500.0f, 90.0f }, leftButton);
    EXPECT_EQ (component.slider.getValue(), 100.0) << "clamped onto the bar's right end";

    // A press here with the left button would set 50, so an unchanged 100 shows that the press was
    // dropped.
    mouse ({ 200.0f, 50.0f }, rightButton);
    EXPECT_EQ (component.slider.getValue(), 100.0);
}

TEST_F (QBSliderComponentTest, AValueChangeRepaintsOnlyThePercentageAndTheBar)
{
    std::vector<juce::Rectangle<int>> areas;
    component.setCachedComponentImage (new RepaintRecorder (areas));
    areas.clear();      // setting a cache repaints everything once
    const auto percentage = component.getPercentageArea();
    EXPECT_EQ (percentage, juce::Rectangle<int> (356, 16, 40, 23));

    component.setValue (75.0);
    ASSERT_FALSE (areas.empty());
    EXPECT_NE (std::find (areas.begin(), areas.end(), percentage), areas.end());

    // The union is the smallest rectangle around both, here (4, 16, 392, 37), so areas between the
    // text and the bar pass too.
    const auto allowed = percentage.getUnion (component.slider.getBounds());
    for (const auto& area : areas)
        EXPECT_TRUE (allowed.contains (area)) << area.toString();

    areas.clear();
    // 75.2 still rounds to "75%".
    component.setValue (75.2);
    EXPECT_EQ (std::find (areas.begin(), areas.end(), percentage), areas.end()) << "the same text needs no repaint";

    areas.clear();
    // The release point is (120 - 4) / 392, about 29.6% of the range, so the text has to change.
    const juce::Point<float> from (300.0f, 50.0f), to (120.0f, 50.0f);
    component.mouseDown (mouseEvent (component, from, leftButton, from));
    component.mouseDrag (mouseEvent (component, to, leftButton, from, true));
    component.mouseUp (mouseEvent (component, to, leftButton, from, true));
    EXPECT_NE (std::find (areas.begin(), areas.end(), percentage), areas.end()) << "a drag repaints the text";

    areas.clear();
    component.setModulationValue (0.5f);
    ASSERT_EQ (areas.size(), 1u);
    EXPECT_EQ (areas[0], component.getModulationBand());
    component.setModulationValue (0.5f);
    EXPECT_EQ (areas.size(), 1u) << "an unchanged value repaints nothing";

    // The component owns the recorder and outlives the local list that the recorder writes to, so
    // the recorder has to go before the test returns.
    component.setCachedComponentImage (nullptr);
}
} // namespace
