// Read-cache worker throughput: 128 voices stream 30-second stereo files at 48 kHz, one host
// block at a time, and after each block the workers load the read-ahead it asked for. The
// rate of blocks the workers load tells how many such voices they can feed in real time.

#include "BenchSampleFiles.h"

#include "core/QBSettings.h"
#include "engine/sampler/streaming/QBPreloadCache.h"
#include "engine/sampler/streaming/QBReadCache.h"
#include "engine/sampler/streaming/QBSoundFilePool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
constexpr int numVoices = 128;
constexpr double fileSeconds = 30.0;

void BM_ReadCacheWorkers (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    auto& settings = QBSettings::getInstance();
    settings.readCacheThreads = (int) state.range (1);
    settings.readCacheSize = 128;
    settings.preloadCacheBuffers = 8;

    const auto files = bench::getNoiseSamples ("stream", numVoices, fileSeconds, 2);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    QBPreloadCache preloadCache;
    QBReadCache readCache (preloadCache);
    QBSoundFilePool pool (formats, preloadCache, readCache);

    std::vector<std::unique_ptr<QBSoundFileHandle>> handles;
    std::vector<juce::int64> positions;

    for (int i = 0; i < numVoices; ++i)
    {
        handles.push_back (pool.getOrCreate (QBSampleLocation::fromFile (files[i]), i % 4));

        if (handles.back() == nullptr)
        {
            state.SkipWithError ("a sample file could not be opened");
            return;
        }

        // Voices enter new blocks at different times, as they do in play.
        positions.push_back ((juce::int64) i * 377);
    }

    const auto length = handles.front()->getLengthInFrames();
    juce::AudioBuffer<float> destination (2, blockSize);
    const auto loadedBefore = readCache.getNumBlocksLoaded();
    juce::uint64 directBefore = 0;

    for (auto& handle : handles)
        directBefore += handle->getFile()->numDirectReads.load();

    const auto started = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        for (size_t v = 0; v < handles.size(); ++v)
        {
            handles[v]->read (destination, blockSize, (juce::uint64) positions[v], true);
            positions[v] = (positions[v] + blockSize) % (length - blockSize);
        }

        while (! readCache.isIdle())
            std::this_thread::yield();
    }

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    juce::uint64 directAfter = 0;

    for (auto& handle : handles)
        directAfter += handle->getFile()->numDirectReads.load();

    const auto loaded = (double) (readCache.getNumBlocksLoaded() - loadedBefore);
    // Each voice needs sampleRate / 512 blocks a second.
    const auto blocksPerVoiceSecond = bench::sampleRate / 512.0;

    state.counters["blocks/s"] = benchmark::Counter (loaded, benchmark::Counter::kIsRate);
    state.counters["voices_fed"] = loaded / seconds / blocksPerVoiceSecond;
    state.counters["direct_reads"] = benchmark::Counter ((double) (directAfter - directBefore), benchmark::Counter::kAvgIterations);

    for (auto& handle : handles)
        pool.release (std::move (handle));
}

BENCHMARK (BM_ReadCacheWorkers)
    ->ArgNames ({ "block", "workers" })
    ->ArgsProduct ({ { 64, 512 }, { 1, 4 } })
    ->UseRealTime()
    ->Unit (benchmark::kMicrosecond);
} // namespace
