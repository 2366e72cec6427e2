// The block cost of the instrument's five effect chains (four layers and the master) at 48 kHz.
// `BM_EffectChains`: every slot empty, and four effects in every chain (every type in turn, at
// its defaults). `BM_EffectChainsWorking`: every chain runs a reverb, a delay, an equaliser and a
// compressor, each set as a musician would, on noise.
// The anchor of both, timed in the same run, copies each chain's block out and back, the least a
// chain's graph does with its audio.

#include "BenchSampleFiles.h"
#include "BlockTimer.h"

#include "engine/effects/QBAudioProcessorGraph.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>

namespace
{
constexpr int numChains = 5;
constexpr int warmUpBlocks = 50;

enum class Slots { empty, everyType, working };

/** The slot settings of one chain ("Effects"). */
std::unique_ptr<juce::XmlElement> slotsFor (Slots slots, int chainIndex)
{
    if (slots == Slots::working)
        return juce::parseXML (R"(<Effects>
            <S SlotNum="0" type="1" PRESET_SELECTED="1" DRY_WET="0.3"/>
            <S SlotNum="1" type="2" RATE_LEFT="7" RATE_RIGHT="6" FEEDBACK="0.4" SPREAD="0.75" DRY_WET="0.25"/>
            <S SlotNum="2" type="3" HIGH_GAIN="0.7" MID_GAIN="1.2" LOW_GAIN="1.4"/>
            <S SlotNum="3" type="9" THRESHOLD="0.1" RATIO="4" ATTACK="5" RELEASE="150"/>
        </Effects>)");

    auto effects = std::make_unique<juce::XmlElement> ("Effects");

    if (slots == Slots::everyType)
        for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
        {
            auto* element = effects->createNewChildElement ("S");
            element->setAttribute ("SlotNum", slot);
            element->setAttribute ("type", 1 + (chainIndex * QBAudioProcessorGraph::numSlots + slot) % 11);
        }

    return effects;
}

/** The five chains, each with a stereo block of noise of its own. */
class FiveChains
{
public:
    FiveChains (int blockSizeToUse, Slots slots)
        : blockSize (blockSizeToUse)
    {
        juce::Random random (15);

        for (int i = 0; i < numChains; ++i)
        {
            // Layers 0 to 3, then the master (-1).
            auto& chain = chains[(size_t) i];
            chain = std::make_unique<QBAudioProcessorGraph> (nullptr, (juce::int8) (i < 4 ? i : -1));
            chain->prepare (bench::sampleRate, blockSize, 2);
            chain->loadSlots (slotsFor (slots, i).get());

            for (auto* buffer : { &buffers[(size_t) i], &noise[(size_t) i], &scratch[(size_t) i] })
                buffer->setSize (2, blockSize);

            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < blockSize; ++s)
                    noise[(size_t) i].setSample (c, s, random.nextFloat() * 0.5f - 0.25f);
        }

        refill();
    }

    /** Puts each chain's noise back in its block (the chains work in place). */
    void refill()
    {
        for (int i = 0; i < numChains; ++i)
            buffers[(size_t) i].makeCopyOf (noise[(size_t) i], true);
    }

    void process()
    {
        for (int i = 0; i < numChains; ++i)
        {
            chains[(size_t) i]->applyModulations();
            chains[(size_t) i]->processBlock (buffers[(size_t) i]);
        }
    }

    void copyOutAndBack()
    {
        for (int i = 0; i < numChains; ++i)
        {
            auto& buffer = buffers[(size_t) i];
            auto& copy = scratch[(size_t) i];

            for (int c = 0; c < 2; ++c)
            {
                copy.copyFrom (c, 0, buffer, c, 0, blockSize);
                buffer.copyFrom (c, 0, copy, c, 0, blockSize);
            }
        }
    }

    const int blockSize;

private:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::array<std::unique_ptr<QBAudioProcessorGraph>, numChains> chains;
    std::array<juce::AudioBuffer<float>, numChains> buffers, noise, scratch;
};

void runChains (benchmark::State& state, Slots slots)
{
    FiveChains chains ((int) state.range (0), slots);

    for (int i = 0; i < warmUpBlocks; ++i)
    {
        chains.refill();
        chains.process();
    }

    bench::BlockTimer timer;
    double anchorSeconds = 0.0;
    juce::int64 blocks = 0;

    for (auto _ : state)
    {
        chains.refill();

        const auto anchorStart = std::chrono::steady_clock::now();
        chains.copyOutAndBack();
        anchorSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - anchorStart).count();
        ++blocks;

        timer.time (state, [&] { chains.process(); });
    }

    const auto anchorMean = blocks > 0 ? anchorSeconds / (double) blocks : 0.0;
    const auto blockSeconds = chains.blockSize / bench::sampleRate;
    state.counters["ns_per_sample"] = timer.getMeanSeconds() * 1.0e9 / chains.blockSize;
    state.counters["mean_us"] = timer.getMeanSeconds() * 1.0e6;
    state.counters["worst_us"] = timer.getWorstSeconds() * 1.0e6;
    state.counters["ratio_to_copy"] = anchorMean > 0.0 ? timer.getMeanSeconds() / anchorMean : 0.0;
    state.counters["worst_to_copy"] = anchorMean > 0.0 ? timer.getWorstSeconds() / anchorMean : 0.0;
    // The share of the block's own duration that the five chains take: 1 is the limit.
    state.counters["realtime_factor"] = timer.getMeanSeconds() / blockSeconds;
    state.counters["worst_realtime_factor"] = timer.getWorstSeconds() / blockSeconds;
}

void BM_EffectChains (benchmark::State& state)
{
    runChains (state, state.range (1) != 0 ? Slots::everyType : Slots::empty);
}

void BM_EffectChainsWorking (benchmark::State& state)
{
    runChains (state, Slots::working);
}

BENCHMARK (BM_EffectChains)
    ->ArgNames ({ "block", "effects" })
    ->ArgsProduct ({ { 32, 128, 512 }, { 0, 1 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (BM_EffectChainsWorking)
    ->ArgNames ({ "block" })
    ->Arg (32)->Arg (128)->Arg (512)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
} // namespace
