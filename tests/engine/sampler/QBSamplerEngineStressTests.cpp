/*
 * Plays random dense MIDI through a whole processor on one thread while the main thread changes
 * sounds, round-robin settings, voice modes and layer activity for three seconds. The audio thread
 * keeps its own record of held keys, which the main thread reads only after joining it. The main
 * thread then releases those keys, runs enough silent blocks for the releases to end, and expects
 * no active voice. Both random sequences come from one printed seed, though thread timing still
 * varies between runs.
 */
#include "engine/sampler/QBSamplerEngineMPE.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerSound.h"
#include "engine/sampler/QBSoundsManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <set>
#include <thread>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int numStressedLayers = 2;

// Makes a sound with random ranges. The velocity ends cannot cross, as the lower is at most 39 and
// the upper at least 80. The key range spans 1 to 24 keys and may be asked to pass the top of the
// keyboard: low 119 with the widest draw asks for 143. roundRobinLayers must be at least 1,
// because nextInt needs a positive bound.
QBSamplerSound::Ptr randomSound (juce::Random& random, juce::uint8 layerIndex, int roundRobinLayers)
{
    const auto low = random.nextInt (120);
    QBSamplerSound::Ptr sound (new QBSamplerSound (layerIndex, low, low, 1 + random.nextInt (3)));
    sound->setKeyRange (low, low + 1 + random.nextInt (24));
    sound->setVelocityRange (random.nextInt (40), 80 + random.nextInt (48));
    sound->setRoundRobinLayer (random.nextInt (roundRobinLayers));
    sound->setSampleLayerOrder (random.nextInt (3));
    return sound;
}

/**
    The message thread rebuilds the sound lists and switches voice modes while an audio thread
    plays dense MIDI through the processor. Run under ThreadSanitizer to check the engine's
    locking; without it the test still checks for crashes and stuck voices.
*/
TEST (SamplerEngineStressTest, SoundsAndModesChangeWhileDenseMidiPlays)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor (static_cast<QBProcessor*> (createPluginFilter()));
    auto& manager = processor->getManager();

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    const auto seed = juce::Random::getSystemRandom().nextInt64();
    std::cout << "[ seed ] " << seed << std::endl;
    SCOPED_TRACE ("seed " + std::to_string (seed));

    std::atomic<bool> running { true };
    // No lock is needed: the main thread touches it only after join, which orders its reads after
    // the audio thread's last write.
    std::set<int> heldKeys;   // the audio thread's own record of what it holds

    std::thread audioThread ([&]
    {
        // Each thread has its own generator, since juce::Random is not meant to be shared. The XOR
        // gives this one a different sequence that the same seed still reproduces.
        juce::Random random (seed ^ 0x5eed);
        juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        // Reserves room up front so that adding a block's few events need not allocate in the
        // loop.
        midi.ensureSize (4096);

        while (running.load())
        {
            midi.clear();

            constexpr int eventsPerBlock = 6;

            for (int e = 0; e < eventsPerBlock; ++e)
            {
                // Times rise with the order of making, so the record of held keys follows the
                // order in which the block delivers the events.
                constexpr int slot = blockSize / eventsPerBlock;
                const auto key = 36 + random.nextInt (60);
                // A slot is 128 / 6 = 21 samples, so event 0 falls in 0 to 20, event 1 in 21 to 41
                // and event 5 in 105 to 125, still inside the block.
                const auto time = e * slot + random.nextInt (slot);

                if (heldKeys.count (key) > 0 && random.nextBool())
                {
                    midi.addEvent (juce::MidiMessage::noteOff (1, key, (juce::uint8) 0), time);
                    heldKeys.erase (key);
                }
                else if (heldKeys.size() < 20)
                {
                    // May strike a key that is already held, which covers retriggering. Velocity
                    // starts at 1 because MIDI treats a note-on with velocity 0 as a note-off.
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) (1 + random.nextInt (127))), time);
                    heldKeys.insert (key);
                }
            }

            processor->processBlock (output, midi);
        }
    });

    juce::Random random (seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (3);
    int operations = 0;

    while (std::chrono::steady_clock::now() < end)
    {
        auto& layer = manager.getLayer (random.nextInt (numStressedLayers));
        auto& engine = layer.getSamplerEngine();
        auto& sounds = engine.getSounds();
        const auto layerIndex = layer.getIndex();

        switch (random.nextInt (7))
        {
            case 0:
            {
                juce::ReferenceCountedArray<QBSamplerSound> replacement;

                // The bound is drawn again on each pass, so there is at least one sound and short
                // lists come up more often than long ones.
                for (int i = 0; i < 1 + random.nextInt (12); ++i)
                    replacement.add (randomSound (random, layerIndex, sounds.getRoundRobinLayerCount()));

                sounds.replaceSounds (replacement);
                break;
            }

            // Adding gets two of the seven draws and removing one, so the list tends to grow
            // between replacements.
            case 1:
            case 2:
                sounds.addSound (randomSound (random, layerIndex, sounds.getRoundRobinLayerCount()));
                break;

            case 3:
                // nextInt needs a positive bound. The count cannot change between the check and
                // the use, as only this thread edits the list.
                if (sounds.getNumSounds() > 0)
                    sounds.removeSound (sounds.getSound (random.nextInt (sounds.getNumSounds())));
                break;

            case 4:
                engine.setVoiceMode ((QBVoiceMode) random.nextInt (3), true, false);
                break;

            case 5:
                if (sounds.getRoundRobinLayerCount() < 3)
                    sounds.addRoundRobinLayer();
                else
                    sounds.clearSounds();

                sounds.setRoundRobinMode ((QBRoundRobinMode) random.nextInt (3));
                break;

            case 6:
                layer.setActive (! layer.isActive(), false);
                break;
        }

        ++operations;
        // Lets messages posted by the changes run, as they would in a live message thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    running.store (false);
    // The main thread calls processBlock itself from here on, so the audio thread must have ended
    // first.
    audioThread.join();

    // Everything held is let go; the releases (at most 0.21 s here) run out.
    juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;

    for (const auto key : heldKeys)
        midi.addEvent (juce::MidiMessage::noteOff (1, key, (juce::uint8) 0), 0);

    processor->processBlock (output, midi);

    // 24000 / 128 gives 187 blocks, just under half a second and well over the longest release.
    for (int block = 0; block < (int) (0.5 * sampleRate) / blockSize; ++block)
    {
        midi.clear();
        processor->processBlock (output, midi);
    }

    // Guards against a run in which too few changes were made to overlap with the audio.
    EXPECT_GT (operations, 100);

    for (int i = 0; i < numStressedLayers; ++i)
    {
        auto& engine = manager.getLayer (i).getSamplerEngine();

        for (int v = 0; v < engine.getNumVoices(); ++v)
            EXPECT_FALSE (engine.getVoice (v)->isActive()) << "layer " << i + 1 << " voice " << v << " is stuck";
    }
}

} // namespace
