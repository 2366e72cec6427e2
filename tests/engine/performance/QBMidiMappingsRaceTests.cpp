#include "engine/performance/QBMidiMappingsManager.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBXYPadEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <string>
#include <thread>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/**
    A host sends controllers, the wheel and channel pressure from its audio thread, mapped to the
    layers, the master and effect parameters of every slot, while the pad's movement runs; the
    message thread meanwhile replaces slot effects (which removes mappings under the chain's lock
    and then the mappings' lock), maps and unmaps targets, moves the pad's point and switches the
    pad, its movement and its layers. Run under ThreadSanitizer to check the mappings' and the
    pad's locks; without it the test still checks that nothing deadlocks.
*/
TEST (MidiMappingsRaceTest, ControllersAndThePadDuringSlotAndPadChanges)
{
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor (static_cast<QBProcessor*> (createPluginFilter()));
    auto& manager = processor->getManager();
    auto& mappings = manager.getMidiManager().getMappingsManager();
    auto& pad = manager.getXYPad();

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    const auto seed = juce::Random::getSystemRandom().nextInt64();
    std::cout << "[ seed ] " << seed << std::endl;
    SCOPED_TRACE ("seed " + std::to_string (seed));

    const juce::StringArray chains { " Master", " 1", " 2", " 3", " 4" };
    const auto targetName = [&] (juce::Random& random)
    {
        return QBIds::compositeIds[(size_t) random.nextInt (QBIds::numCompositeIds)]
                 + chains[random.nextInt (chains.size())] + " (" + juce::String (1 + random.nextInt (4)) + ")";
    };

    pad.setActive (true);
    pad.setMovementShapeSelected (QBMovementShapes::RandomMove);
    pad.setMovementFrequency (50.0f);
    pad.setMovementActive (true);
    mappings.attachToModWheel ("VOLUME MASTER", false);
    mappings.attachToAftertouch ("PAN LAYER 2");

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audioThread ([&]
    {
        juce::Random random (seed ^ 0x5eed);
        juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer events;

        while (running.load())
        {
            events.clear();
            events.addEvent (juce::MidiMessage::controllerEvent (1 + random.nextInt (16), 20 + random.nextInt (3), random.nextInt (128)), 0);
            events.addEvent (juce::MidiMessage::channelPressureChange (1 + random.nextInt (16), random.nextInt (128)), 10);
            events.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), 20);

            {
                const juce::ScopedLock sl (processor->getCallbackLock());
                processor->processBlock (output, events);
            }

            ++blocks;
        }
    });

    juce::Random random (seed);
    constexpr int numChanges = 400;

    for (int change = 0; change < numChanges; ++change)
    {
        const auto slot = random.nextInt (QBAudioProcessorGraph::numSlots);
        auto& chain = random.nextBool() ? manager.getMaster().getEffectChain()
                                        : manager.getLayer (random.nextInt (QBManager::numLayers)).getEffectChain();

        switch (random.nextInt (8))
        {
            case 0:  chain.rebuildSlots (slot, random.nextInt (numEffectTypes), true); break;
            case 1:  mappings.attachToAftertouch (targetName (random)); break;
            case 2:  mappings.attachToModWheel (targetName (random), random.nextBool()); break;
            case 3:  mappings.learnMidiAssignment (targetName (random)); break;
            case 4:  pad.setPosition (random.nextFloat() * 6.0f - 3.0f, random.nextFloat()); break;
            case 5:  pad.setActive (random.nextBool()); break;
            case 6:  pad.setLayerEnabled (random.nextInt (QBXYPadEngine::numLayers), random.nextBool()); break;
            default:
                pad.setMovementShapeSelected ((QBMovementShapes) random.nextInt (QBMovementShape::count));
                pad.setMovementActive (random.nextInt (4) != 0);
                break;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // However slow the machine, the blocks ran alongside the changes.
    while (blocks.load() < 50)
        std::this_thread::yield();

    running.store (false);
    audioThread.join();

    for (int i = 0; i < QBManager::numLayers; ++i)
        EXPECT_TRUE (manager.getLayer (i).getVolume() >= 0.0f && manager.getLayer (i).getVolume() <= 1.0f);
}

} // namespace
