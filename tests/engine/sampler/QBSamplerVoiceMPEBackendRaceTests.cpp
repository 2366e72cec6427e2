/*
 * Drives a complete processor from two threads for about three seconds, one rendering blocks and
 * one changing settings at random. The threads share the engine, the two mapped sounds and two
 * atomic flags: one ends the render loop, the other carries the verdict back. Results are judged
 * only after the join.
 */
#include "engine/sampler/QBSamplerVoiceMPEBackend.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "engine/sampler/BackendTestSupport.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "support/SampleMapping.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <string>
#include <thread>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/**
    The audio thread plays notes on sample sounds through both back-ends while the message thread
    moves the engine's settings (copied into the sounds, the glide retuning the voices), edits
    the sounds' region, loop and playback fields and brings the back-ends up to date. Run under
    ThreadSanitizer to check who touches what under which lock; without it the test still checks
    that nothing deadlocks and the output stays finite.
*/
TEST (SamplerVoiceBackendRaceTest, NotesPlayWhileSettingsAndSoundsChange)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = createProcessor();
    auto& manager = processor->getManager();
    auto& engine = manager.getLayer (0).getSamplerEngine();

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    streamingtest::ScratchFolder scratch;
    const auto file = backendtest::writeSineWav (scratch / "sine.wav", sampleRate, (int) sampleRate, 440.0);
    // Both sounds use one file but split the keyboard at key 60, so the random keys 40 to 79 reach
    // the two of them about equally often.
    auto* resampled = mapSampleFile (*processor, 0, file, 36, 60, 60, 0);
    auto* repitched = mapSampleFile (*processor, 0, file, 60, 84, 60, 1);
    // These fatal checks come before the thread exists. Returning from the test while a
    // std::thread is still joinable would terminate the whole program.
    ASSERT_NE (resampled, nullptr);
    ASSERT_NE (repitched, nullptr);

    // The seed is printed at once because a trace shows up only with a failed expectation, and a
    // deadlock or crash would never get that far.
    const auto seed = juce::Random::getSystemRandom().nextInt64();
    std::cout << "[ seed ] " << seed << std::endl;
    SCOPED_TRACE ("seed " + std::to_string (seed));

    std::atomic<bool> running { true };
    std::atomic<bool> finite { true };

    std::thread audioThread ([&]
    {
        // Each thread has its own generator, since juce::Random has no locking. Deriving this one
        // from the seed keeps both sequences reproducible, though not how the threads interleave.
        juce::Random random (seed ^ 0x5eed);
        juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;

        while (running.load())
        {
            midi.clear();
            const auto key = 40 + random.nextInt (40);

            // A third of the blocks start a note and the rest release a random key, which may not
            // be held, so notes overlap for varying lengths.
            if (random.nextInt (3) == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
            else
                midi.addEvent (juce::MidiMessage::noteOff (1, key, (juce::uint8) 0), 0);

            processor->processBlock (output, midi);

            for (int c = 0; c < output.getNumChannels(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (output.getSample (c, i)))
                        finite.store (false);
        }
    });

    juce::Random random (seed);
    const auto until = juce::Time::getMillisecondCounter() + 3000;

    while (juce::Time::getMillisecondCounter() < until)
    {
        switch (random.nextInt (8))
        {
            case 0: engine.setGlide (random.nextFloat(), true, false); break;
            case 1: engine.setTranspose (random.nextInt (25) - 12, true, false); break;
            case 2: engine.setVoiceMode ((QBVoiceMode) random.nextInt (3), true, false); break;
            case 3: engine.setFine (random.nextFloat() * 200.0f - 100.0f, true, false); break;
            case 4: repitched->setStartPosition (random.nextFloat() * 0.5f); break;
            case 5: repitched->loop.store (random.nextBool()); resampled->pingPong.store (random.nextBool()); break;
            case 6: resampled->reverse.store (random.nextBool()); repitched->formantMode.store ((juce::uint8) random.nextInt (2)); break;
            default: engine.applySettingsToSounds(); break;
        }

        juce::Thread::sleep (1);
    }

    // The flag must be cleared before the join, or the render loop would never end and the join
    // would wait forever.
    running.store (false);
    audioThread.join();

    EXPECT_TRUE (finite.load());
}

} // namespace
