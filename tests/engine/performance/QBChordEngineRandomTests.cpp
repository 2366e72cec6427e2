// Random key schedules through a layer's chord generator, with strum, glides and the generator
// switched off mid-chord: whatever the block size, the layer plays the same timeline, every
// note-on is matched by its note-off and nothing is left sounding or bent. The seed is in the
// trace, so a failure replays.

#include "engine/performance/QBChordEngine.h"

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "engine/performance/ChordTestSupport.h"
#include "engine/sampler/QBLayer.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace
{

using namespace chordtest;

constexpr double sampleRate = 44100.0;
constexpr int maxBlockSize = 512;
constexpr int segmentLength = 17 * 512;     // a block border for every block size tried
constexpr int numSegments = 8;
constexpr int length = segmentLength * numSegments;

/** The generator's settings for one segment, written before the segment's first block. */
struct SegmentSettings
{
    bool enabled, bendEnabled;
    int chordType, inversion, velocityOffset, strumOffset, strumOffsetMode, bendAmount;
};

struct Scenario
{
    Timeline keys;
    std::vector<SegmentSettings> segments;
};

/** Keys are pressed and released only while the generator is on; some stay held across a
    switch-off, and the last segment has it off, so everything must be released by then. */
Scenario makeScenario (juce::int64 seed)
{
    juce::Random random (seed);
    Scenario scenario;
    std::set<int> held;

    for (int s = 0; s < numSegments; ++s)
    {
        const auto enabled = s == 0 || (s < numSegments - 1 && random.nextInt (4) != 0);
        scenario.segments.push_back ({ enabled, random.nextInt (3) != 0, random.nextInt (52), random.nextInt (5),
                                       random.nextInt (101), random.nextInt (4) == 0 ? 0 : random.nextInt (30),
                                       random.nextInt (3), random.nextInt (4) });

        if (! enabled)
            continue;

        std::set<int> times;

        for (int i = 0, n = 4 + random.nextInt (12); i < n; ++i)
            times.insert (s * segmentLength + random.nextInt (segmentLength));

        for (auto time : times)
        {
            if (! held.empty() && random.nextInt (3) == 0)
            {
                auto key = held.begin();
                std::advance (key, random.nextInt ((int) held.size()));
                scenario.keys.push_back (noteOff (time, *key));
                held.erase (key);
            }
            else
            {
                const auto key = 48 + random.nextInt (25);

                if (held.insert (key).second)
                    scenario.keys.push_back (noteOn (time, key, 1 + random.nextInt (127)));
            }
        }
    }

    return scenario;
}

/** Plays the scenario through layer 1 of a fresh instrument in blocks of `blockSize`. */
Timeline playScenario (const Scenario& scenario, int blockSize, juce::int64 seed)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = createProcessor();
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    processor->prepareToPlay (sampleRate, maxBlockSize);

    auto& layer = processor->getManager().getLayer (0);
    auto& chords = layer.getChordEngine();
    chords.setRandomSeed (seed);

    juce::AudioBuffer<float> buffer (2, maxBlockSize);

    const auto applySettings = [&] (int start)
    {
        if (start % segmentLength != 0)
            return;

        const auto& s = scenario.segments[(size_t) (start / segmentLength)];
        chords.enabled = s.enabled;
        chords.bendEnabled = s.bendEnabled;
        chords.chordType = s.chordType;
        chords.inversion = s.inversion;
        chords.velocityOffset = s.velocityOffset;
        chords.strumOffset = s.strumOffset;
        chords.strumOffsetMode = s.strumOffsetMode;
        chords.bendAmount = s.bendAmount;
    };

    const auto timeline = playInBlocks (scenario.keys, length, blockSize, [&] (juce::MidiBuffer& in, juce::MidiBuffer& out, int n)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        view.clear();
        layer.processBlock (view, in, out);
    }, applySettings);

    processor->releaseResources();
    return timeline;
}

/** Every note-on is matched by one note-off on its channel, no channel plays two notes at once,
    no note starts on a channel left bent by an earlier one, and at the end nothing sounds and
    no channel stays bent. */
void expectEveryNoteEndsCleanly (const Timeline& timeline)
{
    std::map<int, int> soundingOnChannel;        // channel -> note
    std::map<int, std::pair<int, int>> lastBend; // channel -> time, value

    for (const auto& m : timeline)
    {
        const auto& message = m.message;
        const auto channel = message.getChannel();

        if (message.isPitchWheel())
        {
            lastBend[channel] = { m.time, message.getPitchWheelValue() };
        }
        else if (message.isNoteOn())
        {
            EXPECT_EQ (soundingOnChannel.count (channel), 0u) << describe (m) << ": its channel already sounds";
            soundingOnChannel[channel] = message.getNoteNumber();

            const auto bend = lastBend.find (channel);
            EXPECT_TRUE (bend == lastBend.end() || bend->second.second == 8192 || bend->second.first == m.time)
                << describe (m) << ": starts on a channel still bent at " << bend->second.second;
        }
        else if (message.isNoteOff())
        {
            const auto sounding = soundingOnChannel.find (channel);
            ASSERT_TRUE (sounding != soundingOnChannel.end() && sounding->second == message.getNoteNumber())
                << describe (m) << ": no such note sounds";
            soundingOnChannel.erase (sounding);
        }
    }

    EXPECT_TRUE (soundingOnChannel.empty()) << soundingOnChannel.size() << " notes stuck";

    for (const auto& [channel, bend] : lastBend)
        EXPECT_EQ (bend.second, 8192) << "channel " << channel << " left bent";
}

/** Reports the first message where two timelines part, not the whole of both. */
void expectSameTimeline (const Timeline& actual, const Timeline& expected)
{
    const auto a = describe (actual), e = describe (expected);
    const auto parted = std::mismatch (a.begin(), a.end(), e.begin(), e.end());

    if (parted.first != a.end() || parted.second != e.end())
        ADD_FAILURE() << "timelines part at message " << (parted.first - a.begin()) << ": "
                      << (parted.first != a.end() ? *parted.first : "(end)") << " instead of "
                      << (parted.second != e.end() ? *parted.second : "(end)");
}

TEST (QBChordEngineRandomTest, EveryBlockSizePlaysTheSameTimelineAndEveryNoteEnds)
{
    for (const juce::int64 seed : { 11, 42, 2024 })
    {
        SCOPED_TRACE (testing::Message() << "seed " << seed);
        const auto scenario = makeScenario (seed);
        const auto reference = playScenario (scenario, 512, seed);

        ASSERT_FALSE (only (reference, [] (auto& m) { return m.isNoteOn(); }).empty());
        expectEveryNoteEndsCleanly (reference);

        for (const auto blockSize : { 1, 17, 64 })
        {
            SCOPED_TRACE (testing::Message() << "block " << blockSize);
            expectSameTimeline (playScenario (scenario, blockSize, seed), reference);
        }
    }
}

} // namespace
