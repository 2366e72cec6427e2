#include "engine/effects/QB3BandEQ.h"
#include "engine/effects/QBDistortion.h"
#include "engine/effects/QBFilter.h"
#include "engine/effects/QBLoFi.h"

#include "EffectSignals.h"
#include "RaceOverlap.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>

namespace
{

using namespace effectsignals;

/** A slot element of `type` with every value the effect reads drawn at random, a little beyond
    each range as damaged state may hold. */
juce::XmlElement randomSlot (int type, juce::Random& random)
{
    const auto number = [&random] (double low, double high) { return juce::String (low + random.nextDouble() * (high - low)); };

    return makeSlot (type, {
        { "FREQUENCY", number (20.0, 16000.0) }, { "RESONANCE", number (0.5, 16.0) }, { "TYPE", juce::String (random.nextInt (4)) },
        { "HIGH_GAIN", number (0.0, 3.0) },      { "FREQUENCY_1", number (5000.0, 21000.0) },
        { "MID_GAIN", number (0.0, 3.0) },       { "FREQUENCY_2", number (500.0, 7000.0) },
        { "LOW_GAIN", number (0.0, 3.0) },       { "FREQUENCY_3", number (10.0, 700.0) },
        { "DRIVE", number (-0.1, 1.1) },         { "NOISE", number (0.0, 1.0) },
        { "BIT", juce::String (random.nextInt (35)) }, { "RATE", juce::String (random.nextInt (6)) },
        { "DRY_WET", number (-0.1, 1.1) },
    });
}

/**
    The editor, the host and the modulation write the four effects' parameters on the message
    thread while the audio thread runs them in series: every block comes out finite. Run under
    ThreadSanitizer to check that a parameter update shares nothing unguarded with a block.
*/
TEST (SlotEffectsRaceTest, ParameterUpdatesWhileBlocksRunKeepTheSoundFinite)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 128;

    const std::array<int, 4> types { effectFilter, effectEQ, effectDistortion, effectLoFi };
    std::array<std::unique_ptr<QBProcessorBase>, 4> effects {
        std::make_unique<QBFilter>(), std::make_unique<QB3BandEQ>(), std::make_unique<QBDistortion>(), std::make_unique<QBLoFi>()
    };

    for (auto& effect : effects)
        prepare (*effect, rate, blockSize);

    const auto signal = makeSine (220.0, rate, blockSize, 0.5f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::atomic<int> unfitBlocks { 0 };

    const auto render = [&]
    {
        buffer.makeCopyOf (signal, true);

        for (auto& effect : effects)
            effect->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                {
                    ++unfitBlocks;
                    return;
                }
    };

    const auto change = [&] (juce::Random& random)
    {
        const auto which = (size_t) random.nextInt ((int) effects.size());
        effects[which]->updateParameters (randomSlot (types[which], random));

        // Now and then as a load does: the next block stands at the values at once.
        if (random.nextInt (3) == 0)
            effects[which]->jumpToNewValues();
    };

    overlap (change, render);
    EXPECT_EQ (unfitBlocks.load(), 0);
}

} // namespace
