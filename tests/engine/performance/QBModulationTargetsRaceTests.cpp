/*
 * Stresses the modulation engines from three threads at once, to show that lookups made while the
 * target lists change still return finite numbers. The audio thread processes blocks and looks
 * targets up by prepared key, the host thread loads stored state and sets parameters, and the
 * test's own thread edits the lists and looks targets up by name. The threads share the processor,
 * a few atomics for stopping and counting, and a flag for values that are not finite. Setup ends
 * before the threads start, and both are joined before the results are read.
 */
#include "core/QBManager.h"
#include "core/QBPlayhead.h"
#include "core/QBProgramKind.h"
#include "engine/performance/QBModulationEngine.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

namespace
{

/**
    The audio thread runs the four engines and looks up every layer and master target and a
    slot's worth of effect parameters each block, while the message thread edits the target
    lists and looks them up as the editor does, and a host thread loads stored engines and
    automates their settings. Lookups never take the engines' locks: a torn list would show as a
    crash, a value that is no number, or a data race under ThreadSanitizer.
*/
TEST (QBModulationTargetsRace, LookupsDuringEditsSeeWholeLists)
{
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = createProcessor();
    auto& manager = processor->getManager();

    // Printed so that a failed run's random choices can be repeated; the interleaving of the
    // threads still differs from run to run.
    const auto seed = juce::Random::getSystemRandom().nextInt64();
    std::cout << "[ seed ] " << seed << std::endl;
    SCOPED_TRACE ("seed " + std::to_string (seed));

    const juce::StringArray names { "VOLUME LAYER 1", "PAN LAYER 2", "FINE LAYER 3", "OCTAVE LAYER 4", "VOLUME MASTER",
                                    "PAN MASTER", "FILTER FREQUENCY 2 (1)", "DELAY FEEDBACK Master (3)", "EQ LOW_GAIN 4 (4)",
                                    "CHORUS RATE 1 (2)", "NOT LISTED" };
    // The keys are built before the threads start, so the audio loop only reads this vector.
    std::vector<QBModulationEngine::TargetKey> keys;

    for (const auto& name : names)
        keys.push_back (QBModulationEngine::makeTargetKey (name));

    // Filled from engine 3 before the host thread starts; afterwards only that thread uses it.
    juce::XmlElement stored ("E");
    {
        auto& source = manager.getModulationEngine (3);

        for (const auto& name : names)
            source.addModulationToParamsList (name, { 0.8f, -0.1f, false }, false);

        source.saveToXml (&stored);
    }

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, loads { 0 };
    std::atomic<bool> sawNaN { false };

    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::int64 position = 0;

        while (running.load())
        {
            // The position grows by the buffer's 256 samples, so consecutive blocks are contiguous
            // for the engines.
            manager.getPlayhead().samplePosition = (position += 256);

            for (int e = 0; e < QBManager::numModulationEngines; ++e)
            {
                auto& engine = manager.getModulationEngine (e);
                engine.process (buffer);

                for (const auto& key : keys)
                    if (! std::isfinite (engine.getModulationValueForParameter (key, false).value))
                        sawNaN = true;
            }

            ++blocks;
        }
    });

    std::thread hostThread ([&]
    {
        // The changed seed gives this thread a different sequence from the editing thread's, yet
        // one that the printed seed still determines.
        juce::Random random (seed ^ 0x4057);
        const auto& parameters = processor->getParameters();

        while (running.load())
        {
            if (random.nextInt (8) == 0)
            {
                manager.getModulationEngine (random.nextInt (4)).loadFromXml (&stored);
                ++loads;
            }
            else
            {
                // Picks one of the indices 58 to 89 and a value from 0 up to, but not including,
                // 1.
                parameters[58 + random.nextInt (32)]->setValue (random.nextFloat());
            }

            std::this_thread::yield();
        }
    });

    juce::Random random (seed);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [start] { return std::chrono::steady_clock::now() - start; };
    int edits = 0;

    // Goes on until 1.5 seconds have passed and 201 edits, 201 blocks and 6 loads are done. On a
    // slow machine the 120 second limit ends it instead, and the counts checked at the end then
    // fail rather than the test hanging.
    while ((elapsed() < std::chrono::milliseconds (1500) || edits <= 200 || blocks.load() <= 200 || loads.load() <= 5)
           && elapsed() < std::chrono::seconds (120))
    {
        auto& engine = manager.getModulationEngine (random.nextInt (4));
        const auto& name = names[random.nextInt (names.size())];
        // The row may lie past the end of the list, since other edits keep shortening it.
        const auto row = random.nextInt (4);

        switch (random.nextInt (9))
        {
            case 0:  engine.addModulationToParamsList (name, { random.nextFloat(), 0.0f, false }, true); break;
            case 1:  engine.removeModulation (row); break;
            case 2:  engine.removeModulationWithName (name); break;
            case 3:  engine.removeModulationsInLayerIndex ((juce::uint8) random.nextInt (4)); break;
            case 4:  engine.setAmountForParameter (row, random.nextFloat() * 2.0f - 1.0f); break;
            case 5:  engine.setBypassActiveForParameter (row, random.nextBool()); break;
            case 6:  engine.setModulationParamsList ({ { name, { 1.0f, 0.5f, false } }, { "PAN MASTER", {} } }); break;
            // True only about one time in four, so that most lookups still go through the targets.
            case 7:  engine.setBypassAllActive (random.nextInt (4) == 0); break;
            default: engine.resetAllParameters(); break;
        }

        // The editor draws the modulation rings from the same lookups.
        for (const auto& n : names)
            if (! std::isfinite (engine.getModulationValueForParameter (n, true).value))
                sawNaN = true;

        ++edits;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // Both threads use locals by reference, so they must be joined before those go out of scope;
    // messages still queued are then delivered while the processor exists.
    running = false;
    audioThread.join();
    hostThread.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_FALSE (sawNaN.load());
    EXPECT_GT (edits, 200);
    EXPECT_GT (blocks.load(), 200);
}

} // namespace
