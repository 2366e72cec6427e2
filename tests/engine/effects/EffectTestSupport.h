#pragma once

#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/effects/QBEffectFactory.h"
#include "engine/effects/QBProcessorBase.h"

#include <atomic>
#include <chrono>
#include <map>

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
