#include "engine/effects/QBAudioProcessorGraph.h"

#include "EffectTestSupport.h"
#include "RaceOverlap.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/**
    The editor fills, empties and switches the slots of a chain while the audio thread plays
    through it. Every effect here passes audio through, so every block must come out as it went
    in: a block that ran a half-wired graph, or none, would not. Run under ThreadSanitizer to
    check that the structural changes share nothing unguarded with the audio thread.
*/
TEST (AudioProcessorGraphRaceTest, SlotChangesWhileBlocksRunNeverInterruptTheAudio)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::map<int, std::pair<float, float>> passThrough;

    for (int type = 1; type < numEffectTypes; ++type)
        passThrough[type] = { 1.0f, 0.0f };

    const ScopedArithmeticEffects effects (passThrough);
    QBAudioProcessorGraph chain (nullptr, 0);
    chain.prepare (sampleRate, blockSize, 2);

    std::atomic<int> changedBlocks { 0 };
    juce::AudioBuffer<float> buffer (2, blockSize), input (2, blockSize);
    int blockIndex = 0;

    const auto render = [&]
    {
        fillWithTestSignal (buffer, blockIndex++);
        input.makeCopyOf (buffer, true);

        chain.applyModulations();
        chain.processBlock (buffer);

        for (int c = 0; c < 2; ++c)
            if (std::memcmp (buffer.getReadPointer (c), input.getReadPointer (c), sizeof (float) * blockSize) != 0)
            {
                ++changedBlocks;
                break;
            }
    };

    const auto change = [&] (juce::Random& random)
    {
        const auto slot = random.nextInt (QBAudioProcessorGraph::numSlots);

        switch (random.nextInt (5))
        {
            case 0:  chain.rebuildSlots (slot, random.nextInt (numEffectTypes), true); break;
            case 1:  chain.setSlotBypassed (slot, random.nextBool()); break;
            case 2:  chain.setActive (random.nextInt (4) != 0); break;
            case 3:  chain.setSelectedSlot ((juce::uint8) slot, random.nextBool()); break;
            default:
            {
                juce::XmlElement effects ("Effects");

                for (int s = 0; s < QBAudioProcessorGraph::numSlots; ++s)
                {
                    auto* element = effects.createNewChildElement ("S");
                    element->setAttribute ("SlotNum", s);
                    element->setAttribute ("type", random.nextInt (numEffectTypes));
                }

                chain.loadSlots (&effects);
                break;
            }
        }
    };

    overlap (change, render);
    EXPECT_EQ (changedBlocks.load(), 0);
}

/**
    The host renders the whole instrument while the editor changes slot types and switches on
    every layer's chain and the master's. Run under ThreadSanitizer.
*/
TEST (AudioProcessorGraphRaceTest, EveryChainChangesWhileTheInstrumentRenders)
{
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = createProcessor();
    auto& manager = processor->getManager();

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    juce::Random noteRandom (7);

    const auto render = [&]
    {
        const juce::ScopedLock sl (processor->getCallbackLock());
        midi.clear();

        if (noteRandom.nextInt (4) == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + noteRandom.nextInt (40), (juce::uint8) 100), 0);

        processor->processBlock (output, midi);
    };

    const auto change = [&] (juce::Random& random)
    {
        const auto which = random.nextInt (QBManager::numLayers + 1);
        auto& chain = which < QBManager::numLayers ? manager.getLayer (which).getEffectChain()
                                                   : manager.getMaster().getEffectChain();
        const auto slot = random.nextInt (QBAudioProcessorGraph::numSlots);

        switch (random.nextInt (4))
        {
            case 0:  chain.rebuildSlots (slot, random.nextInt (numEffectTypes), true); break;
            case 1:  chain.setSlotBypassed (slot, random.nextBool()); break;
            case 2:  chain.setActive (random.nextBool()); break;
            default: manager.getLayer (random.nextInt (QBManager::numLayers)).setActive (random.nextInt (3) != 0, false); break;
        }
    };

    overlap (change, render);
}

/**
    The host renders the instrument while its modulation engines move every parameter of two
    slots, and the panels, the host and the undo history write and read those same parameters
    and replace the slots' effects. Run under ThreadSanitizer.
*/
TEST (AudioProcessorGraphRaceTest, ParameterWritesAndReadsWhileModulatedBlocksRun)
{
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = createProcessor();
    auto& manager = processor->getManager();
    auto& layerChain = manager.getLayer (0).getEffectChain();
    auto& masterChain = manager.getMaster().getEffectChain();

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    const std::pair<QBAudioProcessorGraph*, juce::String> chains[] { { &layerChain, " 1 (2)" }, { &masterChain, " Master (2)" } };
    // No delay here: its preparation recomputes the playhead's lengths, which the engines read.
    const int types[] { effectChorus, effectPhaser, effectFilter, effectEQ };

    for (const auto& [chain, suffix] : chains)
    {
        chain->rebuildSlots (1, effectChorus, true);

        for (const auto& id : QBIds::modulationTargets)
            for (int e = 0; e < QBManager::numModulationEngines; ++e)
                manager.getModulationEngine (e).addModulationToParamsList (id + suffix, QBModulationParameter (0.9f, 0.0f, false), false);
    }

    juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    float readSum = 0.0f;

    const auto render = [&]
    {
        const juce::ScopedLock sl (processor->getCallbackLock());
        processor->processBlock (output, midi);
    };

    const auto change = [&] (juce::Random& random)
    {
        auto& chain = random.nextBool() ? layerChain : masterChain;

        switch (random.nextInt (4))
        {
            case 0:  chain.setParameterValue (1, "RATE", 0.1f + random.nextFloat() * 20.0f, false, false); break;
            case 1:  chain.setParameterValue (1, "DRY_WET", random.nextFloat(), false, true); break;
            case 2:  chain.rebuildSlots (1, types[random.nextInt (4)], true); break;
            default:
                for (const auto& id : QBIds::hostParameterOrder)
                    if (auto* parameter = chain.getParameter (id + (&chain == &layerChain ? " 1 (2)" : " Master (2)")))
                        readSum += parameter->getValue();
                break;
        }
    };

    overlap (change, render);
    EXPECT_TRUE (std::isfinite (readSum));
}

} // namespace
