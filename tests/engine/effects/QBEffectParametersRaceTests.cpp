#include "engine/effects/QBCompressor.h"
#include "engine/effects/QBDelay.h"
#include "engine/effects/QBLimiter.h"
#include "engine/effects/QBNoiseSampler.h"
#include "engine/effects/QBReverb.h"

#include "EffectSignals.h"
#include "EffectTestSupport.h"
#include "RaceOverlap.h"

#include "core/QBManager.h"
#include "core/QBPlayhead.h"
#include "core/QBProcessor.h"
#include "core/QBProgramKind.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

using namespace effectsignals;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/** A slot element of `type` with random values for the given attributes (each within the
    range given), as the editor, the host or a mapping would write them. */
juce::XmlElement randomSlot (int type, juce::Random& random, std::initializer_list<std::tuple<const char*, double, double>> ranges)
{
    auto slot = makeSlot (type);

    for (const auto& [name, low, high] : ranges)
        slot.setAttribute (name, low + (high - low) * random.nextDouble());

    return slot;
}

/**
    Plays `effect` on an audio thread of its own, a note now and then in the block's MIDI,
    while the message thread applies random slot values, sometimes asking for them at once (and
    does whatever `alsoChange` does). Every block must stay finite. Run under ThreadSanitizer:
    the updaters, the jumps, the tempo changes and the recordings swapped in from the pool share
    nothing unguarded with the audio thread. With `callbackLock`, each block holds it, as a
    host's wrapper holds the processor's around its blocks (the playhead's setters take it, and
    an effect reads the playhead inside the block).
*/
void playWhileChanging (QBProcessorBase& effect, std::function<juce::XmlElement (juce::Random&)> makeSlot,
                        std::function<void (juce::Random&)> alsoChange = {},
                        const juce::CriticalSection* callbackLock = nullptr)
{
    const juce::CriticalSection noLock;
    prepare (effect, sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    juce::Random signal (3);
    std::atomic<int> brokenBlocks { 0 };
    int blockIndex = 0;

    const auto render = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, signal.nextFloat() - 0.5f);

        midi.clear();

        if (++blockIndex % 8 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + blockIndex % 24, (juce::uint8) 100), 3);

        if (blockIndex % 8 == 4)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

        {
            const juce::ScopedLock sl (callbackLock != nullptr ? *callbackLock : noLock);
            effect.processBlock (buffer, midi);
        }

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                {
                    ++brokenBlocks;
                    return;
                }
    };

    const auto change = [&] (juce::Random& random)
    {
        effect.updateParameters (makeSlot (random));

        // Now and then as a load does: the next block stands at the values at once.
        if (random.nextInt (3) == 0)
            effect.jumpToNewValues();

        if (alsoChange)
            alsoChange (random);

        if (random.nextInt (20) == 0)
            effect.reset();
    };

    overlap (change, render);
    EXPECT_EQ (brokenBlocks.load(), 0);
}

TEST (EffectParametersRaceTest, CompressorAndLimiterTakeNewValuesBetweenBlocks)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    QBCompressor compressor;
    playWhileChanging (compressor, [] (juce::Random& random)
    {
        return randomSlot (effectCompressor, random, { { "THRESHOLD", 0.0, 1.0 }, { "RATIO", 1.0, 20.0 }, { "ATTACK", 0.1, 1000.0 },
                                                       { "RELEASE", 0.1, 1000.0 }, { "DRY_WET", 0.0, 1.0 } });
    });

    QBLimiter limiter;
    playWhileChanging (limiter, [] (juce::Random& random)
    {
        auto slot = randomSlot (effectLimiter, random, { { "THRESHOLD", 0.0, 1.0 }, { "RELEASE", 0.1, 1000.0 } });
        slot.setAttribute ("COMPENSATE_GAIN", random.nextBool() ? "1" : "0");
        return slot;
    });
}

TEST (EffectParametersRaceTest, DelayTimesFollowTheTempoWhileBlocksRun)
{
    const QBProgramKind::ScopedOverride plugIn { false };
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    auto processor = createProcessor();
    auto& playhead = processor->getPlayhead();
    playhead.sampleRate = sampleRate;

    QBDelay delay (&processor->getManager());
    playWhileChanging (delay, [] (juce::Random& random)
    {
        auto slot = randomSlot (effectDelay, random, { { "TIME_LEFT", 0.1, 1000.0 }, { "RATE_LEFT", 0.0, 21.0 }, { "TIME_RIGHT", 0.1, 1000.0 },
                                                       { "RATE_RIGHT", 0.0, 21.0 }, { "FEEDBACK", 0.0, 0.9 }, { "SPREAD", 0.0, 1.0 },
                                                       { "DRY_WET", 0.0, 1.0 } });
        slot.setAttribute ("SYNC", random.nextBool() ? "1" : "0");
        return slot;
    },
    [&playhead] (juce::Random& random)
    {
        if (random.nextInt (4) == 0)
            playhead.setTempo (40.0 + random.nextInt (200), true);
    },
    &processor->getCallbackLock());
}

TEST (EffectParametersRaceTest, ReverbTakesPresetsAndMixBetweenBlocks)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    QBReverb reverb;
    playWhileChanging (reverb, [] (juce::Random& random)
    {
        auto slot = randomSlot (effectReverb, random, { { "DRY_WET", 0.0, 1.0 } });
        slot.setAttribute ("PRESET_SELECTED", random.nextInt (5));
        return slot;
    });
}

TEST (EffectParametersRaceTest, NoiseRecordingsSwapInWhileNotesPlay)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    QBNoiseSampler noise (nullptr, 0);
    playWhileChanging (noise, [] (juce::Random& random)
    {
        auto slot = randomSlot (effectNoise, random, { { "VOLUME", 0.0, 1.0 }, { "ATTACK", 0.0, 0.01 }, { "DECAY", 0.0, 1.0 },
                                                       { "SUSTAIN", 0.0, 1.0 }, { "RELEASE", 0.0, 0.1 } });
        slot.setAttribute ("TUNE", random.nextInt ({ -24, 25 }));
        slot.setAttribute ("NOISE", random.nextInt (QBNoiseSampler::numRecordings + 1));
        return slot;
    });
}

} // namespace
