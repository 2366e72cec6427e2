// Four layers of eight voices read 30-second files through both caches at once while the
// message thread changes preload regions and the read cache's settings: every frame must be
// what the disk holds. Half the voices read through cursors, as the back-ends' read heads do,
// and each layer's host blocks wake the read-cache workers once, as the processor's do. Also
// built under ThreadSanitizer.

#include "engine/sampler/streaming/StreamingPlayback.h"

#include <atomic>
#include <thread>

using namespace streamingtest;

namespace
{
// Low rate, so that 30 seconds stay small; half the files are mono.
constexpr double sampleRate = 4000.0;
constexpr int fileLength = 30 * (int) sampleRate;
constexpr int numFiles = 8;
constexpr int numLayers = 4;
constexpr int voicesPerLayer = 8;
constexpr int maxBlockSize = 512;

VoicePlan planFor (int voice, juce::Random& random)
{
    VoicePlan plan;
    plan.forward = voice % 2 == 0;
    plan.throughCursor = voice % 8 < 4;

    if (voice % 4 < 2)
    {
        plan.loopStart = random.nextInt (fileLength / 2);
        plan.loopEnd = plan.loopStart + 1 + random.nextInt (fileLength / 2);
    }

    return plan;
}
} // namespace

TEST (QBSoundFileRaces, VoicesReadingThroughBothCachesGetWhatTheDiskHolds)
{
    const ScopedSetting buffers (QBSettings::getInstance().preloadCacheBuffers, 8);
    const ScopedSetting size (QBSettings::getInstance().readCacheSize, 128);
    const ScopedSetting threads (QBSettings::getInstance().readCacheThreads, 2);

    ScratchFolder scratch;
    PoolFixture f (true);

    std::vector<NoiseFile> files;

    for (int i = 0; i < numFiles; ++i)
        files.push_back (writeNoiseFile (scratch / ("noise" + juce::String (i) + ".wav"), fileLength, 1 + i % 2, sampleRate, i + 1));

    // Each layer's voices spread over the files, so that several voices share a file.
    juce::Random random (42);
    std::vector<std::unique_ptr<QBSoundFileHandle>> handles;
    std::vector<std::vector<SimulatedVoice>> layers (numLayers);

    for (int layer = 0; layer < numLayers; ++layer)
    {
        for (int v = 0; v < voicesPerLayer; ++v)
        {
            const auto& noise = files[(size_t) ((layer * voicesPerLayer + v) % numFiles)];
            handles.push_back (f.pool.getOrCreate (QBSampleLocation::fromFile (noise.file), layer));
            ASSERT_NE (handles.back(), nullptr);
            layers[(size_t) layer].emplace_back (*handles.back(), noise.frames, planFor (v, random));
            layers[(size_t) layer].back().setPreloadRegions();
        }
    }

    f.pool.requestAllPreloads();

    std::atomic<int> mismatches { 0 };
    std::atomic<int> layersPlaying { numLayers };

    const auto playLayer = [&] (int layer)
    {
        juce::Random blockSizes (100 + layer);
        juce::AudioBuffer<float> destination (2, maxBlockSize);

        for (juce::int64 played = 0; played < fileLength;)
        {
            const auto n = 1 + blockSizes.nextInt (maxBlockSize);
            const QBReadCache::WakeBatch hostBlock (f.readCache);

            for (auto& voice : layers[(size_t) layer])
                if (! voice.readNext (destination, n))
                    ++mismatches;

            played += n;
        }

        --layersPlaying;
    };

    std::vector<std::thread> audioThreads;

    for (int layer = 0; layer < numLayers; ++layer)
        audioThreads.emplace_back (playLayer, layer);

    // The message thread meanwhile: preload regions that change, and the cache settings.
    for (int round = 0; layersPlaying > 0; ++round)
    {
        auto& voice = layers[(size_t) (round % numLayers)][(size_t) (round % voicesPerLayer)];
        voice.getHandle().setPreloadRegions (round * 1000 % fileLength, fileLength - 1, 0, 0);
        f.pool.requestPreload (voice.getHandle().getFile(), voice.getHandle().getFileId());

        QBSettings::getInstance().readCacheThreads = 1 + round % 4;
        f.readCache.reconfigure();
        QBSettings::getInstance().readCacheSize = round % 2 == 0 ? 32 : 128;
        f.readCache.applyReadCacheSize();
        QBSettings::getInstance().preloadCacheBuffers = 8 + round % 3 * 8;
        f.readCache.applyPreloadCacheBuffers();

        juce::Thread::sleep (5);
    }

    for (auto& thread : audioThreads)
        thread.join();

    EXPECT_EQ (mismatches.load(), 0);

    for (auto& handle : handles)
        f.pool.release (std::move (handle));
}
