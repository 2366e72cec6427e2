#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A horizontal range slider with three grips: the start handle, the end handle and the middle
    of the range, which moves both. Start and end are fractions of the width, 0 to 1; dragged
    handles keep `minimumGap` apart. Every change made with the mouse is reported through
    `onRangeChange` as (start, end). Message thread only.
*/
class QBCustomTripleSlider : public juce::Component
{
public:
    static constexpr float minimumGap = 0.05f;
    static constexpr float hitDistance = 20.0f;   // pixels around a grip that grab it

    enum DragMode { none = 0, startHandle = 1, endHandle = 2, wholeRange = 3 };

    QBCustomTripleSlider() = default;

    /** Sets the start without a report; it never passes the end. */
    void setStart (float x);

    /** Sets the end, never below the start; reports when `notify` is true. */
    void setEnd (float x, bool notify);

    /** The grip a press at `x` pixels takes (also remembers x as the last mouse position). */
    int hitZone (float x);

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    std::function<void (juce::Range<float>)> onRangeChange;
    float start = 0.0f;
    float end = 1.0f;
    float reportedStart = 0.0f;
    float reportedEnd = 1.0f;
    int dragMode = none;
    float lastMouseX = 0.0f;

private:
    void notifyRange();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBCustomTripleSlider)
};
