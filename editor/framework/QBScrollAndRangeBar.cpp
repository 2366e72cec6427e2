#include "editor/framework/QBScrollAndRangeBar.h"

#include <cmath>

namespace
{
const juce::Colour trackColour { 0xff26272f };
const juce::Colour rangeColour { 0xff9396aa };

constexpr float trackInsetPercent = 45.3f;     // above and below the track, % of the height

/** A proportion cut to whole hundredths, as the middle drag compares it with the ends. */
float hundredths (float proportion)
{
    return std::floor (proportion * 100.0f) / 100.0f;
}
} // namespace

QBScrollAndRangeBar::QBScrollAndRangeBar() = default;
QBScrollAndRangeBar::~QBScrollAndRangeBar() = default;

void QBScrollAndRangeBar::setMin (float value, bool notify)
{
    if (value < 0.0f || value > rangeEnd - minimumRange)
        return;

    rangeStart = value;
    repaint();

    if (notify)
        listeners.call (&Listener::minChanged, this, value);
}

void QBScrollAndRangeBar::setMax (float value, bool notify)
{
    if (value > 1.0f || value < rangeStart + minimumRange)
        return;

    rangeEnd = value;
    repaint();

    if (notify)
        listeners.call (&Listener::maxChanged, this, value);
}

void QBScrollAndRangeBar::setRange (float start, float end, bool notify)
{
    if (excludeEdges && (start <= 0.0f || end >= 1.0f))
        return;

    rangeStart = start;
    rangeEnd = end;
    repaint();

    if (notify)
        listeners.call (&Listener::rangeChanged, this, start, end);
}

//==============================================================================
float QBScrollAndRangeBar::proportionOf (float pixel) const
{
    return juce::jlimit (0.0f, 1.0f, (pixel - (float) trackArea.getX()) / (float) trackArea.getWidth());
}

float QBScrollAndRangeBar::pixelOf (float proportion) const
{
    return proportion * (float) trackArea.getWidth() + (float) trackArea.getX();
}

QBScrollAndRangeBar::DragMode QBScrollAndRangeBar::hitTestAt (float x) const
{
    // Only x counts: the areas span the bar's height, so test at its middle (a bar thinner
    // than a finger still answers anywhere along its length). The start handle wins overlaps.
    const juce::Point<int> point (juce::roundToInt (x), trackArea.getCentreY());

    if (startHandleArea.contains (point))
        return DragMode::start;

    if (endHandleArea.contains (point))
        return DragMode::end;

    if (middleArea.contains (point))
        return DragMode::middle;

    return DragMode::none;
}

void QBScrollAndRangeBar::mouseMove (const juce::MouseEvent& e)
{
    switch (hitTestAt (e.position.x))
    {
        case DragMode::start:
        case DragMode::end:     setMouseCursor (juce::MouseCursor::LeftRightResizeCursor); break;
        case DragMode::middle:  setMouseCursor (juce::MouseCursor::DraggingHandCursor); break;
        case DragMode::none:    setMouseCursor (juce::MouseCursor::NormalCursor); break;
    }
}

void QBScrollAndRangeBar::mouseDown (const juce::MouseEvent& e)
{
    dragMode = hitTestAt (e.position.x);
    dragStartPixel = pixelOf (rangeStart);
    dragEndPixel = pixelOf (rangeEnd);
}

void QBScrollAndRangeBar::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == DragMode::none || trackArea.getWidth() <= 0)
        return;

    switch (dragMode)
    {
        case DragMode::start:   setMin (proportionOf (e.position.x), true); break;
        case DragMode::end:     setMax (proportionOf (e.position.x), true); break;
        case DragMode::middle:  dragMiddle (e); break;
        case DragMode::none:    break;
    }
}

void QBScrollAndRangeBar::dragMiddle (const juce::MouseEvent& e)
{
    const auto distance = (float) e.getDistanceFromDragStartX();
    auto start = proportionOf (dragStartPixel + distance);
    auto end = proportionOf (dragEndPixel + distance);

    // Meeting an end, the side that meets it takes its reset value and the other side stays:
    // the range grows by that step instead of moving past the end.
    if (! excludeEdges)
    {
        if (hundredths (start) <= 0.0f)
        {
            start = resetStart;
            end = rangeEnd;
        }

        if (hundredths (end) >= 1.0f)
        {
            end = resetEnd;
            start = rangeStart;
        }
    }

    setRange (start, end, true);
}

void QBScrollAndRangeBar::mouseUp (const juce::MouseEvent&)
{
    dragMode = DragMode::none;
}

void QBScrollAndRangeBar::mouseDoubleClick (const juce::MouseEvent&)
{
    setRange (resetStart, resetEnd, true);
}

//==============================================================================
void QBScrollAndRangeBar::layOutHitAreas()
{
    // Squares of the bar's height centred on the two ends, and what lies between them.
    const auto height = getHeight();
    const auto half = height * 50 / 100;
    const auto side = juce::jmax (0, height);

    startHandleArea = { (int) pixelOf (rangeStart) - half, trackArea.getY(), side, trackArea.getHeight() };
    endHandleArea = { (int) pixelOf (rangeEnd) + half - side, trackArea.getY(), side, trackArea.getHeight() };
    middleArea = { juce::jmin (endHandleArea.getX(), startHandleArea.getRight()), trackArea.getY(),
                   juce::jmax (0, endHandleArea.getX() - startHandleArea.getRight()), trackArea.getHeight() };
}

void QBScrollAndRangeBar::paint (juce::Graphics& g)
{
    layOutHitAreas();

    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto trackY = height * trackInsetPercent / 100.0f;
    const auto thickness = juce::jmax (0.0f, height - 2.0f * trackY);
    const auto corner = thickness * 0.5f;

    juce::Path track;
    track.addRoundedRectangle (0.0f, trackY, width, thickness, corner);
    g.reduceClipRegion (track);

    g.setColour (trackColour);
    g.fillRoundedRectangle (0.0f, trackY, width, thickness, corner);

    // The chosen range runs from the start position to the end position; the handles are not drawn.
    g.setColour (rangeColour);
    g.fillRoundedRectangle ((float) middleArea.getX() - height * 0.5f, trackY,
                            juce::jmax (0.0f, height + (float) middleArea.getWidth()), thickness, corner);
}

void QBScrollAndRangeBar::resized()
{
    trackArea = getLocalBounds();
}
