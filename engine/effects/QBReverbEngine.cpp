#include "engine/effects/QBReverbEngine.h"

#include <cmath>

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    // Line lengths of unrelated sizes (ms): no two share a common period, so the echoes of the
    // lines never line up into a flutter. Their mean sets the density of a medium-sized room.
    constexpr std::array<float, QBReverbEngine::numLines> lineLengthsMs { 29.3f, 34.1f, 39.7f, 44.9f, 51.1f, 57.7f, 64.3f, 71.9f };

    // The slow wobble of each line's length (Hz), and its depth (ms).
    constexpr std::array<float, QBReverbEngine::numLines> wobbleRatesHz { 0.31f, 0.43f, 0.57f, 0.37f, 0.71f, 0.53f, 0.89f, 0.47f };
    constexpr float wobbleDepthMs = 0.25f;

    // The input diffusers (ms) of the left and right channel.
    constexpr std::array<std::array<float, 3>, 2> diffuserLengthsMs { { { 4.771f, 3.595f, 1.273f }, { 4.329f, 3.821f, 1.451f } } };

    constexpr float maximumPreDelayMs = 100.0f;
    constexpr float shortestDecaySeconds = 0.3f;
    constexpr float decayRange = 30.0f;           // decay parameter 1 gives 30 x the shortest, 9 s
    constexpr float undampedHz = 20000.0f;
    constexpr float dampingRange = 0.05f;         // damping parameter 1 rolls off from 1 kHz
    constexpr float glideSeconds = 0.01f;

    // Two orthogonal rows of the 8 x 8 Hadamard matrix: the left and right output taps.
    constexpr std::array<float, QBReverbEngine::numLines> leftTaps  { 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f };
    constexpr std::array<float, QBReverbEngine::numLines> rightTaps { 1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f };

    // Each channel feeds four lines, each with the power of a quarter.
    constexpr float inputGain = 0.5f;
    constexpr float outputGain = 0.7f;   // steady noise comes back 6 dB (short decay) to 1 dB (long) below its level

    float unitParameter (float value)
    {
        return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
    }

    /** The orthogonal mixing: a fast Walsh-Hadamard transform scaled to keep the energy. */
    void hadamardMix (std::array<float, QBReverbEngine::numLines>& x) noexcept
    {
        for (int span = 1; span < QBReverbEngine::numLines; span *= 2)
            for (int start = 0; start < QBReverbEngine::numLines; start += 2 * span)
                for (int i = start; i < start + span; ++i)
                {
                    const auto a = x[(size_t) i], b = x[(size_t) (i + span)];
                    x[(size_t) i] = a + b;
                    x[(size_t) (i + span)] = a - b;
                }

        const auto scale = 1.0f / std::sqrt ((float) QBReverbEngine::numLines);

        for (auto& v : x)
            v *= scale;
    }
}

//==============================================================================
void QBReverbEngine::DelayBuffer::allocate (int maximumDelay)
{
    const auto size = (int) juce::nextPowerOfTwo (maximumDelay + 4);
    data.assign ((size_t) size, 0.0f);
    mask = size - 1;
    writeIndex = 0;
}

void QBReverbEngine::DelayBuffer::clear()
{
    std::fill (data.begin(), data.end(), 0.0f);
}

//==============================================================================
QBReverbEngine::QBReverbEngine (float rate)
    : sampleRate (rate > 0.0f ? rate : 44100.0f),
      glideCoefficient (1.0f - std::exp (-1.0f / (glideSeconds * sampleRate)))
{
    const auto samplesPerMs = sampleRate * 0.001f;
    wobbleDepth = wobbleDepthMs * samplesPerMs;

    for (auto& line : preDelayLines)
        line.allocate ((int) std::ceil (maximumPreDelayMs * samplesPerMs) + 1);

    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < diffusers[channel].size(); ++i)
        {
            auto& diffuser = diffusers[channel][i];
            diffuser.length = juce::jmax (1, (int) std::round (diffuserLengthsMs[channel][i] * samplesPerMs));
            diffuser.buffer.allocate (diffuser.length);
        }

    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        lineLengths[i] = std::round (lineLengthsMs[i] * samplesPerMs);
        lines[i].allocate ((int) std::ceil (lineLengths[i] + wobbleDepth) + 2);
        wobbles[i].step = twoPi * wobbleRatesHz[i] / sampleRate;
    }

    clear();
}

QBReverbEngine::Targets QBReverbEngine::targetsFor (const float* parameters) const
{
    Targets t;
    t.wet = unitParameter (parameters[0]);

    const auto decaySeconds = shortestDecaySeconds * std::pow (decayRange, unitParameter (parameters[1]));

    // Each line loses 60 dB over the decay time, in proportion to its length.
    for (size_t i = 0; i < (size_t) numLines; ++i)
        t.gains[i] = std::pow (10.0f, -3.0f * lineLengths[i] / (decaySeconds * sampleRate));

    const auto cutoff = juce::jmin (undampedHz * std::pow (dampingRange, unitParameter (parameters[2])), 0.45f * sampleRate);
    t.damping = 1.0f - std::exp (-twoPi * cutoff / sampleRate);
    t.width = unitParameter (parameters[3]);
    t.preDelay = unitParameter (parameters[4]) * maximumPreDelayMs * 0.001f * sampleRate;
    return t;
}

void QBReverbEngine::setParameters (const float* parameters)
{
    target = targetsFor (parameters);

    // The first values apply at once; later ones glide.
    if (! hasParameters)
        current = target;

    hasParameters = true;
    gliding = true;
}

void QBReverbEngine::jumpToTargets() noexcept
{
    current = target;
    gliding = false;
}

void QBReverbEngine::clear()
{
    for (auto& line : preDelayLines)
        line.clear();

    for (auto& channel : diffusers)
        for (auto& diffuser : channel)
            diffuser.buffer.clear();

    for (auto& line : lines)
        line.clear();

    dampingStates.fill (0.0f);

    for (auto& wobble : wobbles)
    {
        wobble.sine = 0.0f;
        wobble.cosine = 1.0f;
    }
}

void QBReverbEngine::glideTowardsTargets() noexcept
{
    if (! gliding)
        return;

    // A value that comes within a millionth of its goal lands on it, so that a wet proportion
    // moved to 0 gives back the input exactly.
    auto arrived = true;
    const auto glide = [this, &arrived] (float& value, float goal)
    {
        value += glideCoefficient * (goal - value);

        if (std::abs (goal - value) < 1.0e-6f)
            value = goal;
        else
            arrived = false;
    };

    glide (current.wet, target.wet);
    glide (current.width, target.width);
    glide (current.damping, target.damping);
    glide (current.preDelay, target.preDelay);

    for (size_t i = 0; i < (size_t) numLines; ++i)
        glide (current.gains[i], target.gains[i]);

    gliding = ! arrived;
}

void QBReverbEngine::processSample (float& left, float& right) noexcept
{
    glideTowardsTargets();

    // Pre-delay and diffusion of each channel.
    std::array<float, 2> input { left, right };

    for (size_t channel = 0; channel < 2; ++channel)
    {
        preDelayLines[channel].push (input[channel]);
        auto x = preDelayLines[channel].read (current.preDelay);

        for (auto& diffuser : diffusers[channel])
            x = diffuser.process (x);

        input[channel] = x * inputGain;
    }

    // The network: read, damp and scale every line, tap the outputs, mix and feed back.
    std::array<float, numLines> outputs;
    float wetLeft = 0.0f, wetRight = 0.0f;

    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        const auto delay = lineLengths[i] - 1.0f + wobbleDepth * wobbles[i].next();
        auto& state = dampingStates[i];
        state += current.damping * (lines[i].read (delay) - state);
        outputs[i] = state * current.gains[i];
        wetLeft += leftTaps[i] * outputs[i];
        wetRight += rightTaps[i] * outputs[i];
    }

    hadamardMix (outputs);

    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        // Left feeds the even lines and right the odd ones, alternating in sign.
        const auto feed = input[i % 2] * ((i / 2) % 2 == 0 ? 1.0f : -1.0f);
        lines[i].push (outputs[i] + feed);
    }

    // Width, then the blend with the dry signal.
    const auto mid = 0.5f * (wetLeft + wetRight) * outputGain;
    const auto side = 0.5f * (wetLeft - wetRight) * outputGain * current.width;
    const auto dry = 1.0f - current.wet;
    left = left * dry + (mid + side) * current.wet;
    right = right * dry + (mid - side) * current.wet;
}

void QBReverbEngine::process (const float* const* inputs, float* const* outputs, int numSamples)
{
    const juce::ScopedNoDenormals noDenormals;

    for (int i = 0; i < numSamples; ++i)
    {
        auto left = inputs[0][i], right = inputs[1][i];
        processSample (left, right);
        outputs[0][i] = left;
        outputs[1][i] = right;
    }
}
