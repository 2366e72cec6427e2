#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    Turns a press into a delayed action: 500 ms after a press on a component with a component ID
    it hands a copy of the pressing event to `callback`. The owner cancels by stopping the timer
    (a release, or a drag that moved too far). Message thread only.
*/
class QBTouchAndHold : public juce::Timer
{
public:
    static constexpr int holdMs = 500;

    QBTouchAndHold() = default;
    ~QBTouchAndHold() override;

    /** Arms (or re-arms) the hold for a press; a component without an ID is ignored. */
    void start (const juce::MouseEvent& event);

    void timerCallback() override;

    std::function<void (const juce::MouseEvent*)> callback;
    std::unique_ptr<juce::MouseEvent> pendingEvent;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBTouchAndHold)
};
