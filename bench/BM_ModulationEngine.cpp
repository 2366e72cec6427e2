// One modulation engine's block: QBModulationEngine::process with 0, 10 or 100 targets, then the
// 560 lookups a block of the layers, the master and the effect chains makes of one engine. The
// anchor, timed in the same loop, is the plainest LFO: one sine per sample of the block.

#include "core/QBManager.h"
#include "core/QBPlayhead.h"
#include "core/QBProgramKind.h"
#include "engine/performance/QBModulationEngine.h"
#include "engine/performance/QBModulationRanges.h"
#include "support/TestProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;
constexpr int lookupsPerBlock = 560;

/** Mean time of a piece of work over many calls. */
class MeanTimer
{
public:
    template <typename Work>
    double time (Work&& work)
    {
        const auto started = std::chrono::steady_clock::now();
        work();
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        total += seconds;
        ++count;
        return seconds;
    }

    double getMeanSeconds() const   { return count > 0 ? total / (double) count : 0.0; }

private:
    double total = 0.0;
    juce::int64 count = 0;
};

/** The anchor: a sine evaluated at every sample of the block. */
class SinePerSample
{
public:
    float process()
    {
        for (int i = 0; i < blockSize; ++i)
        {
            output[(size_t) i] = std::sin (6.2831855f * phase);
            phase += 1.0f / (float) sampleRate;
            phase -= phase >= 1.0f ? 1.0f : 0.0f;
        }

        return output[blockSize - 1];
    }

private:
    std::array<float, blockSize> output {};
    float phase = 0.0f;
};

/** A prepared plug-in processor whose first engine, free at 3 Hz, moves `numTargets` targets
    spread over the range table (every tenth entry), and the 560 names a block looks up: every
    other entry from the start of the table, so that some of them are modulated. */
class ModulationScene
{
public:
    explicit ModulationScene (int numTargets)
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        engine.setSyncActive (false, false);
        engine.setFrequency (3.0f, false);
        engine.setSelectedShapeType (QBModulationShapeTypes::Triangle, false);

        const auto& table = QBModulationRanges::getInstance();
        QBModulationEngine::ParameterList targets;

        for (int i = 0; i < numTargets; ++i)
            targets.emplace_back (table.getName ((i * 10) % QBModulationRanges::numEntries), QBModulationParameter { 0.5f, 0.1f, false });

        engine.setModulationParamsList (std::move (targets));

        for (int i = 0; i < lookupsPerBlock; ++i)
        {
            keys.push_back (QBModulationEngine::makeTargetKey (table.getName ((2 * i) % QBModulationRanges::numEntries)));
            names.push_back (keys.back().name);
        }
    }

    void process()      { engine.process (buffer); }

    float lookUpByKey() const
    {
        auto sum = 0.0f;

        for (const auto& key : keys)
            sum += engine.getModulationValueForParameter (key, false).value;

        return sum;
    }

    float lookUpByName() const
    {
        auto sum = 0.0f;

        for (const auto& name : names)
            sum += engine.getModulationValueForParameter (name, false).value;

        return sum;
    }

private:
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    QBModulationEngine& engine = processor->getManager().getModulationEngine (0);
    juce::AudioBuffer<float> buffer { 2, blockSize };
    std::vector<QBModulationEngine::TargetKey> keys;
    std::vector<juce::String> names;
};

/** Each iteration: the engine's block, its 560 lookups (by precomputed key, or by name), then a
    block of the anchor timed apart, so that `x_anchor` compares them under the same load. */
void runBlocks (benchmark::State& state, bool byName)
{
    ModulationScene scene ((int) state.range (0));
    SinePerSample anchor;
    MeanTimer processTimer, lookupTimer, anchorTimer;
    auto sink = 0.0f;

    for (auto _ : state)
    {
        auto seconds = processTimer.time ([&] { scene.process(); });
        seconds += lookupTimer.time ([&] { sink += byName ? scene.lookUpByName() : scene.lookUpByKey(); });
        state.SetIterationTime (seconds);
        anchorTimer.time ([&] { sink += anchor.process(); });
    }

    benchmark::DoNotOptimize (sink);
    state.counters["process_us"] = processTimer.getMeanSeconds() * 1.0e6;
    state.counters["lookups_us"] = lookupTimer.getMeanSeconds() * 1.0e6;
    state.counters["ns_per_lookup"] = lookupTimer.getMeanSeconds() * 1.0e9 / lookupsPerBlock;
    state.counters["anchor_us"] = anchorTimer.getMeanSeconds() * 1.0e6;
    state.counters["x_anchor"] = (processTimer.getMeanSeconds() + lookupTimer.getMeanSeconds()) / anchorTimer.getMeanSeconds();
}

void BM_ModulationBlock (benchmark::State& state)         { runBlocks (state, false); }
void BM_ModulationBlockByName (benchmark::State& state)   { runBlocks (state, true); }

} // namespace

BENCHMARK (BM_ModulationBlock)->ArgName ("targets")->Arg (0)->Arg (10)->Arg (100)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ModulationBlockByName)->ArgName ("targets")->Arg (100)->UseManualTime()->Unit (benchmark::kMicrosecond);
