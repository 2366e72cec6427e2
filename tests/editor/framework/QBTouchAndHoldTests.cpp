/*
 * Checks how a press arms QBTouchAndHold and how the action fires or is cancelled. start() keeps
 * the press in pendingEvent and runs the timer if the component has an ID; timerCallback() stops
 * the timer and hands the press to `callback`. The tests call these directly, so nobody has to
 * wait for the interval.
 */
#include "editor/framework/QBTouchAndHold.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

TEST (QBTouchAndHoldTests, OnlyAPressOnAComponentWithAnIdArmsTheHold)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    QBTouchAndHold hold;
    std::vector<juce::Point<float>> fired;
    // Copies the position out, so nothing refers to the event once the callback has returned.
    hold.callback = [&] (const juce::MouseEvent* e) { fired.push_back (e->position); };

    juce::Component anonymous, named;
    named.setComponentID ("VOLUME_LAYER_1");
    anonymous.setSize (40, 40);
    named.setSize (40, 40);

    hold.start (WidgetTest::mouseEvent (anonymous, WidgetTest::rightButton));
    EXPECT_FALSE (hold.isTimerRunning());
    EXPECT_EQ (hold.pendingEvent, nullptr);

    // (3, 4) is not the centre (20, 20) that the short form of mouseEvent uses, so the position
    // reported at the end identifies this press.
    hold.start (WidgetTest::mouseEvent (named, { 3.0f, 4.0f }, WidgetTest::rightButton, { 3.0f, 4.0f }));
    EXPECT_TRUE (hold.isTimerRunning());
    EXPECT_EQ (hold.getTimerInterval(), 500);

    // A press without an ID while armed neither replaces the event nor restarts.
    hold.start (WidgetTest::mouseEvent (anonymous, WidgetTest::rightButton));
    ASSERT_NE (hold.pendingEvent, nullptr);
    EXPECT_EQ (hold.pendingEvent->eventComponent, &named);

    hold.timerCallback();
    EXPECT_FALSE (hold.isTimerRunning());
    ASSERT_EQ (fired.size(), 1u);
    EXPECT_EQ (fired[0], juce::Point<float> (3.0f, 4.0f));
}

TEST (QBTouchAndHoldTests, StoppingTheTimerCancelsTheAction)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    QBTouchAndHold hold;
    int fired = 0;
    hold.callback = [&] (const juce::MouseEvent*) { ++fired; };

    juce::Component named;
    named.setComponentID ("PAN_LAYER_2");
    hold.start (WidgetTest::mouseEvent (named, WidgetTest::rightButton));
    hold.stopTimer();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (fired, 0);
}
