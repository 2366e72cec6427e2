// The whole audio block: QBProcessor::processBlock idle, with every layer holding notes on the
// resampling or the repitching back-end, and the block that starts a chord, with the sample
// files preloaded or cold. The sounds play 30-second stereo files of noise at 48 kHz. The
// resampling voices are also timed against JUCE's resampler alone on the same data (the
// anchor), in the same run.

#include "BenchSampleFiles.h"
#include "BlockTimer.h"
#include "ResamplingAnchor.h"

#include "core/QBSettings.h"
#include "engine/sampler/streaming/QBReadCache.h"
#include "support/SampleMapping.h"
#include "support/TestProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <set>
#include <thread>

namespace
{
constexpr int numLayers = QBManager::numLayers;
constexpr int soundsPerLayer = 4;
constexpr int keysPerSound = 8;
constexpr int lowestKey = 48;
constexpr double fileSeconds = 30.0;
constexpr int preloadBlocksPerEnd = 8;
// The anchor holds this much of each file in memory and loops over it.
constexpr double anchorSeconds = 8.0;

/** The key of the i-th of `count` notes spread evenly over a layer's mapped keys. */
int noteKey (int i, int count)
{
    return lowestKey + i * (soundsPerLayer * keysPerSound / count);
}

/** The files the layers' sounds play: layer l's sound s plays file l x soundsPerLayer + s. */
juce::Array<juce::File> getSoundFiles()
{
    return bench::getNoiseSamples ("stream", numLayers * soundsPerLayer, fileSeconds, 2);
}

/** The library's resampler alone over the sounds' data, one voice per note that `notesPerLayer`
    notes on every layer start, each at its note's ratio (48 kHz files at 48 kHz). */
class AnchorScene
{
public:
    AnchorScene (int blockSize, int notesPerLayer)
        : anchor (blockSize)
    {
        const auto files = getSoundFiles();

        for (auto& file : files)
            data.push_back (bench::loadStereo (file, anchorSeconds));

        for (int layer = 0; layer < numLayers; ++layer)
        {
            for (int i = 0; i < notesPerLayer; ++i)
            {
                const auto key = noteKey (i, notesPerLayer);
                const auto sound = (key - lowestKey) / keysPerSound;
                const auto root = lowestKey + sound * keysPerSound + keysPerSound / 2;
                anchor.addVoice (data[(size_t) (layer * soundsPerLayer + sound)], std::exp2 ((key - root) / 12.0));
            }
        }
    }

    bench::ResamplingAnchor& get() noexcept     { return anchor; }

private:
    std::vector<juce::AudioBuffer<float>> data;
    bench::ResamplingAnchor anchor;
};

/** Sets the process-wide cache settings for one benchmark and puts the old ones back. The
    caches read them when the processor is made and the sounds when they are mapped. */
struct ScopedCacheSettings
{
    explicit ScopedCacheSettings (int preloadBuffers)
        : previousBuffers (QBSettings::getInstance().preloadCacheBuffers.exchange (preloadBuffers)),
          previousSize (QBSettings::getInstance().readCacheSize.exchange (128)),
          previousThreads (QBSettings::getInstance().readCacheThreads.exchange (1))
    {
    }

    ~ScopedCacheSettings()
    {
        auto& settings = QBSettings::getInstance();
        settings.preloadCacheBuffers = previousBuffers;
        settings.readCacheSize = previousSize;
        settings.readCacheThreads = previousThreads;
    }

    const int previousBuffers, previousSize, previousThreads;
};

/** A prepared processor whose layers each map `soundsPerLayer` sounds of eight keys, each on a
    file of its own, looping over most of the file so that held notes never end. */
class PlayingProcessor
{
public:
    PlayingProcessor (int blockSizeToUse, juce::uint8 repitchMode)
        : blockSize (blockSizeToUse)
    {
        processor->setRateAndBufferSizeDetails (bench::sampleRate, blockSize);
        processor->prepareToPlay (bench::sampleRate, blockSize);
        output.setSize (processor->getTotalNumOutputChannels(), blockSize);
        midi.ensureSize (4096);

        const auto files = getSoundFiles();

        for (int layer = 0; layer < numLayers; ++layer)
        {
            for (int s = 0; s < soundsPerLayer; ++s)
            {
                const auto low = lowestKey + s * keysPerSound;
                auto* sound = mapSampleFile (*processor, layer, files[layer * soundsPerLayer + s], low,
                                             low + keysPerSound, low + keysPerSound / 2, repitchMode);

                if (sound == nullptr)
                    return;

                sound->setLoopPositionSync (false);
                sound->setLoopStart (0.05f);
                sound->setLoopEnd (0.95f);
                sound->loop.store (true);
                sound->updatePreloadRegions();
                sounds.push_back (sound);
            }
        }
    }

    ~PlayingProcessor()
    {
        processor->releaseResources();
    }

    bool isValid() const    { return sounds.size() == (size_t) (numLayers * soundsPerLayer); }

    /** Waits until the preload thread holds every block the sounds asked for, or gives up
        after half a minute (the figures then show direct reads). */
    void waitForPreloads()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

        for (auto* sound : sounds)
        {
            auto& handle = sound->getSampleLayer (0).getHandle();
            const std::set<juce::int64> wanted (handle.getUser().preloadBlocks.begin(), handle.getUser().preloadBlocks.end());
            auto& store = handle.getFile()->preloadStore;

            for (;;)
            {
                {
                    const std::lock_guard<std::mutex> guard (store.lock);

                    if (store.blocks.size() >= wanted.size())
                        break;
                }

                if (std::chrono::steady_clock::now() > deadline)
                    return;

                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        }
    }

    /** `count` notes spread evenly over the mapped keys, on every layer at once. */
    void setNotes (int count, bool on)
    {
        midi.clear();

        for (int i = 0; i < count; ++i)
        {
            const auto key = noteKey (i, count);
            midi.addEvent (on ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 100)
                              : juce::MidiMessage::noteOff (1, key, (juce::uint8) 0), 0);
        }
    }

    void process()
    {
        processor->processBlock (output, midi);
        midi.clear();
    }

    int numActiveVoices()
    {
        int active = 0;

        for (int layer = 0; layer < numLayers; ++layer)
        {
            auto& engine = processor->getManager().getLayer (layer).getSamplerEngine();

            for (int i = 0; i < engine.getNumVoices(); ++i)
                active += engine.getVoice (i)->isActive() ? 1 : 0;
        }

        return active;
    }

    juce::uint64 numDirectReads() const
    {
        juce::uint64 reads = 0;

        for (auto* sound : sounds)
            reads += sound->getSampleLayer (0).getHandle().getFile()->numDirectReads.load();

        return reads;
    }

    /** Lets the read-cache workers load what the last blocks asked for, as they would in the
        time a real block takes. */
    void waitForReadAhead()
    {
        auto& readCache = processor->getManager().getSoundFilePool().getReadCache();

        while (! readCache.isIdle())
            std::this_thread::yield();
    }

    const int blockSize;

private:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<QBProcessor> processor = createProcessor();
    juce::AudioBuffer<float> output;
    juce::MidiBuffer midi;
    std::vector<QBSamplerSound*> sounds;
};

/** Steady blocks with "notes" notes held on every layer (none: idle). Between blocks the
    read-cache workers load the read-ahead, untimed, as they would while a real block lasts.
    With `anchored`, every block of the voices is followed by a block of the anchor (timed
    apart), so that `x_anchor` compares the two under the same load. */
void runHeldBlocks (benchmark::State& state, juce::uint8 repitchMode, bool anchored = false)
{
    const ScopedCacheSettings cacheSettings (preloadBlocksPerEnd);
    const auto notesPerLayer = (int) state.range (1);
    PlayingProcessor playing ((int) state.range (0), repitchMode);

    if (! playing.isValid())
    {
        state.SkipWithError ("a sample file could not be mapped");
        return;
    }

    playing.waitForPreloads();

    if (notesPerLayer > 0)
    {
        playing.setNotes (notesPerLayer, true);
        playing.process();
    }

    const auto numVoices = playing.numActiveVoices();

    if (numVoices != notesPerLayer * numLayers)
    {
        state.SkipWithError ("not every note got a voice");
        return;
    }

    // The notes' first seconds: the stretchers fill up, the read-ahead gets going.
    for (int i = 0; i < 200; ++i)
    {
        playing.process();
        playing.waitForReadAhead();
    }

    std::unique_ptr<AnchorScene> anchor;

    if (anchored)
        anchor = std::make_unique<AnchorScene> (playing.blockSize, notesPerLayer);

    bench::BlockTimer timer, anchorTimer;
    const auto directBefore = playing.numDirectReads();

    for (auto _ : state)
    {
        timer.time (state, [&] { playing.process(); });
        playing.waitForReadAhead();

        if (anchor != nullptr)
            anchorTimer.time ([&] { anchor->get().process(); });
    }

    state.counters["direct_reads"] = benchmark::Counter ((double) (playing.numDirectReads() - directBefore),
                                                         benchmark::Counter::kAvgIterations);
    state.counters["voices"] = numVoices;
    state.counters["mean_us"] = timer.getMeanSeconds() * 1.0e6;
    state.counters["worst_us"] = timer.getWorstSeconds() * 1.0e6;

    if (numVoices > 0)
        state.counters["ns_per_voice_frame"] = timer.getMeanSeconds() * 1.0e9 / (numVoices * playing.blockSize);

    if (anchor != nullptr)
    {
        state.counters["anchor_ns"] = anchorTimer.getMeanSeconds() * 1.0e9 / (anchor->get().getNumVoices() * playing.blockSize);
        state.counters["x_anchor"] = timer.getMeanSeconds() / anchorTimer.getMeanSeconds();
    }
}

/** The anchor on its own: JUCE's resampler over the same notes' data in memory, 32 notes on
    every layer. */
void BM_ResamplingAnchor (benchmark::State& state)
{
    constexpr int notesPerLayer = 32;
    const auto blockSize = (int) state.range (0);
    AnchorScene scene (blockSize, notesPerLayer);
    auto& anchor = scene.get();

    for (int i = 0; i < 200; ++i)
        anchor.process();

    bench::BlockTimer timer;

    for (auto _ : state)
        timer.time (state, [&] { anchor.process(); });

    state.counters["voices"] = anchor.getNumVoices();
    state.counters["mean_us"] = timer.getMeanSeconds() * 1.0e6;
    state.counters["worst_us"] = timer.getWorstSeconds() * 1.0e6;
    state.counters["ns_per_voice_frame"] = timer.getMeanSeconds() * 1.0e9 / (anchor.getNumVoices() * blockSize);
}

void BM_ProcessBlockIdle (benchmark::State& state)           { runHeldBlocks (state, 0); }
void BM_ProcessBlockResampling (benchmark::State& state)     { runHeldBlocks (state, 0, true); }
void BM_ProcessBlockRepitching (benchmark::State& state)     { runHeldBlocks (state, 1); }

/** The block that starts 8 notes on every layer (32 voices, resampling back-end), with the
    files' first blocks preloaded, or cold: no preload and no read-ahead, so that every read of
    the block goes to the file. Between chords the notes are released and played out untimed. */
void BM_NoteOn (benchmark::State& state)
{
    constexpr int notesPerLayer = 8;
    constexpr int maxReleaseBlocks = 1000;
    const auto cold = state.range (1) != 0;
    const ScopedCacheSettings cacheSettings (cold ? 0 : preloadBlocksPerEnd);
    PlayingProcessor playing ((int) state.range (0), 0);

    if (! playing.isValid())
    {
        state.SkipWithError ("a sample file could not be mapped");
        return;
    }

    if (! cold)
        playing.waitForPreloads();

    bench::BlockTimer timer;
    const auto directBefore = playing.numDirectReads();

    for (auto _ : state)
    {
        playing.setNotes (notesPerLayer, true);
        timer.time (state, [&] { playing.process(); });

        if (playing.numActiveVoices() != notesPerLayer * numLayers)
        {
            state.SkipWithError ("not every note got a voice");
            break;
        }

        playing.setNotes (notesPerLayer, false);

        for (int i = 0; i < maxReleaseBlocks && playing.numActiveVoices() > 0; ++i)
            playing.process();

        playing.waitForReadAhead();
    }

    const auto numVoices = notesPerLayer * numLayers;
    state.counters["voices"] = numVoices;
    state.counters["mean_us"] = timer.getMeanSeconds() * 1.0e6;
    state.counters["worst_us"] = timer.getWorstSeconds() * 1.0e6;
    state.counters["us_per_note_on"] = timer.getMeanSeconds() * 1.0e6 / numVoices;
    state.counters["direct_reads"] = benchmark::Counter ((double) (playing.numDirectReads() - directBefore),
                                                         benchmark::Counter::kAvgIterations);
}

BENCHMARK (BM_ResamplingAnchor)
    ->ArgNames ({ "block" })
    ->Args ({ 64 })
    ->Args ({ 512 })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (BM_ProcessBlockIdle)
    ->ArgNames ({ "block", "notes" })
    ->ArgsProduct ({ { 64, 512 }, { 0 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (BM_ProcessBlockResampling)
    ->ArgNames ({ "block", "notes" })
    ->ArgsProduct ({ { 64, 512 }, { 32 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (BM_ProcessBlockRepitching)
    ->ArgNames ({ "block", "notes" })
    ->ArgsProduct ({ { 64, 512 }, { 8 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (BM_NoteOn)
    ->ArgNames ({ "block", "cold" })
    ->ArgsProduct ({ { 64, 512 }, { 0, 1 } })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
} // namespace
