// GCC 12 takes the framework's listener-list iterator, which unlinks itself when it goes out of
// scope, for a dangling pointer once AnimatedPosition's notifications are inlined into this file.
// Before every include, because the warning is placed in the framework's header.
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "core/qbr/ViewportDragScroller.h"

namespace qbr
{

ViewportDragScroller::ViewportDragScroller (juce::Viewport& viewportToScroll)
    : viewport (viewportToScroll)
{
    offset.behaviour.setMinimumVelocity (minimumVelocity);
    offset.addListener (this);

    // The items decide when a drag may start; the viewport's own drag scrolling would fight us.
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
}

ViewportDragScroller::~ViewportDragScroller()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    offset.removeListener (this);
}

void ViewportDragScroller::beginTracking()
{
    // Setting the offset to itself stops a momentum in progress where it is.
    offset.setPosition (offset.getPosition());
    dragged = false;

    // The desktop's list ignores a listener that is already registered.
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

void ViewportDragScroller::endTracking()
{
    finishTracking();
}

void ViewportDragScroller::positionChanged (Offset&, double newPosition)
{
    // Dragging downwards moves the content down, towards the start.
    viewport.setViewPosition (originalViewPos.x, originalViewPos.y - static_cast<int> (newPosition));
}

void ViewportDragScroller::mouseDrag (const juce::MouseEvent& e)
{
    if (e.source.getIndex() != scrollSourceIndex)
        return;

    const auto delta = e.getOffsetFromDragStart().toFloat();

    if (! isDragging && delta.getDistanceFromOrigin() > dragThreshold)
    {
        isDragging = true;
        dragged = true;
        originalViewPos = viewport.getViewPosition();
        offset.setPosition (0.0);
        offset.beginDrag();
    }

    if (isDragging)
        offset.drag (delta.y);
}

void ViewportDragScroller::mouseUp (const juce::MouseEvent& e)
{
    if (e.source.getIndex() == scrollSourceIndex)
        finishTracking();
}

void ViewportDragScroller::finishTracking()
{
    if (isDragging)
    {
        offset.endDrag();   // the momentum runs on from here
        isDragging = false;
    }

    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

} // namespace qbr

#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic pop
#endif
