/*
 * Drives a range slider with three grips, for start, end and middle, through presses and drags at
 * chosen pixels. The slider is 200 pixels wide, so a fraction times 200 gives its place, and a
 * small wrapper collects each range the callback reports. A press picks the grip and later drags
 * move it, so every gesture has to begin with a press.
 */
#include "editor/framework/QBCustomTripleSlider.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A 200 pixel wide slider that records what it reports. */
struct Slider
{
    Slider()
    {
        slider.setSize (200, 30);
        slider.onRangeChange = [this] (juce::Range<float> r) { reports.push_back (r); };
    }

    // The y of 15 is the middle of the 30 pixel height. A drag repeats the press position as
    // `from`, which must match the press before it.
    void press (float x)                { slider.mouseDown (WidgetTest::mouseEvent (slider, { x, 15.0f }, WidgetTest::leftButton, { x, 15.0f })); }
    void drag (float from, float to)    { slider.mouseDrag (WidgetTest::mouseEvent (slider, { to, 15.0f }, WidgetTest::leftButton, { from, 15.0f }, true)); }

    const juce::ScopedJuceInitialiser_GUI juce;
    QBCustomTripleSlider slider;
    std::vector<juce::Range<float>> reports;
};
}

TEST (QBCustomTripleSliderTests, HitZonesReachTwentyPixelsAroundEachGrip)
{
    Slider s;
    s.slider.setStart (0.25f);              // 50 px
    // The second argument decides whether the change is reported; false keeps the recorded list
    // empty.
    s.slider.setEnd (0.75f, false);         // 150 px, middle at 100 px

    struct Case { float x; int zone; };

    // A grip's reach ends just short of 20 pixels: 69 is 19 from the start grip and hits, 70 is
    // exactly 20 and misses. Zone 1 is the start, 2 the end, 3 the middle and 0 none.
    for (const auto& c : { Case { 50.0f, 1 }, Case { 69.0f, 1 }, Case { 31.0f, 1 }, Case { 70.0f, 0 },
                           Case { 150.0f, 2 }, Case { 131.0f, 2 }, Case { 100.0f, 3 }, Case { 119.5f, 3 },
                           Case { 10.0f, 0 }, Case { 190.0f, 0 } })
    {
        EXPECT_EQ (s.slider.hitZone (c.x), c.zone) << c.x;
        // Asking for the zone also stores the position, so hitZone is more than a query.
        EXPECT_FLOAT_EQ (s.slider.lastMouseX, c.x);
    }
}

TEST (QBCustomTripleSliderTests, DraggedHandlesStayAFiftiethOfTheWidthApartAndTheMiddleMovesBothToTheEdge)
{
    Slider s;
    s.slider.setStart (0.25f);
    s.slider.setEnd (0.75f, false);

    s.press (50.0f);
    s.drag (50.0f, 400.0f);     // far past the end handle
    // The start stops 0.05 short of the end, which is 10 of the 200 pixels: 0.75 - 0.05 = 0.70.
    EXPECT_FLOAT_EQ (s.slider.start, 0.70f);
    EXPECT_FLOAT_EQ (s.reports.back().getStart(), 0.70f);

    s.slider.setStart (0.25f);
    s.press (150.0f);
    s.drag (150.0f, -300.0f);   // the end handle far past the start
    // The same gap holds from the other side: 0.25 + 0.05 = 0.30.
    EXPECT_FLOAT_EQ (s.slider.end, 0.30f);

    s.slider.setStart (0.1f);
    s.slider.setEnd (0.5f, false);
    // The grips are at 20 and 100 pixels, so their middle is at 60.
    s.press (60.0f);            // the middle
    EXPECT_EQ (s.slider.dragMode, 3);
    s.drag (60.0f, 260.0f);
    // 200 pixels to the right would push the end to 1.5. It stops at 1.0 and the start keeps its
    // distance of 0.4, ending at 0.6.
    EXPECT_FLOAT_EQ (s.slider.end, 1.0f);
    EXPECT_FLOAT_EQ (s.slider.start, 0.6f);
}

TEST (QBCustomTripleSliderTests, APressAwayFromEveryGripChangesNothingButReportsTheRange)
{
    Slider s;
    s.slider.setStart (0.4f);
    s.slider.setEnd (0.6f, false);
    EXPECT_TRUE (s.reports.empty());

    s.press (5.0f);
    s.drag (5.0f, 30.0f);
    EXPECT_EQ (s.slider.dragMode, 0);
    // No grip is held, yet the callback still runs with the unchanged range, so a listener cannot
    // take a report as proof of a change.
    EXPECT_EQ (s.reports.back(), juce::Range<float> (0.4f, 0.6f));
}

TEST (QBCustomTripleSliderTests, SettersClampAndADoubleClickReportsTheWholeRange)
{
    Slider s;
    s.slider.setEnd (0.3f, false);
    s.slider.setStart (0.9f);           // never past the end
    // The setter allows start and end to meet, whereas dragging keeps a gap between them.
    EXPECT_FLOAT_EQ (s.slider.start, 0.3f);
    s.slider.setStart (-2.0f);
    s.slider.setEnd (5.0f, true);
    EXPECT_EQ (s.reports.back(), juce::Range<float> (0.0f, 1.0f));

    s.slider.setStart (0.5f);
    s.slider.setEnd (0.6f, false);
    // Starts from a narrow range, so the full range afterwards must come from the double click.
    s.slider.mouseDoubleClick (WidgetTest::mouseEvent (s.slider, WidgetTest::leftButton));
    EXPECT_EQ (s.reports.back(), juce::Range<float> (0.0f, 1.0f));
    EXPECT_FLOAT_EQ (s.slider.start, 0.0f);
    EXPECT_FLOAT_EQ (s.slider.end, 1.0f);
}

TEST (QBCustomTripleSliderTests, PaintsTheTrackAndTheRangeInWhite)
{
    Slider s;
    s.slider.setStart (0.5f);
    s.slider.setEnd (1.0f, false);
    const auto image = WidgetTest::snapshot (s.slider);

    // The track runs at 15 % to 25 % of the height.
    EXPECT_EQ (WidgetTest::pixel (image, 150, 6), juce::Colours::white);
    // For a height of 30 the track covers 4.5 to 7.5, so row 6 is fully inside. The range begins
    // at pixel 100, and at 50 just the half-transparent track shows.
    EXPECT_NEAR (WidgetTest::pixel (image, 50, 6).getAlpha(), 128, 2);
    EXPECT_EQ (WidgetTest::pixel (image, 50, 20).getAlpha(), 0);
}
