// The block cost of the instrument's five effect chains (four layers and the master) at 48 kHz:
// every slot empty, and four effects in every chain (every type in turn, at its defaults). The
// anchor, timed in the same run, copies each chain's block out and back, the least a chain's graph
// does with its audio.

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

/** The five chains, each with a stereo block of noise of its own. */
class FiveChains
{
public:
    FiveChains (int blockSizeToUse, bool withEffects)
        : blockSize (blockSizeToUse)
    {
        juce::Random random (15);

        for (int i = 0; i < numChains; ++i)
        {
            // Layers 0 to 3, then the master (-1).
            auto& chain = chains[(size_t) i];
            chain = std::make_unique<QBAudioProcessorGraph> (nullptr, (juce::int8) (i < 4 ? i : -1));
            chain->prepare (bench::sampleRate, blockSize, 2);

            if (withEffects)
                for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
                    chain->rebuildSlots (slot, 1 + (i * QBAudioProcessorGraph::numSlots + slot) % 11, true);

            auto& buffer = buffers[(size_t) i];
            buffer.setSize (2, blockSize);
            scratch[(size_t) i].setSize (2, blockSize);

            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < blockSize; ++s)
                    buffer.setSample (c, s, random.nextFloat() * 0.5f - 0.25f);
        }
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
    std::array<juce::AudioBuffer<float>, numChains> buffers, scratch;
};

void BM_EffectChains (benchmark::State& state)
{
    FiveChains chains ((int) state.range (0), state.range (1) != 0);

    for (int i = 0; i < warmUpBlocks; ++i)
        chains.process();

    bench::BlockTimer timer;
    double anchorSeconds = 0.0;
    juce::int64 blocks = 0;

    for (auto _ : state)
    {
        const auto anchorStart = std::chrono::steady_clock::now();
        chains.copyOutAndBack();
        anchorSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - anchorStart).count();
        ++blocks;

        timer.time (state, [&] { chains.process(); });
    }

    const auto anchorMean = blocks > 0 ? anchorSeconds / (double) blocks : 0.0;
    state.counters["ns_per_sample"] = timer.getMeanSeconds() * 1.0e9 / chains.blockSize;
    state.counters["mean_us"] = timer.getMeanSeconds() * 1.0e6;
    state.counters["worst_us"] = timer.getWorstSeconds() * 1.0e6;
    state.counters["ratio_to_copy"] = anchorMean > 0.0 ? timer.getMeanSeconds() / anchorMean : 0.0;
}

BENCHMARK (BM_EffectChains)
    ->ArgNames ({ "block", "effects" })
    ->ArgsProduct ({ { 32, 128, 512 }, { 0, 1 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
} // namespace
