#include "core/QBEffectType.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "editor/framework/QBMeter.h"
#include "editor/framework/QBMeterMaster.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/sampler/QBLayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/**
    The audio thread renders notes through all four layers, one with a compressor, while the
    editor's meters read the layers', the compressor's and the output's levels as the timer
    would. Run under ThreadSanitizer to check that the meters read only what the block publishes
    as atomics; without it the test still checks that every level read stays within its range.
*/
TEST (MeterRaceTest, MetersReadTheLevelsWhileBlocksWriteThem)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor (static_cast<QBProcessor*> (createPluginFilter()));
    auto& manager = processor->getManager();

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    manager.getLayer (0).getEffectChain().rebuildSlots (0, effectCompressor, true);

    QBMeterMaster masterMeter (manager);
    QBMeter layerMeter (&manager, 0, false);
    QBMeter outputMeter (&manager, -1, false);
    QBMeter reductionMeter (&manager, 0, true);
    reductionMeter.slotIndex = 0;

    for (auto* meter : std::initializer_list<juce::Component*> { &masterMeter, &layerMeter, &outputMeter, &reductionMeter })
        meter->setSize (200, 10);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;

        while (running.load())
        {
            midi.clear();
            const auto block = blocks.load();

            if (block % 50 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block / 50 % 24, (juce::uint8) 110), 0);

            output.clear();
            processor->processBlock (output, midi);
            ++blocks;
        }
    });

    for (int i = 0; i < 2000 || blocks.load() < 200; ++i)
    {
        masterMeter.updateLevels();
        layerMeter.updateLevel();
        outputMeter.updateLevel();
        reductionMeter.updateLevel();
    }

    running = false;
    audioThread.join();

    EXPECT_GE (masterMeter.getLeftLevel(), QBProcessor::silentLevelDb);
    EXPECT_GE (layerMeter.getLevel(), QBLayer::silentLevelDb);
    EXPECT_GE (outputMeter.getLevel(), QBProcessor::silentLevelDb);
    EXPECT_GE (reductionMeter.getLevel(), -1.0f);
    EXPECT_LE (reductionMeter.getLevel(), 1.0f);
}
} // namespace
