/*
 * Drives the reverb effect through slot elements and blocks of audio, checking both the parameters
 * its engine holds and the sound that comes out. Of the five engine parameters, number 0 is the
 * wet amount from DRY_WET, and 1 to 4 are written together by PRESET_SELECTED. Preparing creates
 * the engine, so the tests prepare first, then update, then process. An update sent earlier is
 * lost, and preparing again discards the values set before.
 */
#include "engine/effects/QBReverb.h"

#include "EffectSignals.h"
#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using namespace effectsignals;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

using Parameters = QBReverb::Parameters;

void expectParameters (const QBReverb& reverb, const Parameters& expected)
{
    const auto actual = reverb.getEngineParameters();

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ (actual[i], expected[i]) << "parameter " << i;
}

TEST (QBReverbTest, PresetsWriteTheirFourValuesAndOtherValuesChangeNothing)
{
    QBReverb reverb;
    prepare (reverb, sampleRate, blockSize);

    struct Case { const char* preset; Parameters expected; };

    // The order matters, as one reverb goes through all the cases. Preset 2 comes first because
    // preparing already leaves preset 0 in place, and 7 and -1 must then still show the values of
    // preset 2. The first value stays at 0.1 since no element here has a DRY_WET.
    const Case cases[] {
        { "2", { 0.1f, 0.798f, 0.3636f, 0.8889f, 0.8081f } },
        { "7", { 0.1f, 0.798f, 0.3636f, 0.8889f, 0.8081f } },    // unchanged
        { "-1", { 0.1f, 0.798f, 0.3636f, 0.8889f, 0.8081f } },
        { "1", { 0.1f, 0.697f, 0.5051f, 0.3636f, 0.02022f } },
        { "3", { 0.1f, 1.0f, 0.4444f, 0.3838f, 1.0f } },
        { "0", { 0.1f, 0.303f, 0.2929f, 1.0f, 0.1313f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("PRESET_SELECTED ") + c.preset);
        reverb.updateParameters (makeSlot (effectReverb, { { "PRESET_SELECTED", c.preset } }));
        expectParameters (reverb, c.expected);
    }
}

TEST (QBReverbTest, DryWetIsPassedOnAsStoredOrATenthWhenMissing)
{
    QBReverb reverb;
    prepare (reverb, sampleRate, blockSize);

    // A null pointer stands for an element without the attribute. It comes after 0.4, so the
    // expected 0.1 shows that a missing value goes back to the default instead of keeping the last
    // one. 1.5 arrives unclamped, so the effect leaves limiting to the engine.
    for (const auto& [stored, expected] : { std::pair<const char*, float> { "1.5", 1.5f }, { "0.4", 0.4f }, { nullptr, 0.1f } })
    {
        reverb.updateParameters (stored != nullptr ? makeSlot (effectReverb, { { "DRY_WET", stored } }) : makeSlot (effectReverb));
        EXPECT_FLOAT_EQ (reverb.getEngineParameters()[0], expected) << (stored != nullptr ? stored : "missing");
    }
}

TEST (QBReverbTest, BeforeTheFirstPreparationThereIsNoEngineAndNothingApplies)
{
    QBReverb reverb;
    // Both calls must do no harm without an engine, whose parameters then read as five zeros.
    reverb.reset();
    reverb.updateParameters (makeSlot (effectReverb, { { "PRESET_SELECTED", "3" }, { "DRY_WET", "1" } }));
    EXPECT_FALSE (reverb.hasEngine());
    expectParameters (reverb, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f });

    auto signal = makeSine (300.0, sampleRate, blockSize, 0.5f, 2);
    const auto input = signal;
    juce::MidiBuffer midi;
    reverb.processBlock (signal, midi);
    EXPECT_EQ (signal.getSample (1, 100), input.getSample (1, 100)) << "unprepared, it passes the audio";

    // Each preparation makes a new engine on preset "A" with a tenth of wet.
    prepare (reverb, sampleRate, blockSize);
    EXPECT_TRUE (reverb.hasEngine());
    expectParameters (reverb, { 0.1f, 0.303f, 0.2929f, 1.0f, 0.1313f });

    // Every value is moved away from the starting ones first, so that the second preparation is
    // seen to drop them. Whoever prepares again has to apply the slot element again.
    reverb.updateParameters (makeSlot (effectReverb, { { "PRESET_SELECTED", "3" }, { "DRY_WET", "1" } }));
    prepare (reverb, 44100.0, blockSize);
    expectParameters (reverb, { 0.1f, 0.303f, 0.2929f, 1.0f, 0.1313f });
}

TEST (QBReverbTest, NoWetGivesBackTheInputOnStereoAndMonoChains)
{
    for (const auto channels : { 2, 1 })
    {
        SCOPED_TRACE (std::to_string (channels) + " channels");
        QBReverb reverb;
        prepare (reverb, sampleRate, blockSize, channels);
        reverb.updateParameters (makeSlot (effectReverb, { { "PRESET_SELECTED", "3" }, { "DRY_WET", "0" } }));

        // Past the glide from the preparation's tenth of wet; the tail it left dies with it.
        const auto input = makeSine (300.0, sampleRate, blockSize * 100, 0.5f, channels);
        const auto output = processed (reverb, input, blockSize);

        // Only the last of the 100 blocks is compared, from sample 25344 on, about half a second
        // in at 48 kHz. By then the output must equal the input exactly, not just closely.
        for (int c = 0; c < channels; ++c)
            for (int i = output.getNumSamples() - blockSize; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (c, i), input.getSample (c, i)) << "sample " << i;
    }
}

TEST (QBReverbTest, AMonoChainHearsBothSidesOfTheReverberation)
{
    QBReverb mono, stereo;
    prepare (mono, sampleRate, blockSize, 1);
    prepare (stereo, sampleRate, blockSize, 2);

    for (auto* reverb : { &mono, &stereo })
        reverb->updateParameters (makeSlot (effectReverb, { { "PRESET_SELECTED", "1" }, { "DRY_WET", "1" } }));

    // Both reverbs get the same impulse, the stereo one on both sides. 40 blocks are 10240
    // samples, about 213 ms, which leaves time for reflections to arrive.
    const auto monoOut = processed (mono, makeImpulse (1, blockSize * 40), blockSize);
    const auto stereoOut = processed (stereo, makeImpulse (2, blockSize * 40), blockSize);

    // The mono output is the mean of the two stereo sides: sides of 0.2 and 0.4 would give 0.3.
    // Taking the left side alone would fail wherever the sides differ.
    for (int i = 0; i < monoOut.getNumSamples(); ++i)
        ASSERT_NEAR (monoOut.getSample (0, i), 0.5f * (stereoOut.getSample (0, i) + stereoOut.getSample (1, i)), 1.0e-6f) << i;

    // Two silent outputs would also pass the comparison above, so this asks for sound.
    EXPECT_GT (monoOut.getRMSLevel (0, 0, monoOut.getNumSamples()), 0.001f);
}

TEST (QBReverbTest, ResetForgetsTheTail)
{
    QBReverb reverb;
    prepare (reverb, sampleRate, blockSize);
    reverb.updateParameters (makeSlot (effectReverb, { { "PRESET_SELECTED", "3" }, { "DRY_WET", "1" } }));
    processed (reverb, makeImpulse (2, blockSize * 4), blockSize);

    reverb.reset();
    juce::AudioBuffer<float> silence (2, blockSize);
    // A new buffer's contents are undefined until cleared.
    silence.clear();
    const auto after = processed (reverb, silence, blockSize);
    EXPECT_EQ (after.getMagnitude (0, 0, blockSize), 0.0f);
    EXPECT_EQ (after.getMagnitude (1, 0, blockSize), 0.0f);
}

} // namespace
