#include "engine/effects/QBAudioProcessorGraph.h"

#include "RaceOverlap.h"

#include "core/QBExposedParameter.h"
#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/performance/QBMidiManager.h"
#include "engine/performance/QBMidiMappingsManager.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/**
    A host automates every effect parameter of layer 1's slots from a thread of its own and
    moves a mapped controller, while the audio thread runs the chain with four modulation
    engines moving its parameters, and the message thread rebuilds, reloads and moves slots,
    reads the modulated copy and the stored form, and stores what waits. Run under
    ThreadSanitizer: the parameter writes share only atomics with everything else. At the end,
    once every write is stored, the host, the stored form and the effect agree.
*/
TEST (EffectParameterWritesRaceTest, AutomationRunsWhileSlotsAreRebuiltAndTheCopyIsRead)
{
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = createProcessor();
    auto& manager = processor->getManager();
    auto& chain = manager.getLayer (0).getEffectChain();
    chain.prepare (sampleRate, blockSize, 2);

    std::vector<QBExposedParameter*> parameters;

    for (int slot = 1; slot <= QBAudioProcessorGraph::numSlots; ++slot)
        for (const auto& id : QBIds::hostParameterOrder)
            parameters.push_back (chain.getParameter (QBIds::layerEffectParameterName (id, 1, slot)));

    // Every engine moves a parameter of each effect that slot 1 may hold.
    for (int e = 0; e < QBManager::numModulationEngines; ++e)
        for (const auto& id : QBIds::modulationTargets)
            if (e == (int) (std::hash<std::string>() (id.toStdString()) % QBManager::numModulationEngines))
                manager.getModulationEngine (e).addModulationToParamsList (QBIds::layerEffectParameterName (id, 1, 1),
                                                                           QBModulationParameter (0.5f, 0.0f, false), false);

    auto& mappings = manager.getMidiManager().getMappingsManager();
    mappings.learnMidiAssignment ("DELAY FEEDBACK 1 (2)");
    mappings.processMidiMessage (juce::MidiMessage::controllerEvent (1, 21, 0));

    std::atomic<bool> hostRunning { true };

    std::thread host ([&]
    {
        juce::Random random (11);

        while (hostRunning.load())
        {
            for (auto* parameter : parameters)
                if (random.nextInt (8) == 0)
                    parameter->setValue (random.nextFloat());

            mappings.processMidiMessage (juce::MidiMessage::controllerEvent (1, 21, random.nextInt (128)));
            std::this_thread::yield();
        }
    });

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random signal (5);
    std::atomic<int> brokenBlocks { 0 };

    const auto render = [&]
    {
        for (int e = 0; e < QBManager::numModulationEngines; ++e)
            manager.getModulationEngine (e).process (buffer);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.5f * (signal.nextFloat() - 0.5f));

        chain.applyModulations();
        chain.processBlock (buffer);

        for (int c = 0; c < 2; ++c)
            if (! std::isfinite (buffer.getMagnitude (c, 0, blockSize)))
                ++brokenBlocks;
    };

    const auto change = [&] (juce::Random& random)
    {
        const auto slot = random.nextInt (QBAudioProcessorGraph::numSlots);

        switch (random.nextInt (6))
        {
            case 0:  chain.rebuildSlots (slot, random.nextInt (numEffectTypes), true); break;
            case 1:  chain.getModulatedSlotElement (slot); break;
            case 2:  chain.storePendingWrites(); break;
            case 3:  chain.setParameterValue (slot, "DRY_WET", random.nextFloat(), false, false); break;
            case 4:
            {
                juce::XmlElement stored ("Effects");
                chain.saveToXml (&stored);
                chain.loadFromXml (&stored);
                break;
            }
            default:
            {
                if (auto element = chain.getSlotElement (slot))
                    chain.setEffectInSlot (element.get(), (slot + 1) % QBAudioProcessorGraph::numSlots, random.nextBool());

                break;
            }
        }
    };

    overlap (change, render);
    hostRunning.store (false);
    host.join();
    EXPECT_EQ (brokenBlocks.load(), 0);

    // Settled: what the host reads is what is stored, and what the slot's effect runs on.
    chain.storePendingWrites();

    for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
    {
        const auto element = chain.getSlotElement (slot);
        ASSERT_NE (element, nullptr);
        const auto& values = chain.getSlotParameters (slot);

        for (int i = 0; i < QBEffectParameterIds::count; ++i)
        {
            const auto id = QBEffectParameterIds::atIndex (i);
            const auto& name = QBEffectParameterIds::getIdentifier (id);
            SCOPED_TRACE ("slot " + std::to_string (slot) + " " + name.toString().toStdString());
            ASSERT_EQ (values.getBase().has (id), element->hasAttribute (name));

            if (element->hasAttribute (name))
                EXPECT_EQ ((float) values.getBase().getNumber (id, 0.0), (float) element->getDoubleAttribute (name));
        }
    }
}

} // namespace
