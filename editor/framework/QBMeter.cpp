/*
 * Turns a level or a gain reduction into a number of lit cells and draws them in two passes. The
 * timer calls updateLevel(), which reads the value, compares the lit counts before and after and
 * repaints the strip between them. getLitCount() and litExtent() serve both the repainted area and
 * the drawing, so the two agree. Solo and active callbacks from the layers cause repaints outside
 * the timer.
 */
#include "editor/framework/QBMeter.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/effects/QBCompressor.h"
#include "engine/sampler/QBMaster.h"

namespace
{
    // Shares of a cell's width and height. The inset on both sides and the square add up to 1,
    // which centres the square.
    constexpr float cellSide = 0.508f;
    constexpr float cellInset = 0.246f;

    // Levels at or below these are silence or no reduction: the meter skips the repaint.
    constexpr float lowestLevelShown = -101.0f;
    constexpr float lowestReductionShown = -0.1f;
}

QBMeter::QBMeter (QBManager* m, signed char layer, bool isGainReduction)
    : manager (m),
      layerIndex (layer),
      gainReduction (isGainReduction),
      minimum (isGainReduction ? 0.0f : -75.0f),
      maximum (isGainReduction ? 1.0f : 0.0f)
{
    setInterceptsMouseClicks (false, false);

    // The cells are laid out one unit apart and one unit high; paint() scales them, so a resize
    // needs no new path.
    for (int i = 0; i < numCells; ++i)
        cells.addRectangle ((float) i + cellInset, cellInset, cellSide, cellSide);

    // A master meter (-1) does not register, as it neither dims nor resets with a layer.
    if (layerIndex >= 0)
        for (int i = 0; i < QBManager::numLayers; ++i)
            manager->getLayer (i).addListener (this);

    startTimer (timerIntervalMs);
}

QBMeter::~QBMeter()
{
    stopTimer();

    if (layerIndex >= 0)
        for (int i = 0; i < QBManager::numLayers; ++i)
            manager->getLayer (i).removeListener (this);
}

void QBMeter::timerCallback()
{
    if (isShowing())
        updateLevel();
}

juce::Rectangle<int> QBMeter::updateLevel()
{
    if (gainReduction && slotIndex >= QBAudioProcessorGraph::numSlots)
        return {};

    // Must be taken before level is overwritten. A change too small to alter the count repaints
    // nothing.
    const auto oldLit = getLitCount();
    level = gainReduction ? readGainReduction() : readLevel();
    const auto newLit = getLitCount();

    if (level <= (gainReduction ? lowestReductionShown : lowestLevelShown) || oldLit == newLit)
        return {};

    // Rounded outwards to cover partly touched pixels: at a width of 200, going from 10 to 12 lit
    // cells repaints x = 52 to 64.
    const auto left = (int) std::floor (litExtent (juce::jmin (oldLit, newLit)));
    const auto right = (int) std::ceil (litExtent (juce::jmax (oldLit, newLit)));
    const juce::Rectangle<int> changed (left, 0, right - left, getHeight());
    repaint (changed);
    return changed;
}

float QBMeter::readLevel() const
{
    if (layerIndex < 0)
    {
        const auto& processor = manager->getProcessor();
        // The mean of the two decibel values, not of the powers: -10 and -20 give -15.
        return (processor.getOutputLevelLeft() + processor.getOutputLevelRight()) / 2.0f;
    }

    const auto& layer = manager->getLayer (layerIndex);
    return (layer.getLeftLevel() + layer.getRightLevel()) / 2.0f;
}

float QBMeter::readGainReduction() const
{
    auto& chain = layerIndex < 0 ? manager->getMaster().getEffectChain() : manager->getLayer (layerIndex).getEffectChain();
    const auto* node = chain.getSlotNode (slotIndex);
    const auto* compressor = node != nullptr ? dynamic_cast<const QBCompressor*> (node->getProcessor()) : nullptr;

    // An empty slot or another kind of effect reads as no reduction.
    if (compressor == nullptr)
        return 0.0f;

    const auto reductionOf = [compressor] (int channel)
    {
        return compressor->getInputLevel (channel) - compressor->getOutputLevel (channel);
    };

    // Inputs of 0.8 and 0.6 with outputs of 0.6 and 0.4 give 0.2, which leaves 30 of the 38 cells
    // lit.
    return (reductionOf (0) + reductionOf (1)) / 2.0f;
}

int QBMeter::getLitCount() const noexcept
{
    // At -15 dB this is 60 * 38 / 75 = 30.4, so 30 cells. The count is not limited here, and -100
    // dB gives -13; litExtent() limits it before it becomes a width.
    const auto proportion = (level - minimum) * (float) numCells / (maximum - minimum);
    return juce::roundToInt (gainReduction ? (float) numCells - proportion : proportion);
}

float QBMeter::litExtent (int litCount) const noexcept
{
    return (float) juce::jlimit (0, numCells, litCount) * (float) getWidth() / (float) numCells;
}

float QBMeter::getCellAlpha() const
{
    if (layerIndex < 0)
        return 1.0f;

    bool anySoloed = false;

    // Several layers may be soloed at once; each of them keeps its full alpha.
    for (int i = 0; i < QBManager::numLayers; ++i)
        anySoloed = anySoloed || manager->getLayer (i).isSoloed();

    return anySoloed && ! manager->getLayer (layerIndex).isSoloed() ? soloDimmedAlpha : 1.0f;
}

void QBMeter::paint (juce::Graphics& g)
{
    const auto transform = juce::AffineTransform::scale ((float) getWidth() / (float) numCells, (float) getHeight());
    const auto alpha = getCellAlpha();
    const auto white = juce::Colours::white.withMultipliedAlpha (alpha);
    const auto own = colour.withMultipliedAlpha (alpha);

    g.setColour (gainReduction ? white : own);
    g.fillPath (cells, transform);

    // The first pass drew every cell. The clip now keeps the second colour to the cells left of
    // the lit edge, which falls in the gap between two cells.
    g.reduceClipRegion (juce::Rectangle<float> (0.0f, 0.0f, litExtent (getLitCount()), (float) getHeight()).toNearestInt());
    g.setColour (gainReduction ? own : white);
    g.fillPath (cells, transform);
}

void QBMeter::layerActiveChanged (QBLayer* layer, bool)
{
    // Calls come from all the layers, but only this meter's own one resets it, whether it is
    // switched on or off.
    if (layerIndex >= 0 && layer == &manager->getLayer (layerIndex))
    {
        level = QBLayer::silentLevelDb;
        repaint();
    }
}

void QBMeter::layerSoloChanged (QBLayer*, bool)
{
    // Any layer's solo switch can change this meter's alpha, so the sender does not matter.
    repaint();
}
