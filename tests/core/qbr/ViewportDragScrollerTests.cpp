#include "core/qbr/ViewportDragScroller.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Point = juce::Point<float>;

/**
    Keeps the framework off every X server while it lives. The scroller needs the desktop, and
    the desktop connects to X; with no DISPLAY the framework tries ":0", where a parallel test's
    private server may be running, and the process dies when that server stops. These tests need
    no display at all. Create it before the framework is initialised.
*/
class NoDisplay
{
public:
    NoDisplay()
    {
        if (const auto* current = std::getenv ("DISPLAY"))
            previous = current;

        // Names no server: the connection fails at once and the framework runs without one.
        ::setenv ("DISPLAY", "brindlex-tests-no-display", 1);
    }

    ~NoDisplay()
    {
        if (previous)
            ::setenv ("DISPLAY", previous->c_str(), 1);
        else
            ::unsetenv ("DISPLAY");
    }

    NoDisplay (const NoDisplay&) = delete;
    NoDisplay& operator= (const NoDisplay&) = delete;

private:
    std::optional<std::string> previous;
};

/** Records every view position it is moved to. */
struct RecordingViewport : juce::Viewport
{
    void visibleAreaChanged (const juce::Rectangle<int>& area) override
    {
        positions.push_back (area.getPosition());
    }

    std::vector<juce::Point<int>> positions;
};

class ViewportDragScrollerTest : public ::testing::Test
{
protected:
    static constexpr int viewHeight = 200;

    ViewportDragScrollerTest()
    {
        viewport.setViewedComponent (&content, false);
        viewport.setScrollBarsShown (false, false);
        viewport.setSize (300, viewHeight);
        scroller = std::make_unique<qbr::ViewportDragScroller> (viewport);
    }

    ~ViewportDragScrollerTest() override
    {
        scroller.reset();
    }

    void setContent (int width, int height, juce::Point<int> viewPosition)
    {
        content.setSize (width, height);
        viewport.setViewPosition (viewPosition);
        viewport.positions.clear();
    }

    /** A drag event of the main mouse as the desktop delivers it to global listeners. */
    juce::MouseEvent eventAt (Point position) const
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position,
                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, const_cast<juce::Component*> (&content),
                 const_cast<juce::Component*> (&content), now, pressPoint, now, 1, true };
    }

    /** An item's press, then the mouse moves through offsets from the press point. */
    void pressAndMove (const std::vector<Point>& offsets)
    {
        scroller->beginTracking();

        for (auto o : offsets)
            scroller->mouseDrag (eventAt (pressPoint + o));
    }

    void release (Point offset)
    {
        scroller->mouseUp (eventAt (pressPoint + offset));
    }

    /** Runs the message loop until the view has not moved for 300 ms; false after 10 s. */
    bool runUntilTheViewRests()
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        auto lastChange = juce::Time::getMillisecondCounter();
        auto seen = viewport.positions.size();

        while (juce::Time::getMillisecondCounter() - lastChange < 300)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

            if (viewport.positions.size() != seen)
            {
                seen = viewport.positions.size();
                lastChange = juce::Time::getMillisecondCounter();
            }
        }

        return true;
    }

    /** A fast upward fling: 10 px per event, far below the framework's 5 ms floor between
        events, so the release speed is about 2000 px/s. */
    static std::vector<Point> fling()
    {
        std::vector<Point> path;

        for (int i = 1; i <= 10; ++i)
            path.push_back ({ 0.0f, -10.0f * static_cast<float> (i) });

        return path;
    }

    static constexpr float flingStep = 10.0f;
    // The framework measures speed over at least 5 ms between drag events.
    static constexpr double maxFlingSpeed = flingStep / 0.005;

    const NoDisplay noDisplay;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::Component content;
    RecordingViewport viewport;
    std::unique_ptr<qbr::ViewportDragScroller> scroller;
    const Point pressPoint { 150.0f, 100.0f };
};

TEST_F (ViewportDragScrollerTest, TheViewportsOwnDragScrollingIsOff)
{
    EXPECT_EQ (viewport.getScrollOnDragMode(), juce::Viewport::ScrollOnDragMode::never);
}

TEST_F (ViewportDragScrollerTest, MovementOfEightPixelsOrLessIsAClickBeyondItTheViewFollows)
{
    struct Case
    {
        const char* what;
        std::vector<Point> path;
        int expectedScroll;   // how far the view moves up, towards the start
        bool expectedDragged;
    };

    const std::vector<Case> cases {
        { "still",                              { { 0, 0 } },                           0,   false },
        { "8 px down",                          { { 0, 8 } },                           0,   false },
        { "8 px up",                            { { 0, -8 } },                          0,   false },
        { "diagonal 7.8 px",                    { { 5, 6 } },                           0,   false },
        { "wiggle within 8 px",                 { { 0, 5 }, { -4, -6 }, { 3, 7 } },     0,   false },
        { "diagonal 8.5 px",                    { { 6, 6 } },                           6,   true },
        { "9 px down",                          { { 0, 9 } },                           9,   true },
        { "9 px up",                            { { 0, -9 } },                          -9,  true },
        { "creeps past 8 px",                   { { 0, 4 }, { 0, 8 }, { 0, 12 } },      12,  true },
        { "follows back inside 8 px",           { { 0, 20 }, { 0, 3 } },                3,   true },
        { "follows past the press point",       { { 0, 20 }, { 0, -30 } },              -30, true },
        { "sub-pixel offsets round to 9 px",    { { 0, 8.6f } },                        9,   true },
        { "horizontal only: no scroll",         { { 50, 0 } },                          0,   true },
    };

    constexpr int startY = 1000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setContent (300, 5000, { 0, startY });

        pressAndMove (c.path);
        EXPECT_EQ (viewport.getViewPositionY(), startY - c.expectedScroll);

        release (c.path.back());
        EXPECT_EQ (scroller->hasDragged(), c.expectedDragged);

        // Let any momentum die before the next row.
        ASSERT_TRUE (runUntilTheViewRests());
    }
}

TEST_F (ViewportDragScrollerTest, AVerticalDragMovesTheViewAsFarAsTheContentAllows)
{
    struct Case
    {
        int startY;
        float dy;
        int expectedY;
    };

    // 1000 px of content in a 200 px view: the view position runs from 0 to 800.
    const std::vector<Case> cases {
        { 100, 50.0f, 50 },
        { 20, 50.0f, 0 },
        { 100, -50.0f, 150 },
        { 790, -50.0f, 800 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.startY);
        SCOPED_TRACE (c.dy);
        setContent (300, 1000, { 0, c.startY });

        pressAndMove ({ { 0.0f, c.dy } });
        EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (0, c.expectedY));

        release ({ 0.0f, c.dy });
        ASSERT_TRUE (runUntilTheViewRests());
    }
}

TEST_F (ViewportDragScrollerTest, HorizontalMovementNeverScrollsEvenWhenTheContentIsWider)
{
    setContent (900, 1000, { 100, 300 });

    pressAndMove ({ { 20, 0 }, { 50, 0 }, { 50, 3 } });
    EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (100, 297));

    // The momentum of the last 3 px carries on vertically only.
    release ({ 50, 3 });
    ASSERT_TRUE (runUntilTheViewRests());

    EXPECT_EQ (viewport.getViewPositionX(), 100);
    EXPECT_TRUE (scroller->hasDragged());
}

TEST_F (ViewportDragScrollerTest, TheDragMarkLastsUntilTheNextPress)
{
    setContent (300, 5000, { 0, 1000 });

    pressAndMove ({ { 0, 30 } });
    release ({ 0, 30 });
    EXPECT_TRUE (scroller->hasDragged()) << "the item's mouse-up that ends the drag sees it";

    ASSERT_TRUE (runUntilTheViewRests());
    EXPECT_TRUE (scroller->hasDragged());

    pressAndMove ({});
    EXPECT_FALSE (scroller->hasDragged());
    release ({});
    EXPECT_FALSE (scroller->hasDragged());
}

TEST_F (ViewportDragScrollerTest, AfterAFastReleaseTheViewMovesOnAndSlowsToAStop)
{
    constexpr int startY = 3000;
    setContent (300, 20000, { 0, startY });

    const auto path = fling();
    pressAndMove (path);
    release (path.back());

    const auto releasedAt = viewport.getViewPositionY();
    ASSERT_EQ (releasedAt, startY + 100);

    const auto recordedAtRelease = viewport.positions.size();
    ASSERT_TRUE (runUntilTheViewRests()) << "the momentum never stopped";

    std::vector<int> after;

    for (auto i = recordedAtRelease; i < viewport.positions.size(); ++i)
        after.push_back (viewport.positions[i].y);

    ASSERT_GE (after.size(), 6u) << "too few momentum steps to see the movement slow down";

    // On in the direction of the drag, every step.
    std::vector<int> steps;
    auto previous = releasedAt;

    for (auto y : after)
    {
        steps.push_back (y - previous);
        previous = y;
    }

    for (auto s : steps)
        EXPECT_GT (s, 0);

    // Slows down: the last steps are shorter than the first ones.
    const auto sum = [] (auto first, auto last) { return std::accumulate (first, last, 0); };
    EXPECT_LT (sum (steps.end() - 3, steps.end()), sum (steps.begin(), steps.begin() + 3));

    // Decays rather than coasting: with the framework's damping of 0.92 per step and steps of
    // at most 20 ms, the distance after release is at most v * 0.02 * 0.92 / 0.08.
    const auto travelled = after.back() - releasedAt;
    EXPECT_LE (travelled, static_cast<int> (maxFlingSpeed * 0.02 * 0.92 / 0.08) + 1);
}

TEST_F (ViewportDragScrollerTest, PressingAgainDuringTheMomentumStopsTheViewWhereItIs)
{
    setContent (300, 20000, { 0, 3000 });

    const auto path = fling();
    pressAndMove (path);
    release (path.back());

    const auto releasedAt = viewport.getViewPositionY();
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (viewport.getViewPositionY() == releasedAt && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

    ASSERT_NE (viewport.getViewPositionY(), releasedAt) << "no momentum to stop";

    pressAndMove ({});
    const auto stoppedAt = viewport.getViewPosition();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (viewport.getViewPosition(), stoppedAt);
    EXPECT_FALSE (scroller->hasDragged());

    release ({});
}

TEST_F (ViewportDragScrollerTest, EndTrackingEndsTheDragAndLetsTheMomentumRunOn)
{
    setContent (300, 20000, { 0, 3000 });

    // An item starting its own drag-and-drop takes the mouse over mid-drag.
    const auto path = fling();
    pressAndMove (path);
    scroller->endTracking();

    const auto endedAt = viewport.getViewPositionY();
    ASSERT_TRUE (runUntilTheViewRests());

    EXPECT_GT (viewport.getViewPositionY(), endedAt);
    EXPECT_TRUE (scroller->hasDragged());
}

TEST_F (ViewportDragScrollerTest, DeletingTheScrollerStopsTheMomentum)
{
    setContent (300, 20000, { 0, 3000 });

    const auto path = fling();
    pressAndMove (path);
    release (path.back());
    scroller.reset();

    const auto atDeletion = viewport.getViewPosition();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (viewport.getViewPosition(), atDeletion);
}

} // namespace
