/*
 * Checks a level meter on three sides: how many of its 38 cells a level lights, where
 * `updateLevel()` gets that level from, and how solo and layer switches reach it. The fixture
 * prepares a processor, puts real meters in a headless window and counts colours in a snapshot.
 * Many tests first plant a level by hand with `setLevel()`, so that a later update can be told
 * apart from no update at all.
 */
#include "WidgetTestSupport.h"

#include "core/QBEffectType.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBMeter.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/sampler/QBMaster.h"
#include "support/HeadlessWindow.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace WidgetTest;

class QBMeterTest : public ::testing::Test
{
protected:
    QBManager& manager()        { return processor->getManager(); }

    /** A meter inside the window, 380 x 20, so that cell i is centred at x = 10 i + 5. */
    std::unique_ptr<QBMeter> makeMeter (signed char layerIndex, bool gainReduction)
    {
        // A negative layer index makes a meter for the output or master chain instead of one of
        // the four layers.
        auto meter = std::make_unique<QBMeter> (&manager(), layerIndex, gainReduction);
        window.addAndMakeVisible (*meter);
        meter->setBounds (0, 0, 380, 20);
        return meter;
    }

    /** The colours at the centres of the 38 cells. */
    static std::vector<juce::Colour> cellColours (QBMeter& meter)
    {
        const auto image = snapshot (meter);
        std::vector<juce::Colour> colours;

        // The sample at y = 10 is half the meter's height, so neither a cell's edge nor its
        // neighbour can blur the colour.
        for (int i = 0; i < QBMeter::numCells; ++i)
            colours.push_back (image.getPixelAt (10 * i + 5, 10));

        return colours;
    }

    // The match is exact, alpha included, so it suits undimmed meters; a dimmed one must be
    // compared by alpha with a tolerance.
    static int count (const std::vector<juce::Colour>& colours, juce::Colour wanted)
    {
        return (int) std::count (colours.begin(), colours.end(), wanted);
    }

    // Declared first and so destroyed last: the processor, the window and the meters need JUCE
    // running for their whole life.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<QBProcessor> processor = [] {
        auto p = createProcessor();
        p->prepareToPlay (44100.0, 512);
        return p;
    }();
    HeadlessWindow window { 400, 100 };
    const juce::Colour cellColour { 0xff70cf97 };
};

TEST_F (QBMeterTest, LitCellsCoverTheLevelRange)
{
    // A level meter spans -75 to 0 dB over 38 cells: -37.5 dB gives 37.5 / 75 x 38 = 19. The count
    // is not clamped below: -100 dB gives -25 / 75 x 38 = -12.7, rounded to -13. A gain reduction
    // meter counts the unreduced part, so 0.5 gives (1 - 0.5) x 38 = 19 and full reduction gives
    // 0.
    struct Case { bool gainReduction; float level; int lit; };

    for (const auto& c : { Case { false, -75.0f, 0 }, Case { false, -100.0f, -13 }, Case { false, -37.5f, 19 },
                           Case { false, 0.0f, 38 }, Case { true, 0.0f, 38 }, Case { true, 0.5f, 19 }, Case { true, 1.0f, 0 } })
    {
        const auto meter = makeMeter (0, c.gainReduction);
        meter->setLevel (c.level);
        EXPECT_EQ (meter->getLitCount(), c.lit) << c.gainReduction << " " << c.level;
    }
}

TEST_F (QBMeterTest, ALevelMeterLightsWhiteCellsOverItsColour)
{
    const auto meter = makeMeter (0, false);
    meter->colour = cellColour;
    EXPECT_EQ (meter->getTimerInterval(), 41);

    meter->setLevel (-75.0f);
    EXPECT_EQ (count (cellColours (*meter), cellColour), 38) << "-75 dB lights no cell";

    meter->setLevel (0.0f);
    EXPECT_EQ (count (cellColours (*meter), juce::Colours::white), 38) << "0 dB lights all";

    meter->setLevel (-37.5f);
    // Nineteen lit cells are cells 0 to 18, so the border to check lies between 18 and 19.
    const auto half = cellColours (*meter);
    EXPECT_EQ (count (half, juce::Colours::white), 19);
    EXPECT_EQ (half[18], juce::Colours::white);
    EXPECT_EQ (half[19], cellColour);
}

TEST_F (QBMeterTest, AGainReductionMeterShowsTheCompressorsReductionFromTheRight)
{
    auto& chain = manager().getLayer (1).getEffectChain();
    // The compressor goes in slot 2 and a reverb in slot 0, so the test can point the meter at
    // either one.
    chain.rebuildSlots (2, effectCompressor, true);
    chain.rebuildSlots (0, effectReverb, true);

    const auto meter = makeMeter (1, true);
    meter->colour = cellColour;

    // 0.5 is a marker that neither a silent compressor nor another effect would give: if it
    // survives, the update has read nothing.
    meter->setLevel (0.5f);
    EXPECT_TRUE (meter->updateLevel().isEmpty()) << "no slot chosen: the meter stands still";
    EXPECT_EQ (meter->getLevel(), 0.5f);

    // Slot 4 behaves like no slot: the level stays and nothing needs repainting.
    meter->slotIndex = 4;
    EXPECT_TRUE (meter->updateLevel().isEmpty());
    EXPECT_EQ (meter->getLevel(), 0.5f);

    const auto half = cellColours (*meter);
    EXPECT_EQ (count (half, cellColour), 19);
    EXPECT_EQ (half[0], cellColour) << "the unreduced part lies on the left";
    EXPECT_EQ (half[37], juce::Colours::white);

    // A silent compressor reduces nothing: every cell in the meter's colour.
    meter->slotIndex = 2;
    // Going from 0.5 to 0 moves the count from 19 to 38, so cells 19 to 37 change: 19 cells of 10
    // pixels from x = 190.
    const auto changed = meter->updateLevel();
    EXPECT_EQ (meter->getLevel(), 0.0f);
    EXPECT_EQ (changed, juce::Rectangle<int> (190, 0, 190, 20)) << "only the cells that changed";
    EXPECT_EQ (count (cellColours (*meter), cellColour), 38);
    EXPECT_TRUE (meter->updateLevel().isEmpty()) << "nothing changed";

    // The marker is planted again because the level is already 0, which would hide an update that
    // did nothing.
    meter->setLevel (0.5f);
    meter->slotIndex = 0;
    meter->updateLevel();
    EXPECT_EQ (meter->getLevel(), 0.0f) << "an effect that is not a compressor reduces nothing";
}

TEST_F (QBMeterTest, ALevelMeterReadsItsLayersLevelsAndTheMasterMeterTheOutput)
{
    const auto layerMeter = makeMeter (3, false);
    const auto masterMeter = makeMeter (-1, false);

    for (auto* meter : { layerMeter.get(), masterMeter.get() })
    {
        // Starting at -20 dB forces a visible change, so the returned area must not be empty.
        meter->setLevel (-20.0f);
        EXPECT_FALSE (meter->updateLevel().isEmpty());
        EXPECT_EQ (meter->getLevel(), QBLayer::silentLevelDb) << "a prepared, silent instrument";
    }
}

TEST_F (QBMeterTest, SoloingALayerDimsTheOtherLayersMeters)
{
    std::vector<std::unique_ptr<QBMeter>> meters;

    for (signed char i = 0; i < 4; ++i)
        meters.push_back (makeMeter (i, false));

    const auto master = makeMeter (-1, true);

    // No `updateLevel()` follows: the meters take up the solo state from the call itself.
    manager().getLayer (1).setSolo (true, false);

    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (meters[(size_t) i]->getCellAlpha(), i == 1 ? 1.0f : 0.1f) << i;

    EXPECT_FLOAT_EQ (master->getCellAlpha(), 1.0f) << "the master chain's meter never dims";

    meters[0]->setLevel (0.0f);
    meters[1]->setLevel (0.0f);
    // Both fills at alpha 0.1: white over the meter's colour, 1 - 0.9 x 0.9 = 0.19 in all.
    EXPECT_NEAR (cellColours (*meters[0])[0].getAlpha(), 48, 2);
    // The soloed layer keeps full alpha, while 0.19 x 255 = 48 is what the dimmed one shows.
    EXPECT_EQ (cellColours (*meters[1])[0].getAlpha(), 255);

    manager().getLayer (1).setSolo (false, false);

    for (const auto& meter : meters)
        EXPECT_FLOAT_EQ (meter->getCellAlpha(), 1.0f);
}

TEST_F (QBMeterTest, SwitchingItsLayerOffDropsTheLevelToSilence)
{
    const auto meter = makeMeter (2, false);
    const auto other = makeMeter (0, false);
    meter->setLevel (-10.0f);
    other->setLevel (-10.0f);

    // The level drops at once to -100 dB, below the -75 dB where the first cell would light,
    // without waiting for an update; the other layer's meter keeps its value.
    manager().getLayer (2).setActive (false, false);

    EXPECT_EQ (meter->getLevel(), -100.0f);
    EXPECT_EQ (other->getLevel(), -10.0f);
}
} // namespace
