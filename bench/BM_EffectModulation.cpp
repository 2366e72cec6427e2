// The modulation of effect parameters at 48 kHz, in an instrument whose 20 effect slots (master
// and four layers) all hold effects, every type in turn:
// - EffectModulation: the five chains' `applyModulations` with each of the four engines moving
//   every modulatable parameter of every slot (the most there can be), against the anchor of the
//   same chains processing one 128-sample block, timed in the same run.
//   `ratio_to_real_time` is its mean over the block's duration (2.67 ms).
// - ModulationBesideWriters: the same modulation step of layer 1's chain alone and while two
//   other threads write its parameters (as a host's automation does) and read them (as hosts
//   do): the step takes no lock, so nothing they do makes it wait.

#include "BlockTimer.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"
#include "support/TestProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/** A plug-in instance whose 20 slots hold effects and whose engines move all their parameters. */
class ModulatedInstrument
{
public:
    explicit ModulatedInstrument (bool withTargets)
    {
        chains.push_back ({ &processor->getManager().getMaster().getEffectChain(), " Master" });

        for (int i = 0; i < QBManager::numLayers; ++i)
            chains.push_back ({ &processor->getManager().getLayer (i).getEffectChain(), " " + juce::String (i + 1) });

        int type = 0;

        for (const auto& [chain, layerPart] : chains)
        {
            chain->prepare (sampleRate, blockSize, 2);

            for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
            {
                const auto slotType = 1 + type++ % (numEffectTypes - 1);
                chain->rebuildSlots (slot, slotType, true);

                if (withTargets)
                    for (const auto& id : QBIds::modulationTargets)
                        if (id.startsWith (QBIds::effectIds[(size_t) slotType] + " "))
                            for (int e = 0; e < QBManager::numModulationEngines; ++e)
                                engine (e).addModulationToParamsList (id + layerPart + " (" + juce::String (slot + 1) + ")",
                                                                      QBModulationParameter (0.7f, 0.0f, false), false);
            }
        }

        buffer.setSize (2, blockSize);
        buffer.clear();
    }

    QBModulationEngine& engine (int index)      { return processor->getManager().getModulationEngine (index); }

    void runEngines()
    {
        for (int e = 0; e < QBManager::numModulationEngines; ++e)
            engine (e).process (buffer);
    }

    void applyModulations()
    {
        for (auto& chain : chains)
            chain.first->applyModulations();
    }

    void processChains()
    {
        for (auto& chain : chains)
            chain.first->processBlock (buffer);
    }

    std::vector<std::pair<QBAudioProcessorGraph*, juce::String>> chains;

private:
    const QBProgramKind::ScopedOverride plugIn { false };
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    juce::AudioBuffer<float> buffer;
};

void BM_EffectModulation (benchmark::State& state)
{
    ModulatedInstrument instrument (true);
    instrument.runEngines();
    instrument.applyModulations();

    bench::BlockTimer timer;
    double anchorSeconds = 0.0;
    juce::int64 blocks = 0;

    for (auto _ : state)
    {
        instrument.runEngines();

        const auto anchorStart = std::chrono::steady_clock::now();
        instrument.processChains();
        anchorSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - anchorStart).count();
        ++blocks;

        timer.time (state, [&] { instrument.applyModulations(); });
    }

    const auto anchorMean = blocks > 0 ? anchorSeconds / (double) blocks : 0.0;
    state.counters["mean_us"] = timer.getMeanSeconds() * 1.0e6;
    state.counters["worst_us"] = timer.getWorstSeconds() * 1.0e6;
    state.counters["ratio_to_chains"] = anchorMean > 0.0 ? timer.getMeanSeconds() / anchorMean : 0.0;
    state.counters["ratio_to_real_time"] = timer.getMeanSeconds() * sampleRate / (double) blockSize;
}

BENCHMARK (BM_EffectModulation)->UseManualTime()->Unit (benchmark::kMicrosecond);

/** Layer 1's modulation step, per block, alone or beside a writing and a reading thread. */
void BM_ModulationBesideWriters (benchmark::State& state)
{
    const auto contended = state.range (0) != 0;
    ModulatedInstrument instrument (true);
    auto& chain = *instrument.chains[1].first;
    auto* hostParameter = chain.getParameter ("DELAY FEEDBACK 1 (1)");
    std::atomic<bool> running { true };
    std::vector<std::thread> others;

    if (contended)
    {
        others.emplace_back ([&]
        {
            for (int i = 0; running.load(); ++i)
                chain.setParameterValue (i % 4, "DRY_WET", (float) (i % 100) / 100.0f, false, true);
        });

        others.emplace_back ([&]
        {
            for (float sum = 0.0f; running.load();)
                benchmark::DoNotOptimize (sum += hostParameter->getValue());
        });
    }

    std::vector<double> steps;
    steps.reserve (1 << 20);

    for (auto _ : state)
    {
        instrument.runEngines();
        const auto started = std::chrono::steady_clock::now();
        chain.applyModulations();
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        steps.push_back (seconds);
        state.SetIterationTime (seconds);
    }

    running = false;

    for (auto& thread : others)
        thread.join();

    std::sort (steps.begin(), steps.end());
    const auto percentile = [&] (double p) { return steps.empty() ? 0.0 : steps[(size_t) (p * (double) (steps.size() - 1))]; };
    state.counters["p99_us"] = percentile (0.99) * 1.0e6;
    state.counters["max_us"] = (steps.empty() ? 0.0 : steps.back()) * 1.0e6;
}

BENCHMARK (BM_ModulationBesideWriters)->ArgName ("contended")->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMicrosecond);
} // namespace
