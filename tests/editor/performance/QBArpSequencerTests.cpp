// The step lanes and the step strip of the arpeggiator page: their texts, the mouse painting of
// an open lane, the strip's length drag, and what reaches the engines and the undo history.

#include "ArpPageTestSupport.h"

#include "engine/sampler/QBLayer.h"

namespace
{
using namespace WidgetTest;

// Tests paint by handing made-up mouse events straight to a step of a lane or to the strip, then
// read the result from the layer's engine, from the page's own widgets and from the undo history.
// Engine setters prepare the starting values. A lane has 32 steps even when the sequence is
// shorter, and the volume lane is the open one at the start.
class StepEditorTest : public ArpPageTest
{
protected:
    using Type = QBArpSequencerType;

    QBArpSequencer::SliderBox& step (Type type, int index)  { return *lane (type).steps[(size_t) index]; }

    /** A point on step `index` of the lane at `proportion` of its height from the bottom, in
        the coordinates of step `from`. */
    juce::Point<float> at (Type type, int from, int index, float proportion)
    {
        // Pixel y grows downwards, so the proportion is turned round: 0.9 lands a tenth of the
        // height below the top. The x is 10 pixels inside the target step.
        auto& l = lane (type);
        const auto inLane = juce::Point<float> ((float) l.steps[(size_t) index]->getX() + 10.0f,
                                                (1.0f - proportion) * (float) l.steps[0]->getHeight());
        // The event goes to the pressed step, so its position must be relative to that step. For a
        // target further left the x becomes negative, and for one further right it exceeds the
        // step's width.
        return inLane - l.steps[(size_t) from]->getPosition().toFloat();
    }

    /** A press on step `from`, drags through `to`, and a release, with these buttons. */
    void drag (Type type, int from, std::initializer_list<std::pair<int, float>> points, juce::ModifierKeys mods)
    {
        // Each event of the gesture goes to the step that was pressed, as JUCE keeps sending drags
        // to the component that took the press. The list must not be empty, since its first entry
        // gives the height of the press.
        auto& s = step (type, from);
        const auto down = at (type, from, from, points.begin()->second);
        s.mouseDown (mouseEvent (s, down, mods, down));

        for (auto [index, proportion] : points)
            s.mouseDrag (mouseEvent (s, at (type, from, index, proportion), mods, down, true));

        // The release reports the position of the press and not the last point of the drag.
        s.mouseUp (mouseEvent (s, down, mods, down));
    }

    const juce::ModifierKeys shiftLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
};

TEST_F (StepEditorTest, CollapsedBoxesShowAndReadTheirValues)
{
    // Pan is written as a side letter and an amount, with C for the centre. Density holds a
    // position in the list 1, 2, 3, 4, 6, 8, so value 4 reads "6" and value 5 reads "8".
    const struct { Type type; double value; const char* text; } shows[] {
        { Type::volume, 1.0, "100" }, { Type::volume, 0.5, "50" }, { Type::volume, 0.0, "0" },
        { Type::pan, 0.0, "C" }, { Type::pan, -20.0, "L20" }, { Type::pan, 20.0, "R20" }, { Type::pan, -50.0, "L50" },
        { Type::density, 0.0, "1" }, { Type::density, 1.0, "2" }, { Type::density, 2.0, "3" }, { Type::density, 3.0, "4" },
        { Type::density, 4.0, "6" }, { Type::density, 5.0, "8" },
        { Type::octave, -1.0, "-1" }, { Type::octave, 1.0, "1" },
    };

    for (const auto& c : shows)
        EXPECT_EQ (step (c.type, 0).getTextFromValue (c.value), c.text) << (int) c.type << " " << c.value;

    // Reading is more tolerant than writing. A pan without a letter counts as right, so "7" gives
    // 7. A density of "5" is not in the list and gives position 4, the entry for 6.
    const struct { Type type; const char* text; double value; } reads[] {
        { Type::volume, "50", 0.5 }, { Type::volume, "100", 1.0 },
        { Type::pan, "C", 0.0 }, { Type::pan, "L20", -20.0 }, { Type::pan, "R20", 20.0 }, { Type::pan, "7", 7.0 },
        { Type::density, "8", 5.0 }, { Type::density, "6", 4.0 }, { Type::density, "5", 4.0 }, { Type::density, "3", 2.0 },
        { Type::density, "1", 0.0 },
    };

    for (const auto& c : reads)
        EXPECT_DOUBLE_EQ (step (c.type, 0).getValueFromText (c.text), c.value) << (int) c.type << " " << c.text;

    // A random octave of 2 shows as 1; the engine keeps 2.
    shown().setOctIndexForStep (6, 2);
    EXPECT_DOUBLE_EQ (step (Type::octave, 6).getValue(), 1.0);
    // Showing the limited value must not write it back, or merely displaying the page would change
    // the pattern.
    EXPECT_EQ (shown().getStep (6).octIndex.load(), 2);
}

TEST_F (StepEditorTest, ValuesTypedIntoABoxReachTheEngine)
{
    auto& box = step (Type::pan, 3);
    // The synchronous notification runs the listeners before setValue returns, so the engine can
    // be checked on the very next line.
    box.setValue (box.getValueFromText ("L20"), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (shown().getStep (3).pan.load(), -20.0f);

    auto& density = step (Type::density, 9);
    density.setValue (density.getValueFromText ("8"), juce::sendNotificationSync);
    // The engine stores the position in the density list, 5, and not the typed 8.
    EXPECT_EQ (shown().getStep (9).density.load(), 5);

    // Collapsed lanes carry a value box over each step; the open one none.
    EXPECT_EQ (box.getTextBoxPosition(), juce::Slider::TextBoxAbove);
    EXPECT_TRUE (box.isTextBoxEditable());
    EXPECT_EQ (step (Type::volume, 3).getTextBoxPosition(), juce::Slider::NoTextBox);
}

TEST_F (StepEditorTest, AFastDragDrawsALineAcrossTheStepsItSkips)
{
    const auto index = history().getWriteIndex();
    // Two points are sent, on steps 3 and 9. Steps 4 to 8 get no event of their own, so their
    // values must come from the line drawn between the two.
    drag (Type::volume, 3, { { 3, 0.5f }, { 9, 0.9f } }, leftButton);

    EXPECT_EQ (stepsSince (index), 1) << "one gesture, one step";
    EXPECT_NEAR (shown().getStep (3).volume.load(), 0.5f, 0.013f);
    EXPECT_NEAR (shown().getStep (9).volume.load(), 0.9f, 0.013f);

    // The line is computed from the end values the engine really holds, because they can differ
    // slightly from the 0.5 and 0.9 asked for. With exact ends, step 6 would be 0.5 + 3 * 0.4 / 6
    // = 0.7.
    const auto from = shown().getStep (3).volume.load(), to = shown().getStep (9).volume.load();

    for (int k = 4; k <= 8; ++k)
        EXPECT_NEAR (shown().getStep (k).volume.load(), from + (float) (k - 3) * (to - from) / 6.0f, 0.0011f) << k;

    EXPECT_FLOAT_EQ (shown().getStep (2).volume.load(), 1.0f) << "untouched";
    EXPECT_FLOAT_EQ (shown().getStep (10).volume.load(), 1.0f) << "untouched";

    // Backwards too, and the page shows what the engine holds.
    drag (Type::volume, 20, { { 20, 0.2f }, { 16, 0.6f } }, leftButton);
    // Step 18 is halfway between 20 at 0.2 and 16 at 0.6, hence 0.4.
    EXPECT_NEAR (shown().getStep (18).volume.load(), 0.4f, 0.02f);
    EXPECT_NEAR (step (Type::volume, 18).getValue(), (double) shown().getStep (18).volume.load(), 1.0e-6);

    // One undo takes back the whole second gesture. The first drag never touched step 18, so it
    // returns to its starting 1.0.
    history().undo();
    EXPECT_FLOAT_EQ (shown().getStep (18).volume.load(), 1.0f);
    EXPECT_DOUBLE_EQ (step (Type::volume, 18).getValue(), 1.0) << "undo shows at once";
}

TEST_F (StepEditorTest, RightDragsDrawTheDefaultAndShiftDragsSetAllSteps)
{
    // Neither the default 1.0 nor the painted 0.7 equals 0.3, so each step shows clearly whether
    // it was reset, painted or left alone.
    for (int k = 0; k < 32; ++k)
        shown().setVolumeForStep (k, 0.3f);

    // The height of 0.7 must have no effect, as a right drag takes just the steps from the mouse
    // and the value from the lane's default.
    drag (Type::volume, 5, { { 5, 0.7f }, { 6, 0.7f } }, rightButton);
    EXPECT_FLOAT_EQ (shown().getStep (5).volume.load(), 1.0f) << "the volume's default";
    EXPECT_FLOAT_EQ (shown().getStep (6).volume.load(), 1.0f);
    EXPECT_FLOAT_EQ (shown().getStep (7).volume.load(), 0.3f);

    const auto index = history().getWriteIndex();
    // A single point at the bottom of step 1 is enough to set the 32 steps to 0, and it still
    // counts as one undo step.
    drag (Type::volume, 1, { { 1, 0.0f } }, shiftLeft);
    EXPECT_EQ (stepsSince (index), 1);

    for (int k = 0; k < 32; ++k)
        EXPECT_FLOAT_EQ (shown().getStep (k).volume.load(), 0.0f) << "every step, past the length too: " << k;

    // Another lane's default is 0.
    press (*panel->laneTabs[(size_t) Type::pan], leftButton);
    // The pan starts away from the centre, since a reset to 0 could not be told from doing nothing
    // otherwise.
    shown().setPanForStep (4, 30.0f);
    drag (Type::pan, 4, { { 4, 0.9f } }, rightButton);
    EXPECT_FLOAT_EQ (shown().getStep (4).pan.load(), 0.0f);

    // The top of the pan lane is 50, its far right.
    drag (Type::pan, 2, { { 2, 1.0f } }, shiftLeft);

    for (int k = 0; k < 32; ++k)
        EXPECT_FLOAT_EQ (shown().getStep (k).pan.load(), 50.0f) << k;
}

TEST_F (StepEditorTest, ADoubleClickResetsOneStepAsOneGesture)
{
    shown().setVolumeForStep (12, 0.2f);
    shown().setVolumeForStep (13, 0.2f);

    auto& s = step (Type::volume, 12);
    const auto point = at (Type::volume, 12, 12, 0.2f);
    const auto index = history().getWriteIndex();
    s.mouseDown (mouseEvent (s, point, leftButton, point));
    // The double click is sent between press and release, so the reset falls within the same
    // gesture and adds no second undo step. The press itself is at height 0.2, so the final 1.0
    // can only come from the double click.
    s.mouseDoubleClick (mouseEvent (s, point, leftButton, point));
    s.mouseUp (mouseEvent (s, point, leftButton, point));

    EXPECT_FLOAT_EQ (shown().getStep (12).volume.load(), 1.0f);
    EXPECT_FLOAT_EQ (shown().getStep (13).volume.load(), 0.2f);
    EXPECT_EQ (stepsSince (index), 1);
}

TEST_F (StepEditorTest, LinkedLayersTakeThePaintedSteps)
{
    // Layers 0 and 3 are linked while layer 1 is left out, so the test sees both that the paint is
    // passed on and that it stops at unlinked layers.
    manager().getLayer (0).setLink (true, true);
    manager().getLayer (3).setLink (true, true);

    drag (Type::volume, 0, { { 0, 0.5f }, { 2, 0.5f } }, leftButton);

    // The linked layer is compared with the painted one and not with 0.5, so the exact value that
    // the mouse height gives does not matter.
    for (int k = 0; k <= 2; ++k)
        EXPECT_FLOAT_EQ (arp (3).getStep (k).volume.load(), shown().getStep (k).volume.load()) << k;

    EXPECT_FLOAT_EQ (arp (1).getStep (1).volume.load(), 1.0f) << "not linked";
}

TEST_F (StepEditorTest, DiceAndResetChangeTheLaneAsOneStepEach)
{
    // A fixed seed makes the dice give the same values on each run.
    shown().setRandomSeed (7);
    auto& octave = lane (Type::octave);

    auto index = history().getWriteIndex();
    click (*octave.diceButton, leftButton);
    EXPECT_EQ (stepsSince (index), 1);

    auto changed = 0;

    for (int k = 0; k < 32; ++k)
    {
        // The dice may leave some steps at 0, so the test counts the changed ones and asks for at
        // least one.
        changed += shown().getStep (k).octIndex.load() != 0 ? 1 : 0;
        // The engine may hold octaves beyond the range of the box, so its value is limited to
        // -1..1 before the comparison: 2 must show as 1.
        EXPECT_DOUBLE_EQ (octave.steps[(size_t) k]->getValue(), juce::jlimit (-1, 1, shown().getStep (k).octIndex.load())) << k;
    }

    EXPECT_GT (changed, 0);

    // The index is read again so that the reset is counted apart from the dice.
    index = history().getWriteIndex();
    click (*octave.resetButton, leftButton);
    EXPECT_EQ (stepsSince (index), 1);

    for (int k = 0; k < 32; ++k)
        EXPECT_EQ (shown().getStep (k).octIndex.load(), 0) << k;
}

TEST_F (StepEditorTest, TheOpenLaneDrawsBarsAndTheOthersValueBoxes)
{
    // The page's pack colours are refreshed before the snapshot, so that the bar is drawn in the
    // colour read on the next line.
    panel->updatePackColours();
    const auto colour = manager().getLibraryManager().getPackColour (0);
    shown().setVolumeForStep (0, 0.5f);

    // A half-full volume bar: the pack colour in its lower half, the dark step above.
    auto& bar = step (Type::volume, 0);
    const auto image = snapshot (bar);
    const auto x = bar.getWidth() / 2;
    // Three quarters of the way down is inside the filled half, and one quarter is above it. Both
    // points keep well away from the edge at the middle.
    EXPECT_EQ (pixel (image, x, bar.getHeight() * 3 / 4), colour);
    EXPECT_EQ (pixel (image, x, bar.getHeight() / 4), juce::Colour (0xff25252f));

    // A collapsed box: the dark square with the value's text; the running step lit.
    auto& box = step (Type::density, 2);
    const auto boxImage = snapshot (box);
    EXPECT_EQ (pixel (boxImage, box.getWidth() / 2, 5), juce::Colour (0xff25252f));

    shown().setSequencerActive (true, false);
    // The playing position is set by hand and animationStep is called directly, so the highlight
    // can be checked without running audio or waiting for a timer.
    shown().currentStep = 2;
    shown().emittedCount = 1;
    panel->animationStep();
    // A new snapshot is needed here, as the earlier image still holds the unlit box.
    EXPECT_EQ (pixel (snapshot (box), box.getWidth() / 2, 5), juce::Colour (0xff555369));
}

TEST_F (StepEditorTest, DraggingTheStripsEndSetsTheLengthOnLinkedLayers)
{
    manager().getLayer (0).setLink (true, true);
    manager().getLayer (2).setLink (true, true);
    shown().setSequencerActive (true, true);

    auto& strip = *panel->stepStrip;
    // The positions below rest on this length: with 16 steps the last cell is number 15 and its
    // centre lies at 15.5 cells.
    ASSERT_EQ (strip.getLength(), 16);
    const auto cell = (float) strip.getCellWidth();
    const juce::Point<float> end (15.5f * cell, 12.0f);

    // The index is taken after the links and the sequencer are set up, so that anything they
    // record is not counted against the drag.
    const auto index = history().getWriteIndex();
    strip.mouseDown (mouseEvent (strip, end, leftButton, end));
    // Three cells to the right take the length from 16 to 19. The extra 2 pixels keep the point
    // off an exact cell distance.
    strip.mouseDrag (mouseEvent (strip, end + juce::Point<float> (3.0f * cell + 2.0f, 0.0f), leftButton, end, true));
    strip.mouseUp (mouseEvent (strip, end + juce::Point<float> (3.0f * cell + 2.0f, 0.0f), leftButton, end));

    EXPECT_EQ (shown().getSequencerLength(), 19);
    EXPECT_EQ (arp (2).getSequencerLength(), 19) << "linked";
    EXPECT_EQ (arp (1).getSequencerLength(), 16) << "not linked";
    EXPECT_EQ (strip.getLength(), 19);
    EXPECT_EQ (stepsSince (index), 0) << "the strip records no step";

    // Never below 2 nor above 32; a press away from the end does nothing.
    const juce::Point<float> newEnd (18.5f * cell, 12.0f);
    strip.mouseDown (mouseEvent (strip, newEnd, leftButton, newEnd));
    // The last cell is now number 18, so the press is at 18.5 cells. Forty cells to the left would
    // give a negative length, which is held at 2.
    strip.mouseDrag (mouseEvent (strip, newEnd - juce::Point<float> (40.0f * cell, 0.0f), leftButton, newEnd, true));
    strip.mouseUp (mouseEvent (strip, newEnd, leftButton, newEnd));
    EXPECT_EQ (shown().getSequencerLength(), 2);

    const juce::Point<float> lastEnd (1.5f * cell, 12.0f);
    strip.mouseDown (mouseEvent (strip, lastEnd, leftButton, lastEnd));
    // The same distance to the right from a length of 2 would give 42, which is held at 32.
    strip.mouseDrag (mouseEvent (strip, lastEnd + juce::Point<float> (40.0f * cell, 0.0f), leftButton, lastEnd, true));
    strip.mouseUp (mouseEvent (strip, lastEnd, leftButton, lastEnd));
    EXPECT_EQ (shown().getSequencerLength(), 32);

    const juce::Point<float> middle (5.5f * cell, 12.0f);
    strip.mouseDown (mouseEvent (strip, middle, leftButton, middle));
    // The press is on cell 5 while the end is at cell 31. The drag must do nothing, although it
    // would be long enough to change the length if it had started at the end.
    strip.mouseDrag (mouseEvent (strip, middle - juce::Point<float> (3.0f * cell, 0.0f), leftButton, middle, true));
    strip.mouseUp (mouseEvent (strip, middle, leftButton, middle));
    EXPECT_EQ (shown().getSequencerLength(), 32);
}

TEST_F (StepEditorTest, TheStripDimsCellsPastTheLengthAndAllWhileTheSequencerIsOff)
{
    auto& strip = *panel->stepStrip;
    const auto cell = strip.getCellWidth();
    // Samples one pixel per cell, in the middle across and near the top.
    const auto cellFill = [&] (const juce::Image& image, int index) { return pixel (image, index * cell + cell / 2, 4); };
    const juce::Colour full (0xff25252f);

    auto image = snapshot (strip);

    for (int k = 0; k < 32; ++k)
        EXPECT_NE (cellFill (image, k), full) << "off: every cell dimmed " << k;

    shown().setSequencerActive (true, false);
    shown().setSequencerLength (19, false);
    image = snapshot (strip);

    // One comparison covers both sides: cells 0 to 18 must have the full colour and cells 19 to 31
    // must not.
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ (cellFill (image, k) == full, k < 19) << k;
}

TEST_F (StepEditorTest, TooNarrowALaneOrStripIgnoresTheMouse)
{
    auto& l = lane (Type::volume);
    // 31 pixels shared by 32 steps give a whole-number step width of 0. No mouse position can then
    // be turned into a step, so the lane has to ignore the gesture.
    l.setSize (31, l.getHeight());
    EXPECT_EQ (l.stepWidth, 0);

    auto& s = *l.steps[0];
    const juce::Point<float> point (0.0f, 10.0f);
    s.mouseDown (mouseEvent (s, point, leftButton, point));
    s.mouseDrag (mouseEvent (s, point + juce::Point<float> (5.0f, 0.0f), leftButton, point, true));
    s.mouseUp (mouseEvent (s, point, leftButton, point));
    // The press would have painted a new volume in a lane of normal width, so the unchanged 1.0
    // shows that the whole gesture was dropped.
    EXPECT_FLOAT_EQ (shown().getStep (0).volume.load(), 1.0f);

    auto& strip = *panel->stepStrip;
    // The strip divides its width in the same way and meets the same zero. Its drag must leave the
    // length at the starting 16.
    strip.setSize (31, strip.getHeight());
    EXPECT_EQ (strip.getCellWidth(), 0);
    strip.mouseDown (mouseEvent (strip, point, leftButton, point));
    strip.mouseDrag (mouseEvent (strip, point + juce::Point<float> (20.0f, 0.0f), leftButton, point, true));
    strip.mouseUp (mouseEvent (strip, point, leftButton, point));
    EXPECT_EQ (shown().getSequencerLength(), 16);
}
} // namespace
