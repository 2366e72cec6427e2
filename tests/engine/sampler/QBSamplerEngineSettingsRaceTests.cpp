#include "engine/sampler/QBSamplerEngineMPE.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/sampler/QBLayer.h"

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
    A host writes the linked layers' parameters from its audio thread, between blocks, while the
    message thread moves the same settings from the editor and loads presets and host states.
    Run under ThreadSanitizer to check the setters' lock choreography (no two engine or layer
    locks held together, no lock order crossed with the callback and state locks); without it
    the test still checks that nothing deadlocks and every value stays in range.
*/
TEST (SamplerEngineSettingsRaceTest, HostWritesEditorChangesAndLoadsOverlap)
{
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor (static_cast<QBProcessor*> (createPluginFilter()));
    auto& manager = processor->getManager();

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    for (int i = 0; i < 3; ++i)
        manager.getLayer (i).setLink (true, false);

    const auto seed = juce::Random::getSystemRandom().nextInt64();
    std::cout << "[ seed ] " << seed << std::endl;
    SCOPED_TRACE ("seed " + std::to_string (seed));

    // Layer volume and pan, voice mode, glide, octave, attack, release of layers 1 to 3.
    const int writtenParameters[] { 0, 1, 12, 13, 20, 21, 24, 25, 36, 37, 40, 41, 52, 53, 22, 14 };

    std::atomic<bool> running { true };
    std::atomic<int> hostWrites { 0 };

    std::thread audioThread ([&]
    {
        juce::Random random (seed ^ 0x5eed);
        juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        const auto& parameters = processor->getParameters();

        while (running.load())
        {
            const juce::ScopedLock sl (processor->getCallbackLock());

            for (int k = 0; k < 3; ++k)
            {
                parameters[writtenParameters[random.nextInt ((int) std::size (writtenParameters))]]->setValue (random.nextFloat());
                ++hostWrites;
            }

            midi.clear();

            if (random.nextInt (4) == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + random.nextInt (40), (juce::uint8) 100), 0);

            processor->processBlock (output, midi);
        }
    });

    juce::Random random (seed);
    juce::XmlElement preset ("Quillbright.Brindlex_Preset");
    manager.saveState (preset, true);
    juce::XmlElement state ("Quillbright.Brindlex_State");
    manager.saveState (state, false);

    // At least 1.5 seconds and enough changes and host writes to overlap, however slow the
    // machine; the outer bound only stops a hang from running forever.
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [start] { return std::chrono::steady_clock::now() - start; };
    int operations = 0;

    while ((elapsed() < std::chrono::milliseconds (1500) || operations <= 50 || hostWrites.load() <= 50)
           && elapsed() < std::chrono::seconds (120))
    {
        auto& engine = manager.getLayer (random.nextInt (3)).getSamplerEngine();

        switch (random.nextInt (6))
        {
            case 0:  engine.setVoiceMode ((QBVoiceMode) random.nextInt (3), true, false); break;
            case 1:  engine.setAttack (random.nextFloat(), true, false); break;
            case 2:  engine.setGlide (random.nextFloat(), true, false); break;
            case 3:  manager.getLayer (random.nextInt (3)).setPan (random.nextFloat() * 2.0f - 1.0f, true, false); break;
            case 4:  manager.loadState (&preset, true); break;
            default: manager.loadState (&state, false); break;
        }

        ++operations;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    running.store (false);
    audioThread.join();

    EXPECT_GT (operations, 50);
    EXPECT_GT (hostWrites.load(), 50);

    for (int i = 0; i < QBManager::numLayers; ++i)
    {
        auto& engine = manager.getLayer (i).getSamplerEngine();
        EXPECT_LE ((int) engine.getVoiceMode(), 2);
        EXPECT_GE (engine.getOctave(), 0);
        EXPECT_LE (engine.getOctave(), 4);
    }
}

} // namespace
