/*
 * Keeps a copy of the press while the timer runs, then hands it on.
 */
#include "editor/framework/QBTouchAndHold.h"

QBTouchAndHold::~QBTouchAndHold()
{
    stopTimer();
}

void QBTouchAndHold::start (const juce::MouseEvent& event)
{
    if (event.eventComponent == nullptr || event.eventComponent->getComponentID().isEmpty())
        return;

    pendingEvent = std::make_unique<juce::MouseEvent> (event);
    startTimer (holdMs);
}

void QBTouchAndHold::timerCallback()
{
    // A juce::Timer repeats until stopped, so stopping first limits each press to one call.
    stopTimer();

    if (callback != nullptr && pendingEvent != nullptr)
        callback (pendingEvent.get());
}
