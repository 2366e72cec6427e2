/*
 * Checks the view that draws a modulation shape, through its paths, pixels, repaints and timer. A
 * test sets up the engine first and then calls updateFromEngine, which carries the shape and the
 * sequence into the view. Snapshots and direct timerCallback calls take the place of a screen and
 * a running message loop. The cursor follows the engine's play position, which moves once audio
 * has been processed. For the sequencer shape the view hands over to its child stepEditor, and the
 * running timer changes sides with it.
 */
#include "ModulationPageTestSupport.h"

#include "editor/performance/QBModulationWaveformComponent.h"

namespace
{
using WidgetTest::pixel;

class ModulationWaveformTest : public ModulationPageTest
{
protected:
    ModulationWaveformTest()
    {
        view.setBounds (0, 0, 800, 200);
        view.setVisible (true);
    }

    /** Runs the engine for a while so that its play position moves off 0. */
    void play (int samples)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        engine().process (buffer);
    }

    void addTarget()    { addTargets (engine(), { "VOLUME LAYER 1" }); }

    // Can be built from manager() right here because the base class is constructed before this
    // member.
    QBModulationWaveformComponent view { manager() };
};

bool isWhite (juce::Colour c)   { return c.getBrightness() > 0.9f; }
} // namespace

TEST_F (ModulationWaveformTest, ShapePathsSpanOnePeriodAndTheSineReachesItsControlPoint)
{
    // At 100 by 100 the expected coordinates read as percentages of the view.
    const juce::Rectangle<float> area (0.0f, 0.0f, 100.0f, 100.0f);

    struct Case { int shape; juce::Rectangle<float> bounds; juce::Point<float> start; };
    // Of the bounds, the loop reads just the top and bottom; shape 0 has to span 0.5 to 97.5, the
    // others 2.5 to 97.5.
    const Case cases[] {
        { 0, { 0.0f, 0.5f, 100.0f, 97.0f }, { 0.0f, 50.0f } },
        { 1, { 0.0f, 2.5f, 100.0f, 95.0f }, { 0.0f, 97.5f } },
        { 2, { 0.0f, 2.5f, 100.0f, 95.0f }, { 0.0f, 97.5f } },
        { 3, { 0.0f, 2.5f, 100.0f, 95.0f }, { 0.0f, 97.5f } },
        { 4, { 0.0f, 2.5f, 100.0f, 95.0f }, { 0.0f, 2.5f } },
    };

    for (const auto& c : cases)
    {
        const auto path = QBModulationWaveformComponent::makeShapePath (c.shape, area);
        const auto bounds = path.getBounds();
        EXPECT_NEAR (bounds.getY(), c.bounds.getY(), 1.0e-3) << c.shape;
        EXPECT_NEAR (bounds.getBottom(), c.bounds.getBottom(), 1.0e-3) << c.shape;
        EXPECT_NEAR (bounds.getWidth(), 100.0f, 1.0e-3) << c.shape;

        // The iterator stands before the first element, so next() has to succeed once before x1
        // and y1 hold the start point.
        juce::Path::Iterator it (path);
        ASSERT_TRUE (it.next());
        EXPECT_EQ (juce::Point<float> (it.x1, it.y1), c.start) << c.shape;

        // Open: no segment closes it.
        while (it.next())
            EXPECT_NE (it.elementType, juce::Path::Iterator::closePath) << c.shape;
    }

    // An index past the last shape gives an empty path.
    EXPECT_TRUE (QBModulationWaveformComponent::makeShapePath (5, area).isEmpty());
}

TEST_F (ModulationWaveformTest, TheCurveIsStrokedAtTwoAndAHalfPercentOfTheHeight)
{
    engine().setSelectedShapeType (QBModulationShapeTypes::Square, false);
    view.updateFromEngine();
    const auto image = WidgetTest::snapshot (view);

    // The square's low half runs along 97.5 % of the height: 5 pixels thick at 200 high.
    int thick = 0;
    // Column 200 lies in the low half. A line centred on 195 covers 192.5 to 197.5: four full rows
    // and two half rows, hence 4 to 6.
    for (int y = 150; y < 200; ++y)
        thick += isWhite (pixel (image, 200, y)) ? 1 : 0;

    EXPECT_GE (thick, 4);
    EXPECT_LE (thick, 6);
    // Column 300 is still in the low half, so row 20 shows bare background and row 99 the centre
    // line.
    EXPECT_EQ (pixel (image, 300, 20), juce::Colour (QBModulationWaveformComponent::backgroundColour));
    EXPECT_EQ (pixel (image, 300, 99), juce::Colour (QBModulationWaveformComponent::lineColour));
}

TEST_F (ModulationWaveformTest, ACursorShowsOnlyWhileTheEngineMovesATarget)
{
    engine().setSelectedShapeType (QBModulationShapeTypes::Saw, false);
    engine().setSyncActive (false, false);
    engine().setFrequency (2.0f, false);
    view.updateFromEngine();
    addTarget();
    play (20000);

    // The position is a fraction of the period: 0.25 gives column 200 and row 20, while the saw is
    // still low there. The margins keep the three sampled columns inside the view.
    const auto x = (int) (800.0f * engine().getPosition());
    ASSERT_GT (x, 10);
    ASSERT_LT (x, 790);
    // A row far from the saw's line at that place.
    const auto y = x < 400 ? 20 : 180;

    // The one-pixel cursor may fall across two columns.
    const auto cursorAt = [&] { const auto image = WidgetTest::brightestIn (WidgetTest::snapshot (view), { x - 1, y, 3, 1 }); return image > 1.2f; };
    EXPECT_TRUE (cursorAt());

    // Each cursorAt() call takes a new snapshot, so the cursor has to vanish without another
    // updateFromEngine.
    engine().setBypassAllActive (true);
    EXPECT_FALSE (cursorAt());

    // The bypass is lifted first, so that the missing target alone accounts for the missing
    // cursor.
    engine().setBypassAllActive (false);
    engine().removeAllModulations();
    EXPECT_FALSE (cursorAt());
}

TEST_F (ModulationWaveformTest, AnIdleEngineGetsOneLastRepaint)
{
    view.updateFromEngine();
    ASSERT_TRUE (view.isTimerRunning());

    std::vector<juce::Rectangle<int>> repaints;
    // The view owns the recorder and repaints when it is installed, which is why the list is
    // cleared afterwards.
    view.setCachedComponentImage (new WidgetTest::RepaintRecorder (repaints));
    repaints.clear();

    // The first tick may still draw; the other four must find nothing to do.
    for (int tick = 0; tick < 5; ++tick)
        view.timerCallback();

    EXPECT_EQ (repaints.size(), 1u);
    EXPECT_TRUE (view.isIdle());
    // The view outlives this function but the recorder's list does not, so the recorder has to go
    // first.
    view.setCachedComponentImage (nullptr);
}

TEST_F (ModulationWaveformTest, EmptyViewsPaintWithoutFault)
{
    juce::Image image (juce::Image::ARGB, 4, 4, true);

    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (0, 50), juce::Point<int> (50, 0), juce::Point<int> (1, 1) })
    {
        for (auto shape : { QBModulationShapeTypes::Sine, QBModulationShapeTypes::Sequencer })
        {
            engine().setSelectedShapeType (shape, false);
            view.setSize (size.x, size.y);
            view.updateFromEngine();
            juce::Graphics g (image);
            view.paint (g);
            // Calling paint directly leaves out the children, so the editor's overlay is painted
            // separately.
            view.stepEditor->paintOverChildren (g);
        }
    }
}

TEST_F (ModulationWaveformTest, TheSequencerShapeSwapsTheCurveForTheStepEditor)
{
    engine().setSequencerStepValue (2, 0.75f);
    engine().setSequencerLenghtStepsNumber (8);
    engine().setSelectedShapeType (QBModulationShapeTypes::Sequencer, false);
    view.updateFromEngine();

    auto& editor = *view.stepEditor;
    EXPECT_TRUE (editor.isVisible());
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_FALSE (view.isTimerRunning());
    EXPECT_DOUBLE_EQ (editor.sliders[2]->getValue(), 0.75);

    for (int i = 0; i < QBSequencerComponent::numSteps; ++i)
        EXPECT_EQ (editor.sliders[(size_t) i]->isVisible(), i < 8) << i;

    // Eight steps share 800 pixels, 100 each: step 1 starts at 100 and step 7 ends at 800.
    EXPECT_EQ (editor.sliders[7]->getRight(), 800);
    EXPECT_EQ (editor.sliders[1]->getX(), 100);

    // Hidden steps keep their old values.
    const auto hiddenValue = editor.sliders[20]->getValue();
    // Step 20 lies beyond the length of 8, so the refresh must pass it over although the engine's
    // value changes.
    engine().setSequencerStepValue (20, 0.95f);
    view.updateFromEngine();
    EXPECT_DOUBLE_EQ (editor.sliders[20]->getValue(), hiddenValue);

    engine().setSelectedShapeType (QBModulationShapeTypes::Triangle, false);
    view.updateFromEngine();
    EXPECT_FALSE (editor.isVisible());
    EXPECT_FALSE (editor.isTimerRunning());
    EXPECT_TRUE (view.isTimerRunning());
}
