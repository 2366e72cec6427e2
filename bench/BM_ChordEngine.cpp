// A layer's block with its chord generator feeding its arpeggiator: ten keys held, a key
// changing every 2048 samples, strum and glides on. The anchor is the same layer block with the
// chord generator off, timed in the same run on another layer of the same instrument.

#include "BenchSampleFiles.h"
#include "BlockTimer.h"

#include "engine/performance/QBArpEngine.h"
#include "engine/performance/QBChordEngine.h"
#include "engine/sampler/QBLayer.h"
#include "support/TestProcessor.h"

#include <benchmark/benchmark.h>

#include <deque>

namespace
{
constexpr int heldKeys = 10;
constexpr int samplesPerKeyChange = 2048;
constexpr int keyChangesPerNewChord = 8;    // then the root is let go, and a strummed chord starts
constexpr int lowestKey = 48;
constexpr int keyRange = 24;

/** The keys a player holds: ten at a time; each change lets one go and presses another. Most
    changes let the oldest key go, so the chord glides to the new one; every eighth lets the
    newest (the chord's root) go, so the next key starts a new, strummed chord. */
class HeldKeys
{
public:
    /** The key events of the block starting at `start`. */
    void fill (juce::MidiBuffer& midi, juce::int64 start, int numSamples)
    {
        midi.clear();

        while (nextChange < start + numSamples)
        {
            const auto position = (int) (nextChange - start);

            if ((int) held.size() == heldKeys)
            {
                const auto releaseRoot = changeCount % keyChangesPerNewChord == 0;
                const auto key = releaseRoot ? held.back() : held.front();
                midi.addEvent (juce::MidiMessage::noteOff (2, key, (juce::uint8) 0), position);

                if (releaseRoot)
                    held.pop_back();
                else
                    held.pop_front();
            }

            nextKey = lowestKey + (nextKey - lowestKey + 7) % keyRange;

            while (std::find (held.begin(), held.end(), nextKey) != held.end())
                nextKey = lowestKey + (nextKey - lowestKey + 1) % keyRange;

            midi.addEvent (juce::MidiMessage::noteOn (2, nextKey, (juce::uint8) 100), position);
            held.push_back (nextKey);
            ++changeCount;
            nextChange += held.size() < heldKeys ? 1 : samplesPerKeyChange;
        }
    }

private:
    std::deque<int> held;
    juce::int64 nextChange = 0;
    int nextKey = lowestKey;
    int changeCount = 1;
};

void BM_ChordsIntoArpeggiator (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = createProcessor();
    processor->setRateAndBufferSizeDetails (bench::sampleRate, blockSize);
    processor->prepareToPlay (bench::sampleRate, blockSize);

    auto& chordLayer = processor->getManager().getLayer (0);
    auto& anchorLayer = processor->getManager().getLayer (1);

    for (auto* layer : { &chordLayer, &anchorLayer })
        layer->getArpEngine().setActive (true, false);

    auto& chords = chordLayer.getChordEngine();
    chords.enabled = true;
    chords.chordType = 3;           // Major9: five notes
    chords.velocityOffset = 30;
    chords.strumOffset = 4;         // 480 samples between notes at 48 kHz
    chords.strumOffsetMode = 2;
    chords.bendEnabled = true;
    chords.bendAmount = 1;          // 50 ms glides: a bend every 32 samples, most of the time

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer keys, chordMidi, anchorMidi, layerOut;
    for (auto* buffer : { &keys, &chordMidi, &anchorMidi, &layerOut })
        buffer->ensureSize (8192);

    HeldKeys player;
    bench::BlockTimer chordTimer, anchorTimer;
    juce::int64 position = 0;

    const auto runBlock = [&] (QBLayer& layer, juce::MidiBuffer& midi, bench::BlockTimer& timer)
    {
        midi.clear();
        midi.addEvents (keys, 0, -1, 0);
        layerOut.clear();
        audio.clear();
        return timer.time ([&] { layer.processBlock (audio, midi, layerOut); });
    };

    // A few seconds in, so that every block runs with ten keys held.
    for (int i = 0; i < (int) (bench::sampleRate * 2) / blockSize; ++i, position += blockSize)
    {
        player.fill (keys, position, blockSize);
        runBlock (chordLayer, chordMidi, chordTimer);
        runBlock (anchorLayer, anchorMidi, anchorTimer);
    }

    chordTimer = {};
    anchorTimer = {};

    for (auto _ : state)
    {
        player.fill (keys, position, blockSize);
        state.SetIterationTime (runBlock (chordLayer, chordMidi, chordTimer));
        runBlock (anchorLayer, anchorMidi, anchorTimer);
        position += blockSize;
    }

    processor->releaseResources();

    state.counters["mean_us"] = chordTimer.getMeanSeconds() * 1.0e6;
    state.counters["anchor_us"] = anchorTimer.getMeanSeconds() * 1.0e6;
    state.counters["ratio"] = chordTimer.getMeanSeconds() / anchorTimer.getMeanSeconds();
    state.counters["ns_per_frame"] = chordTimer.getMeanSeconds() * 1.0e9 / blockSize;
}

BENCHMARK (BM_ChordsIntoArpeggiator)
    ->ArgNames ({ "block" })
    ->Args ({ 32 })
    ->Args ({ 512 })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
} // namespace
