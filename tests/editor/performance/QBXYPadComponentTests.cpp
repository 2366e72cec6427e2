/*
 * Tests the XY pad against a real processor and its pad engine, with the pad placed in a headless
 * window. Mouse handlers are called directly and move the engine's point, and getPointPosition
 * gives the result back in pixels. The number of enabled layers decides the region that holds the
 * point: a square, a triangle or a line. Other tests follow engine and library changes back to the
 * pad, through its timer, its repainted areas and its colours.
 */
#include "editor/framework/WidgetTestSupport.h"

#include "core/QBActionManager.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "editor/performance/QBXYPadComponent.h"
#include "engine/performance/QBXYPadEngine.h"
#include "library/QBLibraryManager.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace WidgetTest;
using Point = juce::Point<float>;

class QBXYPadComponentTest : public ::testing::Test
{
protected:
    QBXYPadComponentTest()
    {
        window.addAndMakeVisible (pad);
        pad.setBounds (0, 0, 434, 434);
    }

    QBManager& manager()            { return processor->getManager(); }
    QBXYPadEngine& engine()         { return manager().getXYPad(); }

    // Calls the handler directly, with the same point as the current and the press position, so no
    // movement is involved.
    void pressAt (Point p)          { pad.mouseDown (mouseEvent (pad, p, leftButton, p)); }
    void releaseAt (Point p)        { pad.mouseUp (mouseEvent (pad, p, leftButton, p)); }

    void clickAt (Point p)
    {
        pressAt (p);
        releaseAt (p);
    }

    /** Leaves only the layers in `enabled` taking part. */
    void enableLayers (std::initializer_list<int> enabled)
    {
        // Starts with every layer on, so the result does not depend on what an earlier call left
        // behind, and then switches off those not listed. Indices count from 0, so index 0 is
        // layer 1.
        for (int layer = 0; layer < 4; ++layer)
            engine().setLayerEnabled (layer, true);

        for (int layer = 3; layer >= 0; --layer)
            if (std::find (enabled.begin(), enabled.end(), layer) == enabled.end())
                engine().setLayerEnabled (layer, false);

        // Checks that the engine accepted the whole change. A failed ASSERT leaves just this
        // helper; the calling test goes on.
        ASSERT_EQ (engine().getNumEnabledLayers(), (int) enabled.size());
    }

    // Members are destroyed in reverse order: the pad goes before the window, the processor and
    // the JUCE scope it depends on. Keep that order when adding members.
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    HeadlessWindow window { 434, 434 };
    QBXYPadComponent pad { processor->getManager() };
};

TEST_F (QBXYPadComponentTest, TheSquareIsSixTenthsOfTheWidthATenthOfTheHeightBelowTheMiddle)
{
    // The pad is 434 wide and high: 0.6 * 434 = 260.4, and (434 - 260.4) / 2 = 86.8 on the left.
    // The top lies a tenth of the height lower, at 86.8 + 43.4 = 130.2.
    const auto square = pad.getPadSquare();
    EXPECT_NEAR (square.getWidth(), 260.4f, 0.01f);
    EXPECT_NEAR (square.getHeight(), 260.4f, 0.01f);
    EXPECT_NEAR (square.getX(), 86.8f, 0.01f);
    EXPECT_NEAR (square.getY(), 130.2f, 0.01f);
    // The radius is half the square's diagonal, about 184.1, so it reaches from the middle to a
    // corner.
    EXPECT_NEAR (pad.getRadius(), 260.4f * std::sqrt (2.0f) / 2.0f, 0.01f);

    // The places of the layers: the corners for four (layer 1 bottom left), a triangle with its
    // point up for three, the ends of the centre line for two.
    const auto shapeBounds = pad.getShapePath().getBounds();
    EXPECT_NEAR (shapeBounds.getX(), square.getX(), 0.01f);
    EXPECT_NEAR (shapeBounds.getBottom(), square.getBottom(), 0.01f);

    enableLayers ({ 0, 1, 3 });
    const auto triangle = pad.getShapePath().getBounds();
    // The tip is placed by the radius, not by the square's top edge.
    EXPECT_NEAR (triangle.getY(), pad.getCentre().y - pad.getRadius(), 0.01f) << "the point upwards";

    enableLayers ({ 1, 2 });
    const auto strip = pad.getShapePath().getBounds();
    // The strip covers 0.46 to 0.54 of the square's height, about 20.8 pixels around its middle.
    EXPECT_NEAR (strip.getY(), square.getY() + 0.46f * 260.4f, 0.01f);
    EXPECT_NEAR (strip.getHeight(), 0.08f * 260.4f, 0.01f);
    EXPECT_NEAR (strip.getWidth(), 260.4f, 0.01f);
}

TEST_F (QBXYPadComponentTest, AClickPutsThePointInsideTheRegionOfTheEnabledLayers)
{
    // Both are read while four layers are on and serve as the reference for the smaller regions
    // below.
    const auto square = pad.getPadSquare();
    const auto centre = pad.getCentre();

    // Four layers: the point lands under the mouse anywhere inside the square.
    for (const auto p : { Point (150.0f, 200.0f), Point (300.0f, 370.0f), centre.translated (1.0f, 0.0f) })
    {
        // One of the points is a single pixel from the centre, so even a tiny offset has to
        // survive the way into the engine and back.
        clickAt (p);
        EXPECT_LT (pad.getPointPosition().getDistanceFrom (p), 0.01f) << p.toString();
    }

    // Three layers: outside the triangle it lands on the nearest edge.
    enableLayers ({ 0, 1, 2 });
    const auto outside = square.getTopLeft().translated (5.0f, 5.0f);
    clickAt (outside);
    const auto placed = pad.getPointPosition();
    Point onOutline;
    // getNearestPoint writes the closest place on the outline into onOutline; if the point already
    // lies on the outline, the two nearly coincide.
    pad.getShapePath().getNearestPoint (placed, onOutline);
    EXPECT_LT (onOutline.getDistanceFrom (placed), 1.0f) << "on the triangle's outline";
    // The bottom left corner is about 255 pixels from the click, so a point thrown over there
    // would fail.
    EXPECT_LT (placed.getDistanceFrom (outside), outside.getDistanceFrom (square.getBottomLeft())) << "on the nearest edge";

    const auto inside = centre.translated (10.0f, 20.0f);
    clickAt (inside);
    EXPECT_LT (pad.getPointPosition().getDistanceFrom (inside), 0.01f);

    // Two layers: on the centre line, at the mouse's x held within the square.
    enableLayers ({ 0, 3 });
    struct Case { Point mouse; float x; };

    // The square runs from 86.8 to 347.2. So 120 is kept, 420 is held at the right edge and 2 at
    // the left, while the mouse's y has no effect.
    for (const auto& c : { Case { { 120.0f, 140.0f }, 120.0f }, Case { { 420.0f, 300.0f }, square.getRight() },
                           Case { { 2.0f, 430.0f }, square.getX() } })
    {
        clickAt (c.mouse);
        EXPECT_NEAR (pad.getPointPosition().x, c.x, 0.05f) << c.mouse.toString();
        EXPECT_NEAR (pad.getPointPosition().y, centre.y, 0.05f) << c.mouse.toString();
    }
}

TEST_F (QBXYPadComponentTest, ADoubleClickCentresThePoint)
{
    clickAt ({ 120.0f, 150.0f });
    // The point must first be away from the centre, or the double click would have nothing to
    // prove.
    ASSERT_GT (engine().getDistance(), 0.1f);

    pad.mouseDoubleClick (mouseEvent (pad, { 120.0f, 150.0f }, leftButton, { 120.0f, 150.0f }));
    EXPECT_EQ (engine().getAngle(), 0.0f);
    EXPECT_EQ (engine().getDistance(), 0.0f);
}

TEST_F (QBXYPadComponentTest, HoldingThePointPausesTheMovementAndPressToReleaseIsOneUndoStep)
{
    auto& history = manager().getActionManager();
    const auto before = history.getWriteIndex();
    const Point from (150.0f, 200.0f), to (250.0f, 260.0f);

    pressAt (from);
    EXPECT_FALSE (engine().isPadReleased()) << "the movement pauses";
    // The point follows the mouse while the movement is still paused.
    pad.mouseDrag (mouseEvent (pad, to, leftButton, from, true));
    EXPECT_LT (pad.getPointPosition().getDistanceFrom (to), 0.01f);
    releaseAt (to);

    EXPECT_TRUE (engine().isPadReleased()) << "and resumes";
    // The write index wraps round at numSnapshots. Adding that number before the remainder keeps
    // the difference positive: from the last slot to slot 0 still counts as 1.
    EXPECT_EQ ((history.getWriteIndex() - before + QBActionManager::numSnapshots) % QBActionManager::numSnapshots, 1);

    history.undo();
    EXPECT_EQ (engine().getDistance(), 0.0f) << "the point goes back to where it was";
}

TEST_F (QBXYPadComponentTest, TheTimerRunsOnlyWhileThePadIsOnAndMovingAndRepaintsOnlyThePoint)
{
    EXPECT_FALSE (pad.isTimerRunning());

    // The timer needs both switches, so each is turned on by itself before the result is read.
    engine().setActive (true);
    EXPECT_FALSE (pad.isTimerRunning()) << "on, not moving";
    engine().setMovementActive (true);
    EXPECT_TRUE (pad.isTimerRunning());
    EXPECT_EQ (pad.getTimerInterval(), QBXYPadComponent::repaintIntervalMs);

    std::vector<juce::Rectangle<int>> areas;
    pad.setCachedComponentImage (new RepaintRecorder (areas));
    // Installing the recorder repaints the pad, and that entry must not count as a repaint from
    // the tick.
    areas.clear();
    pad.timerCallback();
    EXPECT_TRUE (areas.empty()) << "nothing moved, nothing is drawn again";
    const auto idleRepaints = areas.size();

    // The engine moves the point on the audio thread, telling nobody.
    const auto from = pad.getPointPosition();
    engine().setMovementFrequency (20.0f);
    juce::AudioBuffer<float> block (2, 4096);
    engine().process (block);
    const auto to = pad.getPointPosition();
    // The two places have to be clearly apart, or the area check below would say little.
    ASSERT_GT (from.getDistanceFrom (to), 3.0f);

    pad.timerCallback();
    // One tick adds one rectangle, which has to cover the old and the new place together: the old
    // one to erase the point, the new one to draw it.
    ASSERT_EQ (areas.size(), idleRepaints + 1);
    const auto area = areas.back();
    EXPECT_TRUE (area.contains (from.toInt()) && area.contains (to.toInt()));
    EXPECT_LT (area.getWidth() * area.getHeight(), pad.getWidth() * pad.getHeight() / 4) << "only the point's old and new places";
    // The pad outlives the local list that the recorder writes to.
    pad.setCachedComponentImage (nullptr);

    engine().setMovementActive (false);
    EXPECT_FALSE (pad.isTimerRunning());
    // Movement goes back on while the pad is still active, so the last check depends on setActive
    // alone.
    engine().setMovementActive (true);
    engine().setActive (false);
    EXPECT_FALSE (pad.isTimerRunning());
}

TEST_F (QBXYPadComponentTest, ThePadOffDrawsTheNumbersThePointAndTheGuidesFainter)
{
    const juce::Colour region (0xff25252f);
    const auto layerColour = manager().getLibraryManager().getPackColour (0);
    const auto centre = pad.getCentre();
    // With y pointing down, 0.75 pi is down and to the left, where layer 1 has its place. The
    // number sits at 0.95 of the radius, about 124 pixels from the centre in both directions.
    const auto labelPlace = centre + Point (std::cos (0.75f * juce::MathConstants<float>::pi),
                                            std::sin (0.75f * juce::MathConstants<float>::pi)) * 0.95f * pad.getRadius();
    const auto labelBox = juce::Rectangle<int> (22, 22).withCentre (labelPlace.toInt());
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        // Blending rounds the channels, so a difference of 2 in each is accepted.
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2 && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };
    // Counts matching pixels in the whole label box, because which pixels a digit fills depends on
    // the font.
    const auto countNear = [&] (const juce::Image& image, juce::Colour wanted)
    {
        int count = 0;

        for (int y = labelBox.getY(); y < labelBox.getBottom(); ++y)
            for (int x = labelBox.getX(); x < labelBox.getRight(); ++x)
                count += near (image.getPixelAt (x, y), wanted) ? 1 : 0;

        return count;
    };
    const juce::Point<int> onGuide ((int) centre.x, (int) centre.y - 40);
    engine().setPosition (0.3f, 0.3f);   // the point away from the guide lines

    engine().setActive (true);
    // Both pictures are taken with the point in the same place, so they differ by the active state
    // alone.
    const auto on = snapshot (pad);
    engine().setActive (false);
    const auto off = snapshot (pad);

    EXPECT_GT (countNear (on, layerColour), 0) << "the layer number in its colour";
    EXPECT_GT (countNear (off, region.overlaidWith (layerColour.withAlpha ((juce::uint8) 168))), 0) << "at alpha 168";
    // Faded digits must leave no pixel at full strength.
    EXPECT_EQ (countNear (off, layerColour), 0);

    const auto point = pad.getPointPosition().toInt();
    EXPECT_EQ (pixel (on, point.x, point.y), juce::Colour (0xffccd0d5));
    // With the pad off, the point is blended over the region at alpha 128, about half, so the
    // match is near instead of exact.
    EXPECT_TRUE (near (pixel (off, point.x, point.y), region.overlaidWith (juce::Colour (0xffccd0d5).withAlpha ((juce::uint8) 128))));

    EXPECT_GT (pixel (on, onGuide.x, onGuide.y).getBrightness(), pixel (off, onGuide.x, onGuide.y).getBrightness()) << "the guides glow less";
    EXPECT_GT (pixel (off, onGuide.x, onGuide.y).getBrightness(), region.getBrightness()) << "but still show";

    // Off, the point still moves.
    clickAt ({ 150.0f, 200.0f });
    EXPECT_LT (pad.getPointPosition().getDistanceFrom ({ 150.0f, 200.0f }), 0.01f);
}

TEST_F (QBXYPadComponentTest, APackChangeRepaintsTheNumbersInTheNewColours)
{
    auto& library = manager().getLibraryManager();
    auto pack = std::make_unique<QBLibraryManager::Pack>();
    pack->name = "Green Pack";
    pack->layerColours = { 0xff00ff00, 0xff00ff00, 0xff00ff00, 0xff00ff00 };
    library.getPacks().push_back (std::move (pack));

    // An inactive pad blends the digits with the region, and the search for exact green below
    // would then find nothing.
    engine().setActive (true);   // the numbers at full strength
    std::vector<juce::Rectangle<int>> areas;
    pad.setCachedComponentImage (new RepaintRecorder (areas));
    areas.clear();
    // The new pack was added at the end, so its index is the size less one.
    library.setSelectedPackIndex ((juce::int16) (library.getPacks().size() - 1));
    EXPECT_FALSE (areas.empty()) << "repainted";
    pad.setCachedComponentImage (nullptr);

    const auto image = snapshot (pad);
    const auto green = boundsOf (image, [] (juce::Colour c) { return c == juce::Colour (0xff00ff00); });
    EXPECT_FALSE (green.isEmpty()) << "the numbers in the new pack's colour";

    // The selection is dropped before the pack is removed, so the selected index never points past
    // the end of the list.
    library.setSelectedPackIndex (-1);
    library.getPacks().pop_back();
}
} // namespace
