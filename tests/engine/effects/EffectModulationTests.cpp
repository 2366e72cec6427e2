// The modulation of effect parameters: each block the chains write what the modulation engines
// give every modulatable parameter of every occupied slot into their modulated copies.

#include "engine/effects/QBAudioProcessorGraph.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{

class EffectModulationTest : public ::testing::Test
{
protected:
    QBManager& manager()                                 { return processor->getManager(); }
    QBAudioProcessorGraph& layerChain (int index)        { return manager().getLayer (index).getEffectChain(); }
    QBAudioProcessorGraph& masterChain()                 { return manager().getMaster().getEffectChain(); }
    QBModulationEngine& engine (int index)               { return manager().getModulationEngine (index); }

    /** A target swinging by `amount` around `rangePosition` in the range of its parameter. */
    void addTarget (int engineIndex, const juce::String& name, float rangePosition = 0.0f, float amount = 1.0f)
    {
        // The constructor takes the amount first and the range position second, the reverse of
        // this helper's own order.
        engine (engineIndex).addModulationToParamsList (name, QBModulationParameter (amount, rangePosition, false), true);
    }

    /** Moves every engine on by one block. */
    void runEngines()
    {
        juce::AudioBuffer<float> block (2, 256);
        block.clear();

        // Engines without targets are moved on too, so all of them stand at the same block when
        // the chains ask for values.
        for (int i = 0; i < QBManager::numModulationEngines; ++i)
            engine (i).process (block);
    }

    float valueOf (int engineIndex, const juce::String& name)
    {
        // A name the engine has no target for fails the test here. The check is not fatal, so the
        // value is still returned to the caller.
        const auto answer = engine (engineIndex).getModulationValueForParameter (name, false);
        EXPECT_FALSE (answer.notApplied) << name;
        return answer.value;
    }

    // Declared before the processor, so the override holds from its construction until after its
    // destruction.
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
};

TEST_F (EffectModulationTest, TheHighestEngineWinsInTheCopyWhileTheBaseKeepsItsValue)
{
    auto& chain = layerChain (1);
    chain.rebuildSlots (2, effectDelay, true);
    chain.setParameterValue (2, "FEEDBACK", 0.2f, false, false);

    engine (0).setFrequency (3.0f, false);
    engine (2).setSelectedShapeType (QBModulationShapeTypes::Square, false);
    // Names count from one: layerChain (1) and slot 2 become "2 (3)". An amount of 0 leaves no
    // swing, so the range positions -0.5 and 0.5 keep the two engines' values apart.
    addTarget (0, "DELAY FEEDBACK 2 (3)", -0.5f, 0.0f);
    addTarget (2, "DELAY FEEDBACK 2 (3)", 0.5f, 0.0f);
    // Engine 1 alone targets this parameter, which shows that the highest engine is picked for
    // each parameter and not for the whole slot.
    addTarget (1, "DELAY TIME_LEFT 2 (3)");
    runEngines();

    // Writes what the engines hold at this moment, so they have to be run first.
    chain.applyModulations();

    const auto copy = chain.getModulatedSlotElement (2);
    EXPECT_FLOAT_EQ ((float) copy->getDoubleAttribute ("FEEDBACK"), valueOf (2, "DELAY FEEDBACK 2 (3)"));
    // Guards the check above: if both engines gave the same value, it could not tell which one had
    // won.
    EXPECT_NE (valueOf (0, "DELAY FEEDBACK 2 (3)"), valueOf (2, "DELAY FEEDBACK 2 (3)"));
    EXPECT_FLOAT_EQ ((float) copy->getDoubleAttribute ("TIME_LEFT"), valueOf (1, "DELAY TIME_LEFT 2 (3)"));

    EXPECT_FLOAT_EQ ((float) chain.getSlotElement (2)->getDoubleAttribute ("FEEDBACK"), 0.2f);
    // The base had no such attribute before, and modulating the copy must not add one.
    EXPECT_FALSE (chain.getSlotElement (2)->hasAttribute ("TIME_LEFT"));
}

TEST_F (EffectModulationTest, OnlyTheSlotsOwnNamesAndModulatableParametersAreWritten)
{
    layerChain (0).rebuildSlots (0, effectDelay, true);
    layerChain (0).rebuildSlots (1, effectNoise, true);
    layerChain (0).setSlotBypassed (0, true);   // still written
    layerChain (0).setActive (false);
    masterChain().rebuildSlots (3, effectChorus, true);
    // The third layer's own name for this slot would be "CHORUS RATE 3 (4)", so the target for "4
    // (4)" must not reach it.
    layerChain (2).rebuildSlots (3, effectChorus, true);

    // SYNC and NOISE name occupied slots correctly but are not modulatable, so they stay unwritten
    // even with a target.
    for (const auto* name : { "DELAY SYNC 1 (1)", "NOISE NOISE 1 (2)", "DELAY SPREAD 1 (1)", "CHORUS DEPTH Master (4)",
                              "CHORUS RATE 4 (4)" })
        addTarget (3, name);

    runEngines();

    for (auto* chain : { &layerChain (0), &masterChain(), &layerChain (2), &layerChain (3) })
        chain->applyModulations();

    EXPECT_FALSE (layerChain (0).getModulatedSlotElement (0)->hasAttribute ("SYNC"));
    EXPECT_FALSE (layerChain (0).getModulatedSlotElement (1)->hasAttribute ("NOISE"));
    EXPECT_TRUE (layerChain (0).getModulatedSlotElement (0)->hasAttribute ("SPREAD"));
    EXPECT_TRUE (masterChain().getModulatedSlotElement (3)->hasAttribute ("DEPTH"));
    EXPECT_FALSE (layerChain (2).getModulatedSlotElement (3)->hasAttribute ("RATE")) << "layer 4's name";

    // A base write of the slot brings the base back into the copy.
    layerChain (0).setParameterValue (0, "FEEDBACK", 0.3f, false, false);
    EXPECT_FALSE (layerChain (0).getModulatedSlotElement (0)->hasAttribute ("SPREAD"));
}

TEST_F (EffectModulationTest, WithoutTargetsNothingIsWritten)
{
    auto& chain = masterChain();
    chain.rebuildSlots (0, effectPhaser, true);
    chain.setParameterValue (0, "RATE", 4.0f, false, false);
    runEngines();
    chain.applyModulations();

    // The false means that the order of the attributes has to match as well.
    EXPECT_TRUE (chain.getModulatedSlotElement (0)->isEquivalentTo (chain.getSlotElement (0).get(), false));
}

} // namespace
