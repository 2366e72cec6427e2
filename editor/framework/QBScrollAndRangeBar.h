#pragma once

#include "core/qbr/ListenerList.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A thin horizontal bar that shows and edits a sub-range [start, end] of a whole (0 to 1):
    dragging either end moves that side, dragging the middle moves the range, a double-click
    restores the reset range. The sound editor scrolls and zooms its waveform with it, the
    mappings editor chooses its keyboard's visible keys.

    Owners mirror their engine value with setMin, setMax and setRange without notifying; the
    mouse always notifies. Listeners get the bar itself first, so one owner can tell its bars
    apart. The hit areas are those of the last paint: a bar never painted ignores the mouse.
    Message thread only.
*/
class QBScrollAndRangeBar : public juce::Component
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void minChanged (QBScrollAndRangeBar* /*source*/, float /*newStart*/) {}
        virtual void maxChanged (QBScrollAndRangeBar* /*source*/, float /*newEnd*/) {}
        virtual void rangeChanged (QBScrollAndRangeBar* /*source*/, float /*newStart*/, float /*newEnd*/) {}
    };

    QBScrollAndRangeBar();
    ~QBScrollAndRangeBar() override;

    /** When set, setRange ignores ranges that reach either end, and a middle drag stops short
        of the ends instead of snapping to them. */
    bool excludeEdges = false;

    /** The smallest distance between the ends that setMin and setMax accept. */
    float minimumRange = 0.1f;

    /** The range a double-click restores; a middle drag meeting an end resets that side to it. */
    float resetStart = 0.0f, resetEnd = 1.0f;

    /** Ignored below 0 or within minimumRange of the end. */
    void setMin (float value, bool notify);

    /** Ignored above 1 or within minimumRange of the start. */
    void setMax (float value, bool notify);

    /** No minimum-range check; with excludeEdges, ignored when the range reaches an end. */
    void setRange (float start, float end, bool notify);

    float getStart() const noexcept     { return rangeStart; }
    float getEnd() const noexcept       { return rangeEnd; }

    void addListener (Listener* listener)       { listeners.add (listener); }
    void removeListener (Listener* listener)    { listeners.remove (listener); }

    /** The mouse's hit areas, as the last paint laid them out. */
    juce::Rectangle<int> getStartHandleArea() const noexcept    { return startHandleArea; }
    juce::Rectangle<int> getEndHandleArea() const noexcept      { return endHandleArea; }
    juce::Rectangle<int> getMiddleArea() const noexcept         { return middleArea; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    enum class DragMode { start, end, middle, none };

    DragMode hitTestAt (float x) const;
    float proportionOf (float pixel) const;
    float pixelOf (float proportion) const;
    void layOutHitAreas();
    void dragMiddle (const juce::MouseEvent& e);

    juce::Rectangle<int> trackArea;
    juce::Rectangle<int> startHandleArea, endHandleArea, middleArea;
    float rangeStart = 0.0f, rangeEnd = 1.0f;
    float dragStartPixel = 0.0f, dragEndPixel = 0.0f;
    DragMode dragMode = DragMode::none;
    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QBScrollAndRangeBar)
};
