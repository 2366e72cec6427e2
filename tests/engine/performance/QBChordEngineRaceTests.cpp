#include "engine/performance/QBChordEngine.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "engine/sampler/QBLayer.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;

/**
    The host plays chords on every layer from its audio thread while the chord panel writes the
    settings, the undo history reads them back, and the on-screen keyboard queues notes. Run
    under ThreadSanitizer to check that the settings and the on-screen queue are the only state
    the two threads share and that both are guarded; without it the test still checks that
    nothing hangs and no chord is left sounding once the generators are off.
*/
TEST (ChordEngineRaceTest, PanelWritesAndOnScreenNotesOverlapChordBlocks)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = createProcessor();
    auto& manager = processor->getManager();

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    const auto seed = juce::Random::getSystemRandom().nextInt64();
    std::cout << "[ seed ] " << seed << std::endl;
    SCOPED_TRACE ("seed " + std::to_string (seed));

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audioThread ([&]
    {
        juce::Random random (seed ^ 0x5eed);
        juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);

        while (running.load())
        {
            midi.clear();
            const auto key = 48 + random.nextInt (24);

            if (random.nextInt (3) == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) (1 + random.nextInt (127))), random.nextInt (blockSize));
            else if (random.nextInt (2) == 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, key, (juce::uint8) 0), random.nextInt (blockSize));

            const juce::ScopedLock sl (processor->getCallbackLock());
            processor->processBlock (output, midi);
            ++blocks;
        }
    });

    juce::Random random (seed);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [start] { return std::chrono::steady_clock::now() - start; };
    int steps = 0;

    while ((elapsed() < std::chrono::milliseconds (500) || steps <= 200 || blocks.load() <= 200)
           && elapsed() < std::chrono::seconds (120))
    {
        auto& chords = manager.getLayer (random.nextInt (QBManager::numLayers)).getChordEngine();

        switch (random.nextInt (5))
        {
            case 0:
                chords.enabled = random.nextInt (4) != 0;
                chords.bendEnabled = random.nextBool();
                chords.notifyChordSettingsChanged();
                break;
            case 1:
                chords.chordType = random.nextInt (52);
                chords.scale = random.nextInt (42);
                chords.key = random.nextInt (12);
                chords.strumOffset = random.nextInt (20);
                chords.strumOffsetMode = random.nextInt (3);
                chords.notifyChordSettingsChanged();
                break;
            case 2:
            {
                juce::XmlElement stored ("Chord");
                chords.toXml (stored);
                stored.setAttribute ("inversion", random.nextInt (5));
                stored.setAttribute ("bendAmount", random.nextInt (5));
                chords.loadFromXml (&stored);
                break;
            }
            case 3:  chords.noteOn (48 + random.nextInt (24), 80); break;
            default: chords.noteOff (48 + random.nextInt (24)); break;
        }

        ++steps;

        if (steps % 16 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // Switched off: the next blocks release whatever the generators still hold.
    for (int i = 0; i < QBManager::numLayers; ++i)
        manager.getLayer (i).getChordEngine().enabled = false;

    const auto blocksWhenOff = blocks.load();

    while (blocks.load() < blocksWhenOff + 4 && elapsed() < std::chrono::seconds (120))
        std::this_thread::yield();

    running.store (false);
    audioThread.join();

    EXPECT_GT (steps, 200);
    EXPECT_GT (blocks.load(), 200);

    for (int i = 0; i < QBManager::numLayers; ++i)
        EXPECT_FALSE (manager.getLayer (i).getChordEngine().isSounding()) << "layer " << i + 1;
}

} // namespace
