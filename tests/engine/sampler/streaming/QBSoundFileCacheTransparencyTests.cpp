// The streaming caches change where frames come from, never what they are: every layer playing
// eight notes of 30-second files, with loops, ping-pong and reverse, renders through
// QBProcessor::processBlock bit for bit the same whether the preload and read caches serve the
// reads or every read goes to the file ("preloadCacheBuffers" 0 keeps no preloaded blocks and
// asks for no read-ahead). Meanwhile the read-cache workers are woken at most once per block.
// The resampling back-end plays here; the repitching one renders bit for bit the same as well,
// but its stretchers take about a minute over these 30 seconds.

#include "engine/sampler/streaming/StreamingPlayback.h"
#include "support/SampleMapping.h"
#include "support/TestProcessor.h"

#include <cstring>
#include <set>

using namespace streamingtest;

namespace
{
// A low rate and mostly mono files keep half a minute of 32 voices quick to render; the caches
// still work in their blocks of 512 frames, so a file holds 469 of them.
constexpr double sampleRate = 8000.0;
constexpr int fileFrames = 30 * (int) sampleRate;
constexpr int preparedBlockSize = 512;
constexpr int numLayers = QBManager::numLayers;
constexpr int lowestKey = 48;
constexpr int notesPerLayer = 8;

/** How the sounds of one layer play. Positions are fractions of the file in play coordinates
    (from the file's end when reversed). */
struct LayerPlan
{
    const char* name;
    bool reverse;
    bool loop;
    bool pingPong;
    float start, loopStart, loopEnd, crossfade;
};

const LayerPlan layerPlans[] = {
    { "forward loop with crossfade",    false, true,  false, 0.0f, 0.3f, 0.5f, 0.1f },
    { "reverse loop",                   true,  true,  false, 0.0f, 0.4f, 0.6f, 0.0f },
    { "reverse through to the end",     true,  false, false, 0.4f, 0.0f, 1.0f, 0.0f },
    { "forward ping-pong loop",         false, true,  true,  0.0f, 0.3f, 0.6f, 0.0f },
};

// Each layer maps two sounds of four keys: the first plays its keys at and above its root, the
// second below, so the voices read at different speeds.
struct SoundKeys
{
    int low, root;
};

constexpr SoundKeys soundKeys[] = { { lowestKey, lowestKey }, { lowestKey + 4, lowestKey + 9 } };

/** What one render gave, and where its frames came from. */
struct Render
{
    std::vector<float> frames;          // channel 0 then channel 1 of every block, in turn
    juce::uint64 directReads = 0;
    juce::int64 blocksReadAhead = 0;
    juce::int64 hostBlocks = 0;
    juce::int64 workerWakeUps = 0;
    size_t preloadedBlocks = 0;
    int voicesStillLooping = 0;
};

class CacheTransparencyTest : public ::testing::Test
{
protected:
    CacheTransparencyTest()
    {
        for (int layer = 0; layer < numLayers; ++layer)
            for (int s = 0; s < (int) std::size (soundKeys); ++s)
            {
                const auto seed = layer * 2 + s + 1;
                const auto numChannels = s == 1 && layer % 2 == 0 ? 2 : 1;
                files.push_back (writeNoiseFile (scratch / ("noise" + juce::String (seed) + ".wav"), fileFrames,
                                                 numChannels, sampleRate, seed).file);
            }
    }

    /** Plays every layer's eight notes for the length of a file, in host blocks of changing
        size, then releases them. With the caches the read-cache workers finish their read-ahead
        after every block, as they would in the time a real block lasts. */
    Render render (bool withCaches)
    {
        const ScopedSetting buffers (QBSettings::getInstance().preloadCacheBuffers, withCaches ? 8 : 0);
        const ScopedSetting size (QBSettings::getInstance().readCacheSize, 32);
        const ScopedSetting threads (QBSettings::getInstance().readCacheThreads, 2);

        auto processor = createProcessor();
        processor->setRateAndBufferSizeDetails (sampleRate, preparedBlockSize);
        processor->prepareToPlay (sampleRate, preparedBlockSize);

        const auto sounds = mapSounds (*processor);

        if (sounds.size() != files.size())
            return {};

        if (withCaches)
            for (auto* sound : sounds)
                EXPECT_TRUE (waitUntil ([&] { return holdsItsPreloadBlocks (*sound); }));

        auto& readCache = processor->getManager().getSoundFilePool().getReadCache();
        juce::AudioBuffer<float> output (processor->getTotalNumOutputChannels(), preparedBlockSize);
        juce::MidiBuffer midi;
        Render result;
        result.frames.reserve ((size_t) (fileFrames + (int) sampleRate) * 2);

        const auto renderBlocks = [&] (int numFrames)
        {
            static constexpr int hostBlockSizes[] = { 512, 64, 333, 1, 200, 512, 97 };

            for (int done = 0, i = 0; done < numFrames; ++i)
            {
                const auto n = std::min (hostBlockSizes[i % (int) std::size (hostBlockSizes)], numFrames - done);
                juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), n);
                processor->processBlock (block, midi);
                midi.clear();
                ++result.hostBlocks;

                for (int ch = 0; ch < 2; ++ch)
                    result.frames.insert (result.frames.end(), block.getReadPointer (ch), block.getReadPointer (ch) + n);

                done += n;

                if (withCaches)
                    EXPECT_TRUE (waitUntil ([&] { return readCache.isIdle(); }));
            }
        };

        for (int i = 0; i < notesPerLayer; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, lowestKey + i, (juce::uint8) 100), 0);

        renderBlocks (fileFrames);
        result.voicesStillLooping = numActiveVoices (*processor);

        for (int i = 0; i < notesPerLayer; ++i)
            midi.addEvent (juce::MidiMessage::noteOff (1, lowestKey + i, (juce::uint8) 0), 0);

        renderBlocks ((int) sampleRate);

        for (auto* sound : sounds)
        {
            auto& file = *sound->getSampleLayer (0).getHandle().getFile();
            result.directReads += file.numDirectReads.load();

            const std::lock_guard<std::mutex> guard (file.preloadStore.lock);
            result.preloadedBlocks += file.preloadStore.blocks.size();
        }

        result.blocksReadAhead = readCache.getNumBlocksLoaded();
        result.workerWakeUps = readCache.getNumWakeUps();
        processor->releaseResources();
        return result;
    }

    std::vector<QBSamplerSound*> mapSounds (QBProcessor& processor)
    {
        std::vector<QBSamplerSound*> sounds;

        for (int layer = 0; layer < numLayers; ++layer)
        {
            const auto& plan = layerPlans[layer];

            for (int s = 0; s < (int) std::size (soundKeys); ++s)
            {
                auto* sound = mapSampleFile (processor, layer, files[(size_t) (layer * 2 + s)], soundKeys[s].low,
                                             soundKeys[s].low + 4, soundKeys[s].root, 0);
                EXPECT_NE (sound, nullptr);

                if (sound == nullptr)
                    return sounds;

                sound->setLoopPositionSync (false);
                sound->setStartPosition (plan.start);
                sound->setLoopStart (plan.loopStart);
                sound->setLoopEnd (plan.loopEnd);
                sound->loop.store (plan.loop);
                sound->pingPong.store (plan.pingPong);
                sound->reverse.store (plan.reverse);
                sound->loopCrossfade.store (plan.crossfade);
                sound->updatePreloadRegions();
                sounds.push_back (sound);
            }
        }

        return sounds;
    }

    static bool holdsItsPreloadBlocks (QBSamplerSound& sound)
    {
        auto& handle = sound.getSampleLayer (0).getHandle();
        const std::set<juce::int64> wanted (handle.getUser().preloadBlocks.begin(), handle.getUser().preloadBlocks.end());
        auto& store = handle.getFile()->preloadStore;
        const std::lock_guard<std::mutex> guard (store.lock);
        return ! wanted.empty() && store.blocks.size() == wanted.size();
    }

    static int numActiveVoices (QBProcessor& processor)
    {
        int active = 0;

        for (int layer = 0; layer < numLayers; ++layer)
        {
            auto& engine = processor.getManager().getLayer (layer).getSamplerEngine();

            for (int i = 0; i < engine.getNumVoices(); ++i)
                active += engine.getVoice (i)->isActive() ? 1 : 0;
        }

        return active;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ScratchFolder scratch;
    std::vector<juce::File> files;
};

size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    const auto n = std::min (a.size(), b.size());

    for (size_t i = 0; i < n; ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return i;

    return a.size() == b.size() ? std::string::npos : n;
}

float peakOf (const std::vector<float>& frames)
{
    float peak = 0.0f;

    for (const auto value : frames)
        peak = std::max (peak, std::abs (value));

    return peak;
}

} // namespace

TEST_F (CacheTransparencyTest, EveryLayerPlaysBitForBitTheSameWithAndWithoutTheCaches)
{
    const auto cached = render (true);
    const auto fromDisk = render (false);

    ASSERT_FALSE (cached.frames.empty());
    EXPECT_GT (peakOf (cached.frames), 0.1f) << "the voices sound";
    EXPECT_EQ (firstDifference (cached.frames, fromDisk.frames), std::string::npos) << "index of the first differing value";

    // The render plays what it says: three layers' notes were still looping after the length
    // of a file, the fourth's had played through.
    EXPECT_EQ (cached.voicesStillLooping, 3 * notesPerLayer);
    EXPECT_EQ (fromDisk.voicesStillLooping, 3 * notesPerLayer);

    // The caches served almost everything in one render and nothing in the other.
    EXPECT_GT (cached.preloadedBlocks, 0u);
    EXPECT_GT (cached.blocksReadAhead, 0);
    EXPECT_LT (cached.directReads * 50, fromDisk.directReads) << cached.directReads << " of " << fromDisk.directReads;
    EXPECT_EQ (fromDisk.preloadedBlocks, 0u);
    EXPECT_EQ (fromDisk.blocksReadAhead, 0);

    // The 32 voices' read-ahead requests of a host block wake the workers once, at its end.
    EXPECT_GT (cached.workerWakeUps, 0);
    EXPECT_LE (cached.workerWakeUps, cached.hostBlocks);
}
