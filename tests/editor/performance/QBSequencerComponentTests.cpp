/*
 * Drives the step editor inside the waveform view with made-up mouse events and checks what
 * reaches the engine, the undo history and the screen. A press or drag writes step values to the
 * engine; the bars catch up when updateFromEngine runs. The highlighted step goes the other way,
 * from the engine's play position into the editor on a timer tick, which the tests trigger by
 * hand. The bar drawing is tested on a separate slider with its own look.
 */
#include "ModulationPageTestSupport.h"

#include "editor/performance/QBModulationWaveformComponent.h"

namespace
{
using WidgetTest::pixel;

class SequencerTest : public ModulationPageTest
{
protected:
    SequencerTest()
    {
        // Length and shape are set before the refresh, so the editor starts out showing 8 steps of
        // 100 pixels.
        engine().setSequencerLenghtStepsNumber (8);
        engine().setSelectedShapeType (QBModulationShapeTypes::Sequencer, false);
        view.setBounds (0, 0, 800, 200);
        view.updateFromEngine();
    }

    // Presses at the first point, drags through the rest and releases at the last. The list must
    // not be empty; with a single point there is a press and a release but no drag.
    void drag (std::initializer_list<juce::Point<float>> points)
    {
        const auto first = *points.begin();
        editor().mouseDown (WidgetTest::mouseEvent (editor(), first, WidgetTest::leftButton, first));

        for (auto it = points.begin() + 1; it != points.end(); ++it)
            editor().mouseDrag (WidgetTest::mouseEvent (editor(), *it, WidgetTest::leftButton, first, true));

        editor().mouseUp (WidgetTest::mouseEvent (editor(), *(points.end() - 1), {}, first, true));
    }

    QBSequencerComponent& editor()      { return *view.stepEditor; }

    QBModulationWaveformComponent view { manager() };
};
} // namespace

TEST_F (SequencerTest, APressWritesTheStepAndValueUnderTheMouse)
{
    struct Case { float x, y; int step; float value; };
    // A step is 100 pixels wide, so x 99 is step 0 and x 100 step 1. The value falls from 1 at the
    // top to 0 at the bottom: y 150 of 200 gives 0.25.
    const Case cases[] {
        { 99.0f, 100.0f, 0, 0.5f },
        { 100.0f, 0.0f, 1, 1.0f },       // the top edge
        { 450.0f, 200.0f, 4, 0.0f },     // the bottom edge
        { -40.0f, -30.0f, 0, 1.0f },     // outside: clamped
        { 900.0f, 260.0f, 7, 0.0f },
        { 799.0f, 150.0f, 7, 0.25f },
    };

    for (const auto& c : cases)
    {
        engine().resetSequence();
        // A reset step holds 0.5, which the first case expects. Starting from 0.9, a value no case
        // expects, shows that the press really wrote.
        engine().setSequencerStepValue (c.step, 0.9f);
        drag ({ { c.x, c.y } });
        EXPECT_FLOAT_EQ (engine().getSequencerStepValue (c.step), c.value) << c.x << ", " << c.y;
    }
}

TEST_F (SequencerTest, ADragIsOneUndoStepThatBringsBackEveryStepItWrote)
{
    engine().resetSequence();
    const auto start = history().getWriteIndex();
    // The points fall in steps 0, 1 and 3. Step 2 is jumped over and keeps its 0.5; a line drawn
    // between the events would have given 0.45 at its middle.
    drag ({ { 50.0f, 0.0f }, { 150.0f, 20.0f }, { 350.0f, 200.0f } });

    EXPECT_EQ (stepsSince (start), 1);
    EXPECT_FLOAT_EQ (engine().getSequencerStepValue (0), 1.0f);
    EXPECT_FLOAT_EQ (engine().getSequencerStepValue (1), 0.9f);
    EXPECT_FLOAT_EQ (engine().getSequencerStepValue (2), 0.5f);   // passed over between two events
    EXPECT_FLOAT_EQ (engine().getSequencerStepValue (3), 0.0f);

    // The bars follow the engine once the page refreshes the view.
    view.updateFromEngine();
    EXPECT_DOUBLE_EQ (editor().sliders[3]->getValue(), 0.0);

    history().undo();
    // Step 2 is left out because the drag never wrote it.
    for (int step : { 0, 1, 3 })
        EXPECT_FLOAT_EQ (engine().getSequencerStepValue (step), 0.5f) << step;
}

TEST_F (SequencerTest, ThePlayedStepIsHighlightedOnlyWhileTheEngineMovesATarget)
{
    // Without a target there is no played step, which the editor reports as -1.
    editor().timerCallback();
    EXPECT_EQ (editor().getHighlightedStep(), -1);

    addTargets (engine(), { "VOLUME LAYER 1" });
    engine().setSyncActive (false, false);
    engine().setFrequency (2.0f, false);
    juce::AudioBuffer<float> buffer (2, 15000);
    engine().process (buffer);

    editor().timerCallback();
    // A position of 0.3 would give 8 * 0.3 = 2.4, so step 2. Requiring more than 0 makes sure that
    // playback has left the first step.
    const auto step = (int) (8.0f * engine().getPosition());
    ASSERT_GT (step, 0);
    EXPECT_EQ (editor().getHighlightedStep(), step);

    // Over the step, away from its bar: the background under the highlight's colour.
    const auto image = WidgetTest::snapshot (view);
    const auto x = editor().sliders[(size_t) step]->getBounds().getCentreX();
    const auto expected = juce::Colour (QBModulationWaveformComponent::backgroundColour)
                              .overlaidWith (juce::Colour (QBSequencerComponent::highlightColour));
    // A bar above the centre line leaves the bottom free and one below it leaves the top free, so
    // the pixel is taken from the opposite side.
    const auto barIsUp = engine().getSequencerStepValue (step) > 0.5f;
    const auto shown = pixel (image, x, barIsUp ? 195 : 5);
    EXPECT_NEAR (shown.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (shown.getBlue(), expected.getBlue(), 2);

    engine().setBypassAllActive (true);
    // The highlight is worked out on a tick, so the bypass shows after the next one.
    editor().timerCallback();
    EXPECT_EQ (editor().getHighlightedStep(), -1);
}

TEST_F (SequencerTest, StepsShowABarFromTheCentreLine)
{
    QBModulationSequencerVerticalSliderLAF look;
    juce::Slider slider (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0, 0.001);
    slider.setLookAndFeel (&look);
    slider.setSize (20, 200);

    // The rows of the bar, fully white, down the middle of the step.
    struct Case { double value; int top, bottom; };
    // The value's row is (1 - value) * 200, and the bar fills the space between it and the centre
    // at 100: 0.75 gives rows 50 to 100.
    for (const auto& c : { Case { 1.0, 0, 100 }, Case { 0.0, 100, 200 }, Case { 0.75, 50, 100 } })
    {
        slider.setValue (c.value, juce::dontSendNotification);
        const auto bar = WidgetTest::boundsOf (WidgetTest::snapshot (slider).getClippedImage ({ 10, 0, 1, 200 }),
                                               [] (juce::Colour p) { return p == juce::Colours::white; });
        EXPECT_NEAR (bar.getY(), c.top, 1) << c.value;
        EXPECT_NEAR (bar.getBottom(), c.bottom, 1) << c.value;
    }

    // The middle value leaves the thin centre line alone.
    slider.setValue (0.5, juce::dontSendNotification);
    // The filter takes light pixels instead of pure white, so that a translucent line counts too.
    const auto line = WidgetTest::boundsOf (WidgetTest::snapshot (slider).getClippedImage ({ 10, 0, 1, 200 }),
                                            [] (juce::Colour p) { return p.getAlpha() > 0 && p.getRed() > 200; });
    EXPECT_LE (line.getHeight(), 2);

    // A slider does not own its look, so it lets go of it before both are destroyed.
    slider.setLookAndFeel (nullptr);
}

TEST_F (SequencerTest, AShorterSequenceHidesTheRestAndFillsTheWidth)
{
    engine().setSequencerLenghtStepsNumber (3);
    view.updateFromEngine();

    EXPECT_TRUE (editor().sliders[2]->isVisible());
    EXPECT_FALSE (editor().sliders[3]->isVisible());
    // A step is 800 / 3 = 266.67 pixels wide. The edges are rounded one by one, giving 267 for the
    // first and exactly 800 for the last, where three widths of 267 would end at 801.
    EXPECT_EQ (editor().sliders[0]->getBounds(), juce::Rectangle<int> (0, 0, 267, 200));
    EXPECT_EQ (editor().sliders[2]->getRight(), 800);
    // Step 2 starts at 533.33, so 534 is the first whole pixel inside it.
    EXPECT_EQ (editor().stepAt (534.0f), 2);
}
