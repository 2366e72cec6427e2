/*
 * Drives the range bar with synthetic mouse events and checks the resulting range, the listener
 * reports and the painted pixels. On the fixture's bar, 200 pixels wide, a fraction f lies at x =
 * 200 f. The mouse is matched against the areas of the last paint, so a test that calls setRange
 * must paint before it drags. The drag helper paints again afterwards, which lets drags follow one
 * another directly.
 */
#include "WidgetTestSupport.h"

#include "editor/framework/QBScrollAndRangeBar.h"

#include <gtest/gtest.h>

namespace
{
using namespace WidgetTest;

// One listener call in a common form. A "min" or "max" report fills the side it does not carry
// with -1, a value outside the bar's 0 to 1.
struct Report
{
    QBScrollAndRangeBar* source;
    juce::String kind;
    float start, end;
};

struct RecordingListener : QBScrollAndRangeBar::Listener
{
    void minChanged (QBScrollAndRangeBar* s, float v) override                { reports.push_back ({ s, "min", v, -1.0f }); }
    void maxChanged (QBScrollAndRangeBar* s, float v) override                { reports.push_back ({ s, "max", -1.0f, v }); }
    void rangeChanged (QBScrollAndRangeBar* s, float a, float b) override     { reports.push_back ({ s, "range", a, b }); }

    std::vector<Report> reports;
};

// A bar 200 x 20: the handles are 20-pixel squares centred on the ends.
class QBScrollAndRangeBarTest : public ::testing::Test
{
protected:
    QBScrollAndRangeBarTest()
    {
        bar.setBounds (0, 0, 200, 20);
        bar.addListener (&listener);
        // Passing false keeps this call out of the listener's reports, so every test starts with
        // an empty list.
        bar.setRange (0.2f, 0.6f, false);
        paint();
    }

    /** The hit areas are those of the last paint. */
    void paint()    { snapshot (bar); }

    // The press position goes into all three events as the mouse-down point, since a drag is
    // judged by where it began. fromX therefore has to lie on the intended handle or in the gap as
    // last painted.
    void drag (float fromX, float toX)
    {
        const juce::Point<float> from (fromX, 10.0f), to (toX, 10.0f);
        bar.mouseDown (mouseEvent (bar, from, leftButton, from));
        bar.mouseDrag (mouseEvent (bar, to, leftButton, from, true));
        bar.mouseUp (mouseEvent (bar, to, leftButton, from, true));
        paint();
    }

    void doubleClick()
    {
        bar.mouseDoubleClick (mouseEvent (bar, { 100.0f, 10.0f }, leftButton, { 100.0f, 10.0f }));
    }

    // Declared first, so JUCE is running before the bar is built and until after it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    QBScrollAndRangeBar bar;
    RecordingListener listener;
};

TEST_F (QBScrollAndRangeBarTest, TheHitAreasAreSquaresOnTheEndsAndTheGapBetween)
{
    // Start 0.2 x 200 = 40, less half a handle, gives x 30; end 0.6 x 200 = 120 gives x 110. The
    // gap runs from 50 to 110.
    EXPECT_EQ (bar.getStartHandleArea(), juce::Rectangle<int> (30, 0, 20, 20));
    EXPECT_EQ (bar.getEndHandleArea(), juce::Rectangle<int> (110, 0, 20, 20));
    EXPECT_EQ (bar.getMiddleArea(), juce::Rectangle<int> (50, 0, 60, 20));
}

TEST_F (QBScrollAndRangeBarTest, TheStartHandleStopsShortOfTheEndAndReachesZeroExactly)
{
    drag (40.0f, 115.0f);   // 0.575: within 0.1 of the end
    EXPECT_FLOAT_EQ (bar.getStart(), 0.2f);
    EXPECT_TRUE (listener.reports.empty());

    drag (40.0f, 80.0f);
    EXPECT_FLOAT_EQ (bar.getStart(), 0.4f);

    drag (80.0f, -35.0f);
    // An exact comparison: a pointer at -35 has to give 0 itself, not a value close to it.
    EXPECT_EQ (bar.getStart(), 0.0f) << "past the left edge";
    EXPECT_FLOAT_EQ (bar.getEnd(), 0.6f);

    // The refused first drag left no report, so there are two for three drags.
    ASSERT_EQ (listener.reports.size(), 2u);
    EXPECT_EQ (listener.reports.back().kind, "min");
    EXPECT_EQ (listener.reports.back().start, 0.0f);
}

TEST_F (QBScrollAndRangeBarTest, TheEndHandleStopsShortOfTheStartAndReachesOneExactly)
{
    drag (120.0f, 55.0f);   // 0.275: within 0.1 of the start
    EXPECT_FLOAT_EQ (bar.getEnd(), 0.6f);

    // 260 / 200 = 1.3, which is held at exactly 1.
    drag (120.0f, 260.0f);
    EXPECT_EQ (bar.getEnd(), 1.0f);
    ASSERT_EQ (listener.reports.size(), 1u);
    EXPECT_EQ (listener.reports[0].kind, "max");
}

TEST_F (QBScrollAndRangeBarTest, AMiddleDragMovesTheRangeAndMeetingAnEndResetsThatSideOnly)
{
    // A move of 20 pixels is 0.1 of the width, added to both ends.
    drag (80.0f, 100.0f);
    EXPECT_FLOAT_EQ (bar.getStart(), 0.3f);
    EXPECT_FLOAT_EQ (bar.getEnd(), 0.7f);

    bar.setRange (0.2f, 0.6f, false);
    paint();
    // -39 / 200 = -0.195 takes the start to 0.005. That is still inside the bar, yet already
    // counts as meeting the end.
    drag (80.0f, 41.0f);    // the start would be 0.005
    EXPECT_EQ (bar.getStart(), 0.0f);
    EXPECT_FLOAT_EQ (bar.getEnd(), 0.6f) << "the range grows instead of moving";

    bar.setRange (0.5f, 0.9f, false);
    paint();
    // 30 / 200 = 0.15. The start would have become 0.65 but stays at 0.5.
    drag (140.0f, 170.0f);  // the end would be 1.05
    EXPECT_FLOAT_EQ (bar.getStart(), 0.5f);
    EXPECT_EQ (bar.getEnd(), 1.0f);
    EXPECT_EQ (listener.reports.back().kind, "range");
}

TEST_F (QBScrollAndRangeBarTest, ExcludedEdgesRefuseRangesThatReachAnEnd)
{
    bar.excludeEdges = true;

    // A range that touches 0 is refused whole: its end of 0.5 is not taken either, and no report
    // goes out although the call asks for one.
    bar.setRange (0.0f, 0.5f, true);
    doubleClick();
    EXPECT_FLOAT_EQ (bar.getStart(), 0.2f);
    EXPECT_FLOAT_EQ (bar.getEnd(), 0.6f);
    EXPECT_TRUE (listener.reports.empty());

    // The start would be 0.2 - 0.5 = -0.3. Without excludeEdges this drag would put the start at 0
    // and keep the end.
    drag (80.0f, -20.0f);
    EXPECT_FLOAT_EQ (bar.getStart(), 0.2f) << "a middle drag that would reach an end is refused";
    EXPECT_TRUE (listener.reports.empty());

    bar.setRange (0.1f, 0.9f, true);
    EXPECT_FLOAT_EQ (bar.getStart(), 0.1f);
}

TEST_F (QBScrollAndRangeBarTest, ADoubleClickRestoresTheResetRange)
{
    bar.resetStart = 0.25f;
    bar.resetEnd = 0.75f;
    doubleClick();

    EXPECT_FLOAT_EQ (bar.getStart(), 0.25f);
    EXPECT_FLOAT_EQ (bar.getEnd(), 0.75f);
    ASSERT_EQ (listener.reports.size(), 1u);
    EXPECT_EQ (listener.reports[0].kind, "range");
}

TEST_F (QBScrollAndRangeBarTest, OnOverlappingHandlesAPressGrabsTheStart)
{
    // Handles 20 pixels wide overlap only while the ends are less than 0.1 apart. Here they are 10
    // pixels apart, covering x 90 to 110 and 100 to 120, so a press at 105 lies on both.
    bar.minimumRange = 0.01f;
    bar.setRange (0.5f, 0.55f, false);
    paint();
    ASSERT_TRUE (bar.getStartHandleArea().intersects (bar.getEndHandleArea()));

    drag (105.0f, 60.0f);
    // The handle goes to the pointer, 60 / 200 = 0.3. Adding the distance dragged would give 0.5 -
    // 0.225 = 0.275 instead.
    EXPECT_FLOAT_EQ (bar.getStart(), 0.3f);
    EXPECT_FLOAT_EQ (bar.getEnd(), 0.55f);
}

TEST_F (QBScrollAndRangeBarTest, ListenersReceiveTheBarItself)
{
    QBScrollAndRangeBar other;
    other.setBounds (0, 0, 200, 20);
    other.addListener (&listener);

    drag (40.0f, 60.0f);
    // The second bar was never painted, so a double click does not depend on the hit areas.
    other.mouseDoubleClick (mouseEvent (other, { 10.0f, 10.0f }, leftButton, { 10.0f, 10.0f }));

    ASSERT_EQ (listener.reports.size(), 2u);
    EXPECT_EQ (listener.reports[0].source, &bar);
    EXPECT_EQ (listener.reports[1].source, &other);
    other.removeListener (&listener);
}

TEST_F (QBScrollAndRangeBarTest, AnUnpaintedBarIgnoresTheMouseAndTheRangeIsDrawnOnTheTrack)
{
    QBScrollAndRangeBar fresh;
    fresh.setBounds (0, 0, 200, 20);
    fresh.mouseDown (mouseEvent (fresh, { 100.0f, 10.0f }, leftButton, { 100.0f, 10.0f }));
    fresh.mouseDrag (mouseEvent (fresh, { 150.0f, 10.0f }, leftButton, { 100.0f, 10.0f }, true));
    EXPECT_EQ (fresh.getStart(), 0.0f);
    EXPECT_EQ (fresh.getEnd(), 1.0f);

    // 200 x 40: the track is 3.76 pixels thick around y = 20; the range runs from x 40 to 120.
    bar.setBounds (0, 0, 200, 40);
    const auto image = snapshot (bar);
    // x 80 lies within the range and x 160 on the bare track beyond its end at 120.
    EXPECT_EQ (pixel (image, 80, 20), juce::Colour (0xff9396aa));
    EXPECT_EQ (pixel (image, 160, 20), juce::Colour (0xff26272f));
    EXPECT_TRUE (pixel (image, 80, 5).isTransparent()) << "only the track is drawn";
}
} // namespace
