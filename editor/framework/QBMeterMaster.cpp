/*
 * Draws the instrument's left and right output levels as two rows of small squares coloured by
 * height. While the meter shows, the timer fetches both levels from the processor and showLevels()
 * stores them, asking for a repaint when either differs. paint() then derives a lit count for each
 * channel and looks up each segment's colour and place.
 */
#include "editor/framework/QBMeterMaster.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"

const juce::Colour QBMeterMaster::unlitColour { 0x40ffffff };
const juce::Colour QBMeterMaster::whiteColour { 0xffffffff };
const juce::Colour QBMeterMaster::orangeColour { 0xffffb46b };
const juce::Colour QBMeterMaster::redColour { 0xffff6370 };

QBMeterMaster::QBMeterMaster (QBManager& m)
    : manager (m)
{
    // Clicks go through to whatever lies beneath the meter.
    setInterceptsMouseClicks (false, false);
    startTimer (timerIntervalMs);
}

QBMeterMaster::~QBMeterMaster()
{
    stopTimer();
}

void QBMeterMaster::timerCallback()
{
    if (isShowing())
        updateLevels();
}

bool QBMeterMaster::updateLevels()
{
    const auto& processor = manager.getProcessor();
    return showLevels (processor.getOutputLevelLeft(), processor.getOutputLevelRight());
}

bool QBMeterMaster::showLevels (float left, float right)
{
    bool changed = false;

    const auto take = [&changed] (float& stored, float level)
    {
        if (juce::approximatelyEqual (stored, level))
            return;

        stored = level;
        changed = true;
    };

    // Both levels are stored before the repaint is requested, so a change in both channels costs
    // one repaint.
    take (leftLevel, left);
    take (rightLevel, right);

    if (changed)
        repaint();

    return changed;
}

int QBMeterMaster::getLitCount (float levelDb) const noexcept
{
    // 0 at floorDb and segmentCount at floorDb + rangeDb. Levels outside give counts outside that
    // range, which is harmless as the count is merely compared with indices.
    return juce::roundToInt ((levelDb - floorDb) * (float) segmentCount / rangeDb);
}

juce::Colour QBMeterMaster::getSegmentColour (int index, int litCount) const noexcept
{
    const auto whiteTop = juce::roundToInt ((float) segmentCount * whiteTopDb / rangeDb);
    const auto orangeTop = juce::roundToInt ((float) segmentCount * orangeTopDb / rangeDb);

    // The segment at litCount itself is lit: a count of 3 lights segments 0 to 3, and a negative
    // count lights none.
    if (index > litCount)
        return unlitColour;

    // A lit segment's colour depends on its position, not on the level, so a loud signal shows
    // white, orange and red together.
    if (index < whiteTop)
        return whiteColour;

    return index <= orangeTop ? orangeColour : redColour;
}

juce::Rectangle<float> QBMeterMaster::getSegmentBounds (int channel, int index) const noexcept
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto side = 0.14f * h, left = 0.43f * h;

    // A step of W / N leaves the last (red) segment outside a meter less than about 14 times
    // as wide as it is high, as the main panel's is: the steps then shrink to end at the edge.
    const auto step = juce::jmin (w / (float) segmentCount, (w - left - side) / (float) (segmentCount - 1));
    // With a height of 20 the squares are 2.8 wide, start at x = 8.6 and sit at y = 5 for the left
    // channel and 12.8 for the right.
    return { left + (float) index * step, (channel == 0 ? 0.25f : 0.64f) * h, side, side };
}

void QBMeterMaster::paint (juce::Graphics& g)
{
    const int litCounts[] { getLitCount (leftLevel), getLitCount (rightLevel) };

    for (int i = 0; i < segmentCount; ++i)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            g.setColour (getSegmentColour (i, litCounts[channel]));
            g.fillRect (getSegmentBounds (channel, i));
        }
    }
}
