#pragma once

#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/effects/QBEffectFactory.h"
#include "engine/effects/QBProcessorBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>

/**
    A test effect answering to `type`: every sample becomes sample x gain + offset, and it counts
    the samples it processes, its preparations and the slot elements it applies, so that tests
    see its order in a chain, its running state and its parameter updates.
*/
class ArithmeticEffect : public QBProcessorBase
{
public:
    ArithmeticEffect (QBEffectType type, float gainToUse, float offsetToUse)
        : QBProcessorBase (type), gain (gainToUse), offset (offsetToUse)
    {
    }

    void prepareToPlay (double, int) override   { ++preparations; }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            auto* data = buffer.getWritePointer (c);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                data[i] = data[i] * gain + offset;
        }

        samplesProcessed += buffer.getNumSamples();
    }

    void updateParameters (const juce::XmlElement& slot) override
    {
        if (! holdsThisEffect (slot))
            return;

        ++updates;
        lastDryWet = readNumber (slot, "DRY_WET", 1.0);
    }

    const float gain, offset;
    std::atomic<juce::int64> samplesProcessed { 0 };
    std::atomic<int> preparations { 0 };
    int updates = 0;
    double lastDryWet = -1.0;
};

/** Makes an `ArithmeticEffect` for the types given a (gain, offset) while it lives; other types
    get their own effects. */
class ScopedArithmeticEffects
{
public:
    explicit ScopedArithmeticEffects (std::map<int, std::pair<float, float>> gainAndOffsetByType)
        : settings (std::move (gainAndOffsetByType)),
          factoryOverride ([this] (int type) -> std::unique_ptr<QBProcessorBase>
          {
              const auto found = settings.find (type);

              if (found == settings.end())
                  return nullptr;

              return std::make_unique<ArithmeticEffect> ((QBEffectType) type, found->second.first, found->second.second);
          })
    {
    }

private:
    std::map<int, std::pair<float, float>> settings;
    QBEffectFactory::ScopedOverride factoryOverride;
};

/** The effect in a slot of a chain as the test effect, or null. */
inline ArithmeticEffect* arithmeticEffectIn (const QBAudioProcessorGraph& chain, int slot)
{
    auto* node = chain.getSlotNode (slot);
    return node != nullptr ? dynamic_cast<ArithmeticEffect*> (node->getProcessor()) : nullptr;
}

/** Channel c, sample i: a ramp per channel, different on every channel. */
inline void fillWithTestSignal (juce::AudioBuffer<float>& buffer, int blockIndex = 0)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.1f * (float) (c + 1) + 1.0e-4f * (float) ((blockIndex * buffer.getNumSamples() + i) % 1000));
}

/** Lets the message thread run what other threads left to it, until `done` or 5 s. */
template <typename Condition>
bool runMessageLoopUntil (Condition done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

    while (! done() && std::chrono::steady_clock::now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    return done();
}

/** A slot element "S" of `type` carrying `attributes` (name, value as stored text). */
inline juce::XmlElement slotElement (int type, std::initializer_list<std::pair<const char*, juce::String>> attributes = {})
{
    juce::XmlElement slot ("S");
    slot.setAttribute ("SlotNum", 0);
    slot.setAttribute ("type", type);

    for (const auto& [name, value] : attributes)
        slot.setAttribute (name, value);

    return slot;
}

/** Prepares an effect on its own as a chain of `numChannels` would: buses, rate, block size. */
inline void prepareAsInChain (juce::AudioProcessor& effect, double sampleRate, int blockSize, int numChannels = 2)
{
    effect.setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
    effect.prepareToPlay (sampleRate, blockSize);
}

/** Runs `signal` (one buffer per channel, any length) through `effect` in blocks of `blockSize`
    and returns what came out. */
inline juce::AudioBuffer<float> processInBlocks (juce::AudioProcessor& effect, const juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::AudioBuffer<float> result (signal);
    juce::MidiBuffer midi;

    for (int start = 0; start < result.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, result.getNumSamples() - start);
        juce::AudioBuffer<float> block (result.getArrayOfWritePointers(), result.getNumChannels(), start, length);
        effect.processBlock (block, midi);
    }

    return result;
}

/** `numSamples` of a sine of `amplitude` at `frequency` on every channel. */
inline juce::AudioBuffer<float> sine (int numChannels, int numSamples, double sampleRate, double frequency, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

    return buffer;
}

/** A buffer of silence with a 1 at `position` on every channel. */
inline juce::AudioBuffer<float> impulse (int numChannels, int numSamples, int position = 0)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();

    for (int c = 0; c < numChannels; ++c)
        buffer.setSample (c, position, 1.0f);

    return buffer;
}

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
