/*
 * Turns mouse movement into changes of start and end and reports them. A press settles the grip
 * through hitZone, and each drag event then adds the distance moved since the last one, so the
 * grip stays the same until the next press. The reported pair follows start and end, and the
 * setters clamp against it. The setters keep the two in order but do not enforce minimumGap.
 */
#include "editor/framework/QBCustomTripleSlider.h"

namespace
{
    const juce::Colour trackColour (0xff768394);
}

void QBCustomTripleSlider::setStart (float x)
{
    // Clamped against the current end, so a range that moves up needs setEnd first: going from (0,
    // 0.3) to (0.5, 0.9), an early setStart (0.5) would stop at 0.3.
    start = reportedStart = juce::jmin (reportedEnd, juce::jlimit (0.0f, 1.0f, x));
    repaint();
}

void QBCustomTripleSlider::setEnd (float x, bool notify)
{
    end = reportedEnd = juce::jmax (juce::jlimit (0.0f, 1.0f, x), reportedStart);
    repaint();

    if (notify)
        notifyRange();
}

void QBCustomTripleSlider::notifyRange()
{
    if (onRangeChange != nullptr)
        onRangeChange ({ reportedStart, juce::jmax (reportedEnd, reportedStart) });
}

int QBCustomTripleSlider::hitZone (float x)
{
    lastMouseX = x;
    const auto width = (float) getWidth();
    const auto toStart = std::abs (x - start * width);
    const auto toEnd = std::abs (x - end * width);

    if (toStart < hitDistance)
        return startHandle;

    if (toEnd < hitDistance)
        return endHandle;

    // The middle can be grabbed only when the range is wider than 40 pixels, since the press must
    // be over hitDistance away from both handles.
    if (std::abs (x - (start + end) * 0.5f * width) < hitDistance && toStart > hitDistance && toEnd > hitDistance)
        return wholeRange;

    return none;
}

void QBCustomTripleSlider::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto trackHeight = height * 0.1f;
    const auto y = (height - trackHeight) / 2.0f - height * 0.3f;
    const auto corner = trackHeight / 2.0f;

    g.setColour (trackColour.withAlpha ((juce::uint8) 128));
    g.fillRoundedRectangle (0.0f, y, width, trackHeight, corner);

    const auto left = juce::jmin (width * start, width * end);
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (left, y, juce::jmax (width * end - width * start, 0.0f), trackHeight, corner);
}

void QBCustomTripleSlider::mouseMove (const juce::MouseEvent& e)
{
    switch (hitZone (e.position.x))
    {
        case startHandle:
        case endHandle:     setMouseCursor (juce::MouseCursor::LeftRightResizeCursor); break;
        case wholeRange:    setMouseCursor (juce::MouseCursor::DraggingHandCursor); break;
        default:            setMouseCursor (juce::MouseCursor::NormalCursor); break;
    }
}

void QBCustomTripleSlider::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void QBCustomTripleSlider::mouseDown (const juce::MouseEvent& e)
{
    dragMode = hitZone (e.position.x);
    reportedStart = start;
    reportedEnd = end;
    repaint();
    notifyRange();
}

void QBCustomTripleSlider::mouseDrag (const juce::MouseEvent& e)
{
    const auto x = e.position.x;
    auto delta = getWidth() > 0 ? (x - lastMouseX) / (float) getWidth() : 0.0f;

    switch (dragMode)
    {
        case startHandle:
            start = juce::jlimit (0.0f, juce::jmax (end - minimumGap, 0.0f), start + delta);
            break;

        case endHandle:
            // With start above 0.95 the gap no longer fits, so the lower limit becomes 1.
            end = juce::jmax (juce::jmin (start + minimumGap, 1.0f), juce::jmin (end + delta, 1.0f));
            break;

        case wholeRange:
            // Limiting the shared delta keeps the range's width: (0.2, 0.6) moved by 0.5 is cut to
            // 0.4 and ends at (0.6, 1).
            delta = juce::jlimit (-start, 1.0f - end, delta);
            start += delta;
            end += delta;
            break;

        default:
            break;
    }

    reportedStart = start;
    reportedEnd = end;
    // Follows the mouse even while a handle is held at its limit, so the handle moves as soon as
    // the mouse turns back.
    lastMouseX = x;
    repaint();
    notifyRange();
}

void QBCustomTripleSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    start = reportedStart = juce::jmin (reportedEnd, 0.0f);
    end = reportedEnd = juce::jmax (1.0f, reportedStart);
    repaint();
    notifyRange();
}
