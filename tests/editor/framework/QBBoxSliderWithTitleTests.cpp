/*
 * Exercises a titled slider box and the look of a stepper slider by sending them made-up mouse
 * events and reading pixels back from snapshots. Both fixtures place their widget on a page that
 * carries the default look, and give it a start value without notifying anyone, so each test
 * begins from a known size and value. The box tests follow presses and drags into the slider and
 * out to its parent. The stepper tests change public fields of the look, let the slider pick them
 * up, and measure what is then drawn.
 */
#include "WidgetTestSupport.h"

#include "editor/framework/QBBoxSliderWithTitle.h"
#include "editor/framework/QBDefaultLAF.h"
#include "editor/framework/QBFonts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace WidgetTest;

/** Records the right presses its box passes up. */
struct RecordingBox : QBBoxSliderWithTitle
{
    RecordingBox() : QBBoxSliderWithTitle ("RATE") {}

    // The base class is not called, so a press that arrives here is recorded and has no other
    // effect. The position is relative to this box, while the original component still names the
    // child that was pressed first.
    void mouseDown (const juce::MouseEvent& e) override
    {
        pressesSeen.push_back (e.getPosition());
        originators.push_back (e.originalComponent);
    }

    std::vector<juce::Point<int>> pressesSeen;
    std::vector<juce::Component*> originators;
};

class QBBoxSliderWithTitleTest : public ::testing::Test
{
protected:
    QBBoxSliderWithTitleTest()
    {
        // The expected bounds further down are percentages of this 200 x 40 size, so changing it
        // changes them too.
        page.show (box, { 10, 10, 200, 40 });
        // The middle of the range leaves room for a drag in both directions.
        box.slider.setValue (50.0, juce::dontSendNotification);
    }

    /** A left drag on the box from its middle by `dy` pixels (negative is up), then release. */
    void drag (float dy)
    {
        auto& slider = box.slider;
        const auto start = slider.getLocalBounds().getCentre().toFloat();
        // Each event carries `start` as the place of the press, because the distance dragged is
        // measured from there. All coordinates are the slider's own.
        slider.mouseDown (mouseEvent (slider, start, leftButton, start));
        slider.mouseDrag (mouseEvent (slider, start.translated (0.0f, dy), leftButton, start, true));
        slider.mouseUp (mouseEvent (slider, start.translated (0.0f, dy), leftButton, start, true));
    }

    // Must stay the first member: members are built in this order and destroyed in reverse, so
    // JUCE is running before the first component exists and until the last one is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    // Holding the shared pointer keeps the images alive for as long as the fixture's widgets may
    // draw them.
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBDefaultLAF lookAndFeel;
    Page page { lookAndFeel };
    // Declared after the page and the look, so it is destroyed before both.
    RecordingBox box;
};

TEST_F (QBBoxSliderWithTitleTest, RangesOverWholeNumbersFromZeroToAHundred)
{
    EXPECT_EQ (box.slider.getMinimum(), 0.0);
    EXPECT_EQ (box.slider.getMaximum(), 100.0);
    EXPECT_EQ (box.slider.getInterval(), 1.0);
    EXPECT_EQ (box.slider.getSliderStyle(), juce::Slider::LinearBarVertical);
    EXPECT_TRUE (box.isOpaque());
}

TEST_F (QBBoxSliderWithTitleTest, DraggingMovesTheValueFromWhereThePressStartedInWholeSteps)
{
    // 250 pixels span the whole range: 25 pixels up is 10 more.
    drag (-25.0f);
    EXPECT_EQ (box.slider.getValue(), 60.0);

    // This drag starts from the 60 left by the one before: 7.3 pixels down is 7.3 / 250 x 100 =
    // 2.92 less, so 57.08, which rounds to 57.
    drag (7.3f);
    EXPECT_EQ (box.slider.getValue(), 57.0) << "2.92 down, rounded while dragging";
    EXPECT_EQ (box.slider.getValue(), std::round (box.slider.getValue()));

    // A thousand pixels would be 400 more, so the value has to stop at the maximum.
    drag (-1000.0f);
    EXPECT_EQ (box.slider.getValue(), 100.0);
}

TEST_F (QBBoxSliderWithTitleTest, WholeValuesOnlyWhileDragging)
{
    EXPECT_EQ (box.slider.snapValue (12.4, juce::Slider::absoluteDrag), 12.0);
    EXPECT_EQ (box.slider.snapValue (12.6, juce::Slider::velocityDrag), 13.0);
    // Outside a drag the value comes back unchanged, fraction included, so the rounding belongs to
    // the two drag modes above.
    EXPECT_EQ (box.slider.snapValue (12.4, juce::Slider::notDragging), 12.4);
}

TEST_F (QBBoxSliderWithTitleTest, ARightPressGoesToTheParentAndNeverChangesTheValue)
{
    drag (-25.0f);  // a left drag first, so that the slider has a drag to resume
    ASSERT_EQ (box.slider.getValue(), 60.0);

    auto& slider = box.slider;
    const juce::Point<float> at (20.0f, 20.0f);
    // The full gesture is sent, not just the press. Its 100 pixels upwards would add 40 and take
    // the value from 60 to 100 if the slider treated it as a drag.
    slider.mouseDown (mouseEvent (slider, at, rightButton, at));
    slider.mouseDrag (mouseEvent (slider, at.translated (0.0f, -100.0f), rightButton, at, true));
    slider.mouseUp (mouseEvent (slider, at.translated (0.0f, -100.0f), rightButton, at, true));

    EXPECT_EQ (slider.getValue(), 60.0);
    // Has to be an assertion, since the lines below index the first element.
    ASSERT_EQ (box.pressesSeen.size(), 1u);
    // The slider sits at (92, 0) in the box, so a press at (20, 20) on it arrives as (112, 20).
    EXPECT_EQ (box.pressesSeen[0], (at.toInt() + slider.getPosition())) << "in the parent's coordinates";
    EXPECT_EQ (box.originators[0], &slider);
}

TEST_F (QBBoxSliderWithTitleTest, TitleAndBoxTakeTheirShareOfThePlate)
{
    // Title at trunc(20.6262 % of 40) = 8, 55 % of the width; the box half the width, ending
    // trunc(20.5 % of 40) = 8 from the right.
    EXPECT_EQ (box.titleLabel.getBounds(), juce::Rectangle<int> (8, 0, 110, 40));
    // The slider is half of 200 wide and ends at 200 - 8 = 192, so it starts at 92 and overlaps
    // the title, which runs from 8 to 118.
    EXPECT_EQ (box.slider.getBounds(), juce::Rectangle<int> (92, 0, 100, 40));
    EXPECT_FLOAT_EQ (box.titleLabel.getFont().getHeight(), QBFonts::getSemiBoldFont (16.0f, 0.1f).getHeight());
    // Both start out true, so a false read afterwards must have come from the label.
    bool clicksOnTitle = true, clicksOnChildren = true;
    box.titleLabel.getInterceptsMouseClicks (clicksOnTitle, clicksOnChildren);
    EXPECT_FALSE (clicksOnTitle);

    // The plate: its background at the corners, the rounded plate inside.
    const auto image = snapshot (box);
    EXPECT_EQ (pixel (image, 0, 0), QBUI::themeBoxColour);
    // This point lies left of the slider's edge at 92 and close to the top, where the plate shows.
    EXPECT_EQ (pixel (image, 60, 2), QBUI::themeDeepColour);
}

//==============================================================================
class QBStepperSliderLAFTest : public ::testing::Test
{
protected:
    QBStepperSliderLAFTest()
    {
        slider.setSliderStyle (juce::Slider::LinearBarVertical);
        slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        // A look set on the slider itself wins over the one it would inherit from the page.
        slider.setLookAndFeel (&lookAndFeel);
        // The range has to come before the value, because setValue clamps to the range in force
        // and 440 lies outside a slider's default one.
        slider.setRange (0.0, 1000.0, 1.0);
        slider.setValue (440.0, juce::dontSendNotification);
        page.show (slider, { 0, 0, 120, 40 });
    }

    // Detaches the look while both objects still exist, so the slider is not left pointing at it
    // during teardown.
    ~QBStepperSliderLAFTest() override   { slider.setLookAndFeel (nullptr); }

    // Blanks the number so that whatever is still drawn comes from the look's own parts. Replacing
    // the function does not refresh the text by itself, hence the explicit update.
    void hideValue()
    {
        slider.textFromValueFunction = [] (double) { return juce::String(); };
        slider.updateText();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<QBImages> images = QBImages::getOrCreate();
    QBDefaultLAF pageLook;
    Page page { pageLook };
    QBStepperSliderLAF lookAndFeel;
    juce::Slider slider;
};

TEST_F (QBStepperSliderLAFTest, WithEveryFlagOffOnlyTheValueTextIsDrawn)
{
    auto image = snapshot (slider);
    const auto drawn = boundsOf (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
    EXPECT_FALSE (drawn.isEmpty());
    EXPECT_NEAR (drawn.getCentreX(), 60, 3) << "the value, centred";
    // Forcing the alpha to full strips the edge coverage, so smoothed edge pixels still count as
    // white and just a different hue would be found. An empty rectangle means none was.
    EXPECT_EQ (boundsOf (image, [] (juce::Colour c) { return c.getAlpha() > 0 && c.withAlpha (1.0f) != juce::Colours::white; }),
               juce::Rectangle<int>()) << "in the text colour only";

    hideValue();
    image = snapshot (slider);
    EXPECT_TRUE (boundsOf (image, [] (juce::Colour c) { return c.getAlpha() > 0; }).isEmpty())
        << "no body, no marker, no unit";
}

TEST_F (QBStepperSliderLAFTest, TheUnitIsHzInTheTextColourAtItsPlace)
{
    // Without this the digits would be counted as part of the unit's bounds.
    hideValue();
    lookAndFeel.drawUnit = true;

    const auto image = snapshot (slider);
    const auto unit = boundsOf (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
    EXPECT_GT (countColour (image, image.getBounds(), juce::Colour (0xff9395aa)), 0);

    // Edge pixels differ from the colour only by the rounding of their coverage.
    const auto other = boundsOf (image, [] (juce::Colour c)
    {
        const juce::Colour unit (0xff9395aa);
        // Fainter pixels are skipped: the image stores colours multiplied by alpha, so a low alpha
        // gives back a coarse colour.
        return c.getAlpha() > 128 && (std::abs (c.getRed() - unit.getRed()) > 2 || std::abs (c.getBlue() - unit.getBlue()) > 2);
    });
    EXPECT_TRUE (other.isEmpty());

    // Centred in (66.1 % of 120, 27.1 % of 40, 45.0461 % of 40, 40).
    EXPECT_NEAR (unit.getCentreX(), 79.32f + 9.0f, 2.0f);
    // The unit's box starts at 66.1 % of 120 = 79.32 and is 45.0461 % of 40 = 18.02 wide, which
    // puts its middle about 9 further on. No pixel may start before the truncated edge.
    EXPECT_GE (unit.getX(), 79);
}

TEST_F (QBStepperSliderLAFTest, TheValueBoxTakesTheLooksSettings)
{
    lookAndFeel.textBoxComponentID = "RATE_BOX";
    lookAndFeel.textJustification = juce::Justification::centredRight;
    // Makes the slider build its text box again from the look. The two fields above must be set
    // first, as the existing box would not pick them up.
    slider.lookAndFeelChanged();

    // Fetched after the rebuild, since a pointer taken earlier would refer to the deleted box. The
    // cast also checks that the look supplied its own kind of label.
    auto* box = dynamic_cast<QBStepperSliderLAF::StepperSliderTextBox*> (slider.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getComponentID(), "RATE_BOX");
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colours::white);
    // The font follows the box's height: a 40 pixel box gives 40 x 28.59 / 100 = 11.44.
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (*box).getHeight(),
                     QBFonts::getSemiBoldFont ((float) box->getHeight() * 28.59f / 100.0f, 0.1f).getHeight());

    // Typing: white text on a transparent editor that reaches 3 % of the height above and below.
    box->showEditor();
    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colours::white);
    EXPECT_TRUE (editor->findColour (juce::TextEditor::backgroundColourId).isTransparent());
    // At a height of 40, 3 % is 1.2, which counts as one whole pixel: the editor starts at -1 and
    // is two pixels taller than the box.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, -1, box->getWidth(), box->getHeight() + 2));
    // Passing true discards what was typed, so the slider's value is left alone.
    box->hideEditor (true);
}
} // namespace
