// The block cost of the filter, the three-band equaliser, the distortion and the lo-fi effect, each
// on its own at 48 kHz in stereo, at settings where every part of it works. The anchor, timed in
// the same run on the same block, is JUCE's own state-variable filter (low-pass), the least an
// effect that filters does.

#include "BlockTimer.h"

#include "engine/effects/QB3BandEQ.h"
#include "engine/effects/QBDistortion.h"
#include "engine/effects/QBFilter.h"
#include "engine/effects/QBLoFi.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// Each run takes one entry from a fixed table of effects, configures it through XML attributes and
// warms it up. It then alternates one block of the reference filter with one block of the effect,
// both fed the same noise. The two times are kept apart and meet only in the final ratio.
constexpr double sampleRate = 48000.0;
constexpr int warmUpBlocks = 50;

struct BenchEffect
{
    const char* label;
    // A factory, not an instance, so that each run starts with a new effect and no state left from
    // the last one.
    std::function<std::unique_ptr<QBProcessorBase>()> make;
    std::vector<std::pair<const char*, const char*>> attributes;
};

// The benchmark's first argument indexes this table, so its order and size must match the 0 to 4
// registered below.
const std::vector<BenchEffect>& benchEffects()
{
    static const std::vector<BenchEffect> effects {
        { "filter LP 2 kHz res 2", [] { return std::make_unique<QBFilter>(); },
          { { "TYPE", "0" }, { "FREQUENCY", "2000" }, { "RESONANCE", "2" } } },
        { "EQ 3 bands", [] { return std::make_unique<QB3BandEQ>(); },
          { { "HIGH_GAIN", "1.5" }, { "MID_GAIN", "0.5" }, { "LOW_GAIN", "1.9" } } },
        { "distortion drive 0.7", [] { return std::make_unique<QBDistortion>(); },
          { { "DRIVE", "0.7" }, { "DRY_WET", "0.5" } } },
        { "distortion drive 1", [] { return std::make_unique<QBDistortion>(); },
          { { "DRIVE", "1" }, { "DRY_WET", "0.5" } } },
        { "lo-fi noise 1 bit 8 rate 3", [] { return std::make_unique<QBLoFi>(); },
          { { "NOISE", "1" }, { "BIT", "8" }, { "RATE", "3" }, { "DRY_WET", "0.5" } } },
    };

    return effects;
}

/** A stereo block of noise, refilled from a copy before every timed block. */
juce::AudioBuffer<float> noiseBlock (int blockSize)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::Random random (17);

    // nextFloat() lies in [0, 1), so samples run from -0.25 to just under 0.25. The fixed seed
    // repeats the same noise in every run, and the channels differ because they draw from one
    // sequence.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);

    return block;
}

void BM_SlotEffects (benchmark::State& state)
{
    const auto& benchEffect = benchEffects()[(size_t) state.range (0)];
    const auto blockSize = (int) state.range (1);
    state.SetLabel (benchEffect.label);

    auto effect = benchEffect.make();
    effect->setRateAndBufferSizeDetails (sampleRate, blockSize);
    effect->prepareToPlay (sampleRate, blockSize);

    // The type comes from the effect itself, so the slot's XML agrees with whatever the factory
    // made.
    juce::XmlElement slot ("S");
    slot.setAttribute ("SlotNum", 0);
    slot.setAttribute ("type", (int) effect->getEffectType());

    for (const auto& [id, value] : benchEffect.attributes)
        slot.setAttribute (id, value);

    effect->updateParameters (slot);

    juce::dsp::StateVariableTPTFilter<float> anchor;
    anchor.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    anchor.setCutoffFrequency (2000.0f);

    const auto source = noiseBlock (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize), anchorBuffer (2, blockSize);
    juce::MidiBuffer midi;

    // Fifty blocks are 1600 frames (33 ms) at block size 32, but 25600 (533 ms) at 512.
    for (int i = 0; i < warmUpBlocks; ++i)
    {
        buffer.makeCopyOf (source, true);
        effect->processBlock (buffer, midi);
    }

    bench::BlockTimer timer;
    double anchorSeconds = 0.0;
    juce::int64 blocks = 0;

    for (auto _ : state)
    {
        // The copy stays outside the timed span. It is needed each time because the filter
        // overwrites its input.
        anchorBuffer.makeCopyOf (source, true);
        juce::dsp::AudioBlock<float> anchorBlock (anchorBuffer);
        const auto anchorStart = std::chrono::steady_clock::now();
        anchor.process (juce::dsp::ProcessContextReplacing<float> (anchorBlock));
        anchorSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - anchorStart).count();
        ++blocks;

        // Without this refill the effect would process its own previous output.
        buffer.makeCopyOf (source, true);
        timer.time (state, [&] { effect->processBlock (buffer, midi); });
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::DoNotOptimize (anchorBuffer.getReadPointer (0));
    }

    const auto anchorMean = blocks > 0 ? anchorSeconds / (double) blocks : 0.0;
    // Divided by frames, not by channel samples: a mean of 5.12 us at 512 frames gives 10 ns for
    // both channels together.
    state.counters["ns_per_sample"] = timer.getMeanSeconds() * 1.0e9 / blockSize;
    state.counters["worst_us"] = timer.getWorstSeconds() * 1.0e6;
    // A value of 3 means the effect takes three times as long as the filter; 0 means the filter
    // has no measured time.
    state.counters["ratio_to_svf"] = anchorMean > 0.0 ? timer.getMeanSeconds() / anchorMean : 0.0;
}

BENCHMARK (BM_SlotEffects)
    ->ArgNames ({ "effect", "block" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 32, 128, 512 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
} // namespace
