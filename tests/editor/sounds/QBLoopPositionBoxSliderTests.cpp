#include "../framework/WidgetTestSupport.h"

#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBFonts.h"
#include "editor/sounds/QBLoopPositionBoxSlider.h"
#include "editor/sounds/QBRangeSlidersBox.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

class QBLoopPositionBoxSliderTest : public ::testing::Test
{
protected:
    QBLoopPositionBoxSliderTest()
    {
        page.show (box, { 10, 10, 200, 40 });
        page.show (range, { 10, 60, 300, 40 });
    }

    juce::Colour titleColour() const    { return box.titleLabel.findColour (juce::Label::textColourId); }

    /** A press and release at this point of the box, beside its number. */
    void clickBox (juce::Point<float> at)
    {
        juce::Component& plate = box;
        plate.mouseDown (mouseEvent (box, at, leftButton, at));
        plate.mouseUp (mouseEvent (box, at, leftButton, at));
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
    Page page { lookAndFeel };
    QBLoopPositionBoxSlider box { "END LOOP" };
    QBRangeSlidersBox range { "VELOCITY" };
};

TEST_F (QBLoopPositionBoxSliderTest, SyncModeShowsBarsAndBeatsUpToTheMaximum)
{
    box.maxBeats = 16;
    box.setSyncMode (true);
    EXPECT_TRUE (box.getToggleState());

    const std::pair<double, const char*> cases[] {
        { 16.0, "5.1" }, { 17.0, "MAX" }, { 0.0, "1.1" }, { 5.0, "2.2" }, { 7.0, "2.4" }, { 8.0, "3.1" },
        { 2.5, "1.3" }, { 3.5, "2.1" },     // halves to the even neighbour
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (box.boxSlider.getTextFromValue (value), text) << value;

    // The shown text follows the owner's maximum once the text is refreshed.
    box.boxSlider.setValue (17.0, juce::dontSendNotification);
    box.maxBeats = 20;
    box.boxSlider.updateText();
    EXPECT_EQ (box.boxSlider.getTextFromValue (box.boxSlider.getValue()), "5.2");

    // Typed texts read as whole beat counts: "2.3" is 2 beats, not bar 2 beat 3.
    const std::pair<const char*, double> typed[] { { "2.3", 2.0 }, { " 12x", 12.0 }, { "-3", -3.0 }, { "beats", 0.0 }, { "", 0.0 } };

    for (const auto& [text, value] : typed)
        EXPECT_EQ (box.boxSlider.getValueFromText (text), value) << text;
}

TEST_F (QBLoopPositionBoxSliderTest, FractionModeShowsPercentWithTwoDecimals)
{
    // Before any mode is set the framework's own number text stands.
    EXPECT_EQ (box.boxSlider.getTextFromValue (37.0), "37");

    box.setSyncMode (true);
    box.setSyncMode (false);
    EXPECT_FALSE (box.getToggleState());
    EXPECT_EQ (box.boxSlider.getTextFromValue (37.0), "37.00%");
    EXPECT_EQ (box.boxSlider.getTextFromValue (12.5), "12.50%");
    EXPECT_EQ (box.boxSlider.getValueFromText ("12.5%"), 12.5);
    EXPECT_EQ (box.boxSlider.getValueFromText ("none"), 0.0);

    // The number the box shows switches with the mode.
    box.boxSlider.setValue (8.0, juce::dontSendNotification);
    box.setSyncMode (true);
    EXPECT_EQ (box.boxSlider.getTextFromValue (box.boxSlider.getValue()), "3.1");
}

TEST_F (QBLoopPositionBoxSliderTest, AClickBesideTheNumberTogglesTheModeFlagAndADragOnItDoesNot)
{
    int clicks = 0;
    box.onClick = [&] { ++clicks; };
    box.setSyncMode (false);
    EXPECT_EQ (titleColour(), juce::Colour (0xff9395aa));

    // On the title (which lets clicks through to the box).
    const auto onTitle = box.titleLabel.getBounds().getCentre().toFloat();
    clickBox (onTitle);
    EXPECT_TRUE (box.getToggleState());
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (titleColour(), juce::Colour (0xff00ffae));
    EXPECT_EQ (box.getComponentAt (onTitle.toInt()), &box) << "the title takes no clicks itself";

    // Dragging the number changes its value, not the flag.
    auto& number = box.boxSlider;
    number.setValue (50.0, juce::dontSendNotification);
    const auto start = number.getLocalBounds().getCentre().toFloat();
    number.mouseDown (mouseEvent (number, start, leftButton, start));
    number.mouseDrag (mouseEvent (number, start.translated (0.0f, -20.0f), leftButton, start, true));
    number.mouseUp (mouseEvent (number, start.translated (0.0f, -20.0f), leftButton, start, true));
    EXPECT_GT (number.getValue(), 50.0);
    EXPECT_TRUE (box.getToggleState());
    EXPECT_EQ (clicks, 1);

    // A second click turns it back; the owner's answer sets the same flag without a click.
    clickBox (onTitle);
    EXPECT_FALSE (box.getToggleState());
    EXPECT_EQ (titleColour(), juce::Colour (0xff9395aa));
    box.setSyncMode (true);
    EXPECT_EQ (titleColour(), juce::Colour (0xff00ffae));
    EXPECT_EQ (clicks, 2);
}

TEST_F (QBLoopPositionBoxSliderTest, LoopBoxLaysOutAsATitledBox)
{
    EXPECT_TRUE (box.isOpaque());
    EXPECT_EQ (box.boxSlider.getSliderStyle(), juce::Slider::LinearBarVertical);
    EXPECT_EQ (box.boxSlider.getMaximum(), 100.0);
    EXPECT_EQ (box.boxSlider.getInterval(), 1.0);
    EXPECT_FLOAT_EQ (box.stepperLook.labelFontHeightPercent, 40.0f);

    // Title from trunc(20.6262 % of 40) = 8 over 55 % of 200; the number half the width, ending
    // trunc(20.5 % of 40) = 8 from the right.
    EXPECT_EQ (box.titleLabel.getBounds(), juce::Rectangle<int> (8, 0, 110, 40));
    EXPECT_EQ (box.boxSlider.getBounds(), juce::Rectangle<int> (92, 0, 100, 40));
    EXPECT_FLOAT_EQ (box.titleLabel.getFont().getHeight(), QBFonts::getSemiBoldFont (16.0f, 0.1f).getHeight());

    const auto image = snapshot (box);
    EXPECT_EQ (pixel (image, 0, 0), juce::Colour (0xff25252f));
    EXPECT_EQ (pixel (image, 60, 2), juce::Colour (0xff1c1c23));
}

TEST_F (QBLoopPositionBoxSliderTest, RangeBoxSplitsTitleLowAndHighWithADashBetween)
{
    EXPECT_EQ (range.titleLabel.getBounds(), juce::Rectangle<int> (0, 0, 145, 40));
    EXPECT_EQ (range.lowSlider.getBounds(), juce::Rectangle<int> (145, 0, 77, 40));
    EXPECT_EQ (range.highSlider.getBounds(), juce::Rectangle<int> (222, 0, 78, 40));
    EXPECT_NEAR (range.getDashArea().getX(), 216.6f, 0.05f);
    EXPECT_NEAR (range.getDashArea().getHeight(), 3.0f, 1.0e-4f);
    EXPECT_EQ (range.titleLabel.getJustificationType(), juce::Justification::centredRight);

    for (auto* slider : { &range.lowSlider, &range.highSlider })
    {
        EXPECT_EQ (slider->getMinimum(), 0.0);
        EXPECT_EQ (slider->getMaximum(), 127.0);
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearBarVertical);
    }

    // The box does not tie its numbers together.
    range.lowSlider.setValue (120.0);
    range.highSlider.setValue (3.0);
    EXPECT_EQ (range.lowSlider.getValue(), 120.0);
    EXPECT_EQ (range.highSlider.getValue(), 3.0);

    const auto image = snapshot (range);
    EXPECT_EQ (pixel (image, 0, 0), juce::Colour (0xff25252f));
    EXPECT_EQ (pixel (image, 218, 20), juce::Colours::white) << "the dash";
    EXPECT_EQ (pixel (image, 60, 2), juce::Colour (0xff1c1c23));
}
} // namespace
