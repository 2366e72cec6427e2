/*
 * Draws a scroll bar as a rounded track with a rounded thumb on top, both placed by getBarRange(),
 * which turns the percentages into whole pixels.
 */
#include "editor/library/QBScrollBarLAF.h"

QBScrollBarLAF::QBScrollBarLAF() = default;
QBScrollBarLAF::~QBScrollBarLAF() = default;

juce::Range<int> QBScrollBarLAF::getBarRange (int scrollBarWidth) const noexcept
{
    const auto width = (float) scrollBarWidth;
    // Both products are cut down to whole pixels: with the default 75 % a 10 pixel bar gives 7,
    // and a 1 pixel bar gives 0, which drawScrollbar() skips.
    const auto start = (int) (width * thumbOffsetPercent / 100.0f);
    const auto barWidth = (int) (width * thumbWidthPercent / 100.0f);
    return juce::Range<int>::withStartAndLength (start, juce::jmax (0, barWidth));
}

void QBScrollBarLAF::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int, int, int, int, bool,
                                    int thumbStartPosition, int thumbSize, bool, bool)
{
    const auto bar = getBarRange (scrollbar.getWidth());

    if (bar.isEmpty())
        return;

    const auto corner = (float) bar.getLength() * cornerPercent / 100.0f;
    const auto x = (float) bar.getStart(), width = (float) bar.getLength();

    g.setColour (trackColour);
    // The track goes first, since the thumb covers part of it.
    g.fillRoundedRectangle (x, 0.0f, width, (float) scrollbar.getHeight(), corner);
    g.setColour (thumbColour);
    g.fillRoundedRectangle (x, (float) thumbStartPosition, width, (float) juce::jmax (0, thumbSize), corner);
}
