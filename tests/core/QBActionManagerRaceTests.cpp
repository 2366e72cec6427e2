#include "core/QBActionManager.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "engine/sampler/QBSamplerEngineMPE.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/**
    The host renders and automates layer, engine, master, modulation and effect-slot parameters
    from its audio thread while the editor records actions, undoes and redoes them. Run under
    ThreadSanitizer to check that recording without the callback lock reads nothing the host
    writes unguarded, and that a restore under the callback lock crosses no other lock order;
    without it the test still checks that nothing deadlocks.
*/
TEST (ActionManagerRaceTest, UndoAndRedoOverlapHostAutomationAndRendering)
{
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor (static_cast<QBProcessor*> (createPluginFilter()));
    auto& manager = processor->getManager();
    auto& actions = manager.getActionManager();

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    manager.getLayer (0).setLink (true, false);
    manager.getLayer (1).setLink (true, false);

    const auto seed = juce::Random::getSystemRandom().nextInt64();
    std::cout << "[ seed ] " << seed << std::endl;
    SCOPED_TRACE ("seed " + std::to_string (seed));

    // Layer volumes and pans, attacks, master volume, modulation rates and shapes, then effect slots.
    const int automated[] { 0, 1, 12, 13, 40, 41, 56, 66, 67, 78, 79 };
    const auto numParameters = processor->getParameters().size();

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audioThread ([&]
    {
        juce::Random random (seed ^ 0x5eed);
        juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        const auto& parameters = processor->getParameters();

        while (running.load())
        {
            const juce::ScopedLock sl (processor->getCallbackLock());

            const auto index = random.nextBool() ? automated[random.nextInt ((int) std::size (automated))]
                                                 : 90 + random.nextInt (numParameters - 90);
            parameters[index]->setValue (random.nextFloat());

            midi.clear();

            if (random.nextInt (4) == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + random.nextInt (40), (juce::uint8) 100), 0);

            processor->processBlock (output, midi);
            ++blocks;
        }
    });

    juce::Random random (seed);
    // At least 1.5 seconds and enough steps and blocks to overlap, however slow the machine; the
    // outer bound only stops a hang from running forever.
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [start] { return std::chrono::steady_clock::now() - start; };
    int steps = 0;

    while ((elapsed() < std::chrono::milliseconds (1500) || steps <= 50 || blocks.load() <= 50)
           && elapsed() < std::chrono::seconds (120))
    {
        const auto layerIndex = random.nextInt (QBManager::numLayers);

        switch (random.nextInt (4))
        {
            case 0:
                actions.beginAction();
                manager.getLayer (layerIndex).setVolume (random.nextFloat(), true, false);
                manager.getLayer (layerIndex).getSamplerEngine().setAttack (random.nextFloat(), true, false);
                actions.commitAction();
                break;
            case 1:
                actions.beginAction();
                manager.getModulationEngine (layerIndex).setFrequency (1.0 + random.nextInt (40), false);
                manager.getLayer (layerIndex).getEffectChain().setSlotBypassed (random.nextInt (4), random.nextBool());
                actions.commitAction();
                break;
            case 2:  actions.undo(); break;
            default: actions.redo(); break;
        }

        ++steps;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    running.store (false);
    audioThread.join();

    EXPECT_GT (steps, 50);
    EXPECT_GT (blocks.load(), 50);
}

} // namespace
