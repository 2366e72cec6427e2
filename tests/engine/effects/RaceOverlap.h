#pragma once

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

/**
    Runs `change` on the message thread (this one) while `render` runs blocks on an audio thread
    of its own, for at least 1.5 seconds and enough changes and blocks to overlap, however slow
    the machine; the outer bound only stops a hang from running forever.
*/
inline void overlap (const std::function<void (juce::Random&)>& change, const std::function<void()>& render)
{
    const auto seed = juce::Random::getSystemRandom().nextInt64();
    std::cout << "[ seed ] " << seed << std::endl;
    SCOPED_TRACE ("seed " + std::to_string (seed));

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audioThread ([&]
    {
        while (running.load())
        {
            render();
            ++blocks;
        }
    });

    juce::Random random (seed);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [start] { return std::chrono::steady_clock::now() - start; };
    int steps = 0;

    while ((elapsed() < std::chrono::milliseconds (1500) || steps <= 100 || blocks.load() <= 100)
           && elapsed() < std::chrono::seconds (120))
    {
        change (random);
        ++steps;

        // The framework deletes retired render sequences on the message thread's timer.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    running.store (false);
    audioThread.join();

    EXPECT_GT (steps, 100);
    EXPECT_GT (blocks.load(), 100);
}
