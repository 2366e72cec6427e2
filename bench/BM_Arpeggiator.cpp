// The block cost of one layer's arpeggiator at its busiest: ten held keys, the sequencer on with
// every step at density 5 (eight triggers a step) and octave shifts, at "1/64T" (a trigger about
// every 115 samples at 120 beats per minute and 44.1 kHz), in "up" order (one note a trigger)
// and "all" order (ten). The anchor, timed in the same run, copies the block's output into
// another MIDI buffer, as the layer hands it on to its sampler: the least a MIDI stage does.

#include "BlockTimer.h"

#include "core/QBManager.h"
#include "engine/performance/QBArpEngine.h"
#include "engine/sampler/QBLayer.h"
#include "support/TestProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int numHeldKeys = 10;
constexpr int lowestKey = 50;
constexpr int warmUpBlocks = 200;

void BM_Arpeggiator (benchmark::State& state)
{
    const auto mode = state.range (0) == 0 ? QBArpeggiatorMode::up : QBArpeggiatorMode::all;
    const auto blockSize = (int) state.range (1);
    state.SetLabel (mode == QBArpeggiatorMode::up ? "up, 10 keys" : "all, 10 keys");

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = createProcessor();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    auto& arp = processor->getManager().getLayer (0).getArpEngine();
    arp.setSequencerActive (true, false);
    arp.setArpeggiatorMode (mode, false);
    arp.setArpeggiatorNoteLength (QBNoteLength::sixtyFourthTriplet, false);
    arp.setSwing (30, false);

    for (int step = 0; step < QBArpEngine::numSteps; ++step)
    {
        arp.setDensityForStep (step, QBArpEngine::maxDensity);
        arp.setOctIndexForStep (step, step % 3 - 1);
    }

    juce::MidiBuffer input, output, anchorOutput;

    for (auto* buffer : { &input, &output, &anchorOutput })
        buffer->ensureSize (8192);

    for (int key = 0; key < numHeldKeys; ++key)
        input.addEvent (juce::MidiMessage::noteOn (2, lowestKey + 2 * key, (juce::uint8) 100), 0);

    for (int i = 0; i < warmUpBlocks; ++i)
    {
        output.clear();
        arp.processBlock (input, output, blockSize);
        input.clear();
    }

    bench::BlockTimer timer;
    double anchorSeconds = 0.0;
    juce::int64 blocks = 0, events = 0;

    for (auto _ : state)
    {
        output.clear();
        timer.time (state, [&] { arp.processBlock (input, output, blockSize); });

        const auto anchorStart = std::chrono::steady_clock::now();
        anchorOutput.clear();
        anchorOutput.addEvents (output, 0, -1, 0);
        anchorSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - anchorStart).count();

        benchmark::DoNotOptimize (anchorOutput.data.getRawDataPointer());
        events += output.getNumEvents();
        ++blocks;
    }

    const auto anchorMean = blocks > 0 ? anchorSeconds / (double) blocks : 0.0;
    state.counters["ns_per_sample"] = timer.getMeanSeconds() * 1.0e9 / blockSize;
    state.counters["worst_us"] = timer.getWorstSeconds() * 1.0e6;
    state.counters["events_per_block"] = blocks > 0 ? (double) events / (double) blocks : 0.0;
    state.counters["ratio_to_copy"] = anchorMean > 0.0 ? timer.getMeanSeconds() / anchorMean : 0.0;
}

BENCHMARK (BM_Arpeggiator)
    ->ArgNames ({ "all", "block" })
    ->ArgsProduct ({ { 0, 1 }, { 32, 512 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
} // namespace
