#include "engine/effects/QBReverbEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{

constexpr float sampleRate = 48000.0f;
constexpr int windowSamples = 4800;   // 100 ms

using Parameters = std::array<float, QBReverbEngine::numParameters>;

/** `seconds` of the engine's answer to an impulse on the left (and, when asked, the right). */
std::array<std::vector<float>, 2> impulseResponse (const Parameters& parameters, float seconds, bool bothSides = true)
{
    QBReverbEngine engine (sampleRate);
    engine.setParameters (parameters.data());

    const auto length = (int) (seconds * sampleRate);
    std::array<std::vector<float>, 2> channels { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    channels[0][0] = 1.0f;
    channels[1][0] = bothSides ? 1.0f : 0.0f;

    std::array<float*, 2> pointers { channels[0].data(), channels[1].data() };

    for (int start = 0; start < length; start += 512)
    {
        std::array<float*, 2> block { pointers[0] + start, pointers[1] + start };
        engine.process (block.data(), block.data(), juce::jmin (512, length - start));
    }

    return channels;
}

/** Energy of every 100 ms window, in dB. */
std::vector<double> windowLevels (const std::vector<float>& x)
{
    std::vector<double> levels;

    for (size_t start = 0; start + windowSamples <= x.size(); start += windowSamples)
    {
        double sum = 1.0e-30;

        for (size_t i = start; i < start + windowSamples; ++i)
            sum += (double) x[i] * x[i];

        levels.push_back (10.0 * std::log10 (sum));
    }

    return levels;
}

TEST (QBReverbEngineTest, AnImpulseDiesAwayAtEveryPresetWithoutGrowingOrDenormals)
{
    const Parameters presets[] {
        { 1.0f, 0.303f, 0.2929f, 1.0f, 0.1313f },
        { 1.0f, 0.697f, 0.5051f, 0.3636f, 0.02022f },
        { 1.0f, 0.798f, 0.3636f, 0.8889f, 0.8081f },
        { 1.0f, 1.0f, 0.4444f, 0.3838f, 1.0f },
    };

    for (const auto& preset : presets)
    {
        SCOPED_TRACE ("preset with decay " + std::to_string (preset[1]));
        const auto response = impulseResponse (preset, 3.0f);

        for (const auto& channel : response)
        {
            for (auto x : channel)
                ASSERT_TRUE (std::isfinite (x) && std::fpclassify (x) != FP_SUBNORMAL);

            // From the window after the pre-delay and the first echoes on, every window is
            // quieter than the one before, within the wobble of the modulated lines.
            const auto levels = windowLevels (channel);

            for (size_t w = 3; w < levels.size(); ++w)
                EXPECT_LT (levels[w], levels[w - 1] + 0.5) << "window " << w;

            EXPECT_LT (levels.back(), levels[2] - 3.0);
        }
    }
}

TEST (QBReverbEngineTest, TheDecayTakesTheTimeParameterOneAsks)
{
    // Parameter 1 sets the time to fall by 60 dB: 0.3 s x 30 ^ parameter.
    for (const auto decay : { 0.0f, 0.5f })
    {
        const auto expectedSeconds = 0.3 * std::pow (30.0, (double) decay);
        const auto response = impulseResponse ({ 1.0f, decay, 0.0f, 1.0f, 0.0f }, (float) expectedSeconds * 1.2f);
        const auto levels = windowLevels (response[0]);

        // The slope between the second window and the last one, over their distance.
        const auto last = levels.size() - 1;
        const auto dbPerSecond = (levels[1] - levels[last]) / ((double) (last - 1) * windowSamples / sampleRate);
        EXPECT_NEAR (60.0 / dbPerSecond, expectedSeconds, expectedSeconds * 0.3) << "decay " << decay;
    }
}

TEST (QBReverbEngineTest, PreDelayHoldsBackTheFirstReflection)
{
    // Parameter 4 is 0 to 100 ms before the network, whose shortest line is 29.3 ms.
    for (const auto [preDelay, expectedMs] : { std::pair { 0.0f, 29.3 }, { 0.5f, 79.3 }, { 1.0f, 129.3 } })
    {
        const auto response = impulseResponse ({ 1.0f, 0.5f, 0.0f, 1.0f, preDelay }, 0.2f);
        size_t first = 1;

        while (first < response[0].size() && std::abs (response[0][first]) < 1.0e-3f)
            ++first;

        EXPECT_NEAR ((double) first / sampleRate * 1000.0, expectedMs, 1.5) << "pre-delay " << preDelay;
    }
}

TEST (QBReverbEngineTest, WidthSpreadsTheReverberationBetweenTheSides)
{
    // An impulse on the left only: width 0 gives both sides the same reverberation.
    const auto narrow = impulseResponse ({ 1.0f, 0.5f, 0.3f, 0.0f, 0.0f }, 0.5f, false);
    const auto wide = impulseResponse ({ 1.0f, 0.5f, 0.3f, 1.0f, 0.0f }, 0.5f, false);

    double narrowDifference = 0.0, wideDifference = 0.0, wideLevel = 0.0;

    for (size_t i = 1; i < narrow[0].size(); ++i)
    {
        narrowDifference += std::abs (narrow[0][i] - narrow[1][i]);
        wideDifference += std::abs (wide[0][i] - wide[1][i]);
        wideLevel += std::abs (wide[0][i]);
    }

    EXPECT_LT (narrowDifference, 1.0e-3);
    EXPECT_GT (wideDifference, 0.5 * wideLevel);
}

TEST (QBReverbEngineTest, NoWetGivesBackTheInputAndOddValuesAreHeldInRange)
{
    QBReverbEngine engine (sampleRate);
    const Parameters dry { 0.0f, 1.0f, 0.5f, 1.0f, 1.0f };
    engine.setParameters (dry.data());

    std::vector<float> left (4096), right (4096);

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = std::sin (0.01f * (float) i);
        right[i] = std::cos (0.02f * (float) i);
    }

    const auto leftIn = left, rightIn = right;
    std::array<float*, 2> channels { left.data(), right.data() };
    engine.process (channels.data(), channels.data(), (int) left.size());
    EXPECT_EQ (left, leftIn);
    EXPECT_EQ (right, rightIn);

    // Parameters outside 0 to 1, or not numbers, are held in range: the sound stays finite.
    const Parameters odd { 1.5f, std::nanf (""), 40.0f, -3.0f, INFINITY };
    engine.setParameters (odd.data());

    for (int block = 0; block < 100; ++block)
    {
        engine.process (channels.data(), channels.data(), (int) left.size());

        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i]));
    }
}

} // namespace
