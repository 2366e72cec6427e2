/*
 * Shows a sequence's length and running step as 32 numbered cells, and turns a sideways drag at
 * its end into a new length. A press on the end stores the length in dragStartLength, the drag
 * works from that stored value, and the release sets it back to -1. The drag leaves this strip's
 * own length alone: it goes to the current layer's arpeggiator and is shown once setLength is
 * called. Painting and hit testing share cellWidth, which resized sets.
 */
#include "editor/performance/QBArpStepsSequencer.h"

#include "core/QBManager.h"
#include "editor/framework/QBFonts.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBArpsManager.h"
#include "engine/sampler/QBLayer.h"

namespace
{
    constexpr juce::uint32 stripColour = 0xff373645;
    constexpr juce::uint32 cellColour = 0xff25252f;
    constexpr float textKerning = 0.1f;

    // In % of the height.
    constexpr float textHeightPercent = 32.0f;
    constexpr float cellMarginPercent = 4.0f;
    constexpr float cornerPercent = 15.0f;

    constexpr float cellWidthShare = 0.03125f;      // of the width: 32 cells
    constexpr float dimmedAlpha = 0.35f;
}

QBArpStepsSequencer::QBArpStepsSequencer (QBManager& owner)
    : manager (owner)
{
    setOpaque (true);
}

void QBArpStepsSequencer::setRunningStep (int step)
{
    if (step != runningStep)
    {
        runningStep = step;
        repaint();
    }
}

void QBArpStepsSequencer::setLength (int newLength)
{
    if (newLength != length)
    {
        length = newLength;
        repaint();
    }
}

void QBArpStepsSequencer::setSequencerOn (bool on)
{
    if (on != sequencerOn)
    {
        sequencerOn = on;
        repaint();
    }
}

void QBArpStepsSequencer::setRunningColour (juce::Colour colour)
{
    if (colour != runningColour)
    {
        runningColour = colour;
        repaint();
    }
}

void QBArpStepsSequencer::resized()
{
    // Rounded down, so the cells may not fill the strip: a width of 1000 gives 31 pixels each, 992
    // in all, and the last 8 show the strip colour. Below 32 pixels it is 0.
    cellWidth = (int) ((float) getWidth() * cellWidthShare);
}

void QBArpStepsSequencer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (stripColour));
    g.setFont (QBFonts::getSemiBoldFont ((float) getHeight() * textHeightPercent / 100.0f, textKerning));

    for (int cell = 0; cell < numCells; ++cell)
        paintCell (g, cell);
}

void QBArpStepsSequencer::paintCell (juce::Graphics& g, int cell)
{
    const auto height = getHeight();
    const auto x = cell * cellWidth;
    const auto width = juce::jmin (juce::jmax (0, getWidth() - x), cellWidth);
    const auto margin = (int) ((float) height * cellMarginPercent / 100.0f);
    // The smaller dimension decides, so the cell stays square: 31 wide and 40 high has a margin of
    // 1 and a side of 29.
    const auto side = juce::jmin (juce::jmax (0, width - 2 * margin), juce::jmax (0, height - 2 * margin));
    const auto square = juce::Rectangle<int> (x, 0, width, height).reduced (margin).withSizeKeepingCentre (side, side).toFloat();

    // Cells count from 0, so a length of 16 leaves cells 0 to 15, numbered 1 to 16, at full
    // strength.
    const auto alpha = sequencerOn && cell < length ? 1.0f : dimmedAlpha;
    const auto fill = cell == runningStep ? runningColour : juce::Colour (cellColour);

    g.setColour (fill.withAlpha (alpha));
    g.fillRoundedRectangle (square, (float) height * cornerPercent / 100.0f);

    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.drawText (juce::String (cell + 1), square, juce::Justification::centred, true);
}

bool QBArpStepsSequencer::isOnEnd (const juce::MouseEvent& e) const
{
    if (cellWidth <= 0)
        return false;

    // With 31-pixel cells and a length of 16, positions from 465 up to 527 count as the end.
    const auto cell = (int) (e.position.x / (float) cellWidth);
    return cell == length - 1 || cell == length;
}

void QBArpStepsSequencer::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (isOnEnd (e) ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void QBArpStepsSequencer::mouseDown (const juce::MouseEvent& e)
{
    // Elsewhere the field stays at -1, which makes mouseDrag ignore the whole gesture.
    if (isOnEnd (e))
        dragStartLength = length;
}

void QBArpStepsSequencer::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStartLength < 0 || cellWidth <= 0)
        return;

    const auto distance = (float) juce::roundToInt (e.position.x - e.mouseDownPosition.x);
    // Counts from the length at the press, so rounding doesn't build up between events. The cast
    // drops part cells: with 31-pixel cells, 70 pixels right of a start at 16 gives 18, and 30
    // pixels left still gives 16.
    const auto newLength = juce::jlimit (QBArpEngine::minSequencerLength, QBArpEngine::numSteps,
                                         dragStartLength + (int) (distance / (float) cellWidth));

    auto& arp = manager.getLayer (manager.getArpsManager().getCurrentArpEngine()).getArpEngine();

    // The engine tells the page, which shows the new length here.
    if (newLength != length && newLength != arp.getSequencerLength())
        arp.setSequencerLength (newLength, true);
}

void QBArpStepsSequencer::mouseUp (const juce::MouseEvent&)
{
    dragStartLength = -1;
}
