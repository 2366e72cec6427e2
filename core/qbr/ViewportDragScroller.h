#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qbr
{

/**
    Lets the user scroll one viewport vertically by dragging its content, with momentum after
    release, as on a touch screen.

    It does not listen to the content by itself: an item in the viewport calls `beginTracking`
    from its mouse-down handler, and ignores its click in mouse-up when `hasDragged` is set. While
    tracking it listens to every mouse event of the desktop. Movement of more than 8 pixels from
    the press starts a drag; only the vertical part scrolls.

    Owns the animated offset that carries the drag and the momentum. The viewport is not owned:
    its owner creates the scroller and deletes it before the viewport.

    Thread: message thread only (mouse events and the animation's timer).
*/
class ViewportDragScroller : public juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>::Listener,
                             public juce::MouseListener
{
public:
    using Offset = juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>;

    /** Below this speed, in pixels per second, the momentum stops. */
    static constexpr double minimumVelocity = 60.0;

    /** A press that moves this far or less is a click, not a drag. */
    static constexpr float dragThreshold = 8.0f;

    explicit ViewportDragScroller (juce::Viewport& viewportToScroll);
    ~ViewportDragScroller() override;

    /** From an item's mouse-down: stops a momentum in progress and starts following the mouse. */
    void beginTracking();

    /** From an item that starts a drag-and-drop of its own: ends a drag and hands the mouse over. */
    void endTracking();

    /** True when a drag started since the last `beginTracking`: the item's mouse-up then ignores
        the click. */
    bool hasDragged() const noexcept { return dragged; }

    /** Each change of the offset, during the drag and the momentum, moves the view. */
    void positionChanged (Offset&, double newPosition) override;

    /** Global mouse events, which the desktop delivers while tracking. Mouse-down is not
        handled: the items start tracking from their own. */
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void finishTracking();

    juce::Viewport& viewport;
    Offset offset;   // the vertical drag offset in pixels, no limits: the viewport clamps
    juce::Point<int> originalViewPos;
    const int scrollSourceIndex = 0;   // the main mouse: other touches never scroll
    bool isDragging = false;
    bool dragged = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewportDragScroller)
};

} // namespace qbr
