#include "engine/sampler/QBResampler.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** The interpolation weight of a 64-bit phase: its top 24 bits, all that a float holds
        of a value below 1 (the framework rounds where this truncates, a difference of at most
        2^-24 in the weight). */
    inline float phaseToAlpha (juce::uint64 phase) noexcept
    {
        return (float) (juce::int32) (phase >> 40) * 0x1.0p-24f;
    }

    // Within this distance of 1 the ratio is treated as unity and the low-pass rests.
    constexpr double unityTolerance = 0.0001;

    // Input frames read beyond what the interpolation consumes, so that the frame after the
    // last one used is always there.
    constexpr int lookAheadFrames = 3;

    // Room beyond one call's worth, so that moving the few unread frames to the front of the
    // buffer happens only every few calls.
    constexpr int spareFrames = 256;
    constexpr int compactionFrames = 256;

    // A filter memory this close to zero is cleared, so that its tail never decays into
    // denormals.
    constexpr double flushLevel = 1.0e-8;
}

QBResampler::QBResampler (juce::AudioSource& inputToUse)
    : input (inputToUse)
{
}

void QBResampler::prepare (int maxFramesPerCall, double maxRatioToUse, int minInputFrames)
{
    maxPieceFrames = juce::jmax (1, maxFramesPerCall);
    maxRatio = juce::jmax (1.0, maxRatioToUse);
    minReadFrames = juce::jmax (1, minInputFrames);
    capacity = juce::roundToInt (maxPieceFrames * maxRatio) + lookAheadFrames + minReadFrames + spareFrames;

    // One more frame than used: the interpolation never reads past the filled frames, and the
    // extra one makes that certain.
    buffer.setSize (numChannels, capacity + 1, false, true, true);
    setResamplingRatio (ratio);
    reset();
}

void QBResampler::setResamplingRatio (double samplesInPerOutputSample) noexcept
{
    ratio = juce::jlimit (0.0, maxRatio, samplesInPerOutputSample);

    // The ratio's fraction has at most 52 bits, so 64 bits of phase hold it exactly.
    const auto whole = std::floor (ratio);
    wholeStep = (int) whole;
    phaseStep = (juce::uint64) ((ratio - whole) * 0x1.0p64);
}

void QBResampler::reset() noexcept
{
    buffer.clear();
    bufferPos = 0;
    available = 0;
    numPrepared = 0;
    inputPosition = 0;
    framesPulled = 0;
    subSamplePhase = 0;

    filterState = {};
}

//==============================================================================
void QBResampler::process (const juce::AudioSourceChannelInfo& info)
{
    if (capacity == 0)
    {
        info.clearActiveBufferRegion();
        return;
    }

    for (int done = 0; done < info.numSamples;)
    {
        const auto n = juce::jmin (maxPieceFrames, info.numSamples - done);
        processPiece (*info.buffer, info.startSample + done, n);
        done += n;
    }
}

void QBResampler::processPiece (juce::AudioBuffer<float>& output, int start, int numFrames)
{
    updateFilter();

    const auto channelsOut = juce::jmin (numChannels, output.getNumChannels());
    const auto numNeeded = juce::roundToInt (numFrames * ratio) + lookAheadFrames;
    fillInput (numNeeded);
    prepareInput (numNeeded, channelsOut);

    float* outputs[numChannels] {};

    for (int c = 0; c < channelsOut; ++c)
        outputs[c] = output.getWritePointer (c, start);

    interpolate (outputs, channelsOut, numFrames);

    if (ratio < 1.0 - unityTolerance)
        applyFilter (outputs, channelsOut, numFrames);     // reading slower: filter the output
    else if (ratio <= 1.0 + unityTolerance && numFrames > 0)
        primeFilter (outputs, channelsOut, numFrames);
}

void QBResampler::fillInput (int numNeeded)
{
    if (numNeeded <= available)
        return;

    const auto numToRead = juce::jmax (numNeeded - available, minReadFrames);

    // The frames not yet consumed move to the front once the buffer is used up, or once the
    // read position has gone far enough that the front is what the cache holds: a window kept
    // near the front stays in the cache from one call to the next.
    if (bufferPos + available + numToRead > capacity || bufferPos >= compactionFrames)
    {
        for (int c = 0; c < numChannels; ++c)
            std::copy_n (buffer.getReadPointer (c, bufferPos), available, buffer.getWritePointer (c));

        bufferPos = 0;
    }

    input.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, bufferPos + available, numToRead));
    available += numToRead;
    framesPulled += numToRead;
}

void QBResampler::prepareInput (int numNeeded, int channelsToFilter)
{
    // The input is read ahead, but each frame is filtered (or not) at the ratio of the piece
    // that first needs it, as the framework reads each frame with the piece that needs it.
    if (numNeeded <= numPrepared)
        return;

    if (ratio > 1.0 + unityTolerance)
    {
        // Reading faster: filter the input before it is interpolated.
        float* samples[numChannels] {};

        for (int c = 0; c < channelsToFilter; ++c)
            samples[c] = buffer.getWritePointer (c, bufferPos + numPrepared);

        applyFilter (samples, channelsToFilter, numNeeded - numPrepared);
    }

    numPrepared = numNeeded;
}

void QBResampler::interpolate (float* const* outputs, int numChannelsOut, int numFrames)
{
    // The output never overlaps the input buffer, which the compiler is told so that it need
    // not read the input again after every store.
    const float* __restrict left = buffer.getReadPointer (0);
    const float* __restrict right = buffer.getReadPointer (1);
    float* __restrict outLeft = outputs[0];
    float* __restrict outRight = numChannelsOut > 1 ? outputs[1] : nullptr;
    auto pos = bufferPos;
    auto phase = subSamplePhase;

    for (int m = 0; m < numFrames; ++m)
    {
        const auto alpha = phaseToAlpha (phase);
        const auto l0 = left[pos], l1 = left[pos + 1];
        const auto r0 = right[pos], r1 = right[pos + 1];
        outLeft[m] = l0 + alpha * (l1 - l0);

        if (outRight != nullptr)
            outRight[m] = r0 + alpha * (r1 - r0);

        // The phase is a fixed-point fraction: the carry of each step moves to the next input
        // frame without a branch that the ratio's pattern would defeat.
        const auto previous = phase;
        phase += phaseStep;
        pos += wholeStep + (phase < previous ? 1 : 0);
    }

    const auto consumed = pos - bufferPos;
    available -= consumed;
    numPrepared -= consumed;
    inputPosition += consumed;
    bufferPos = pos;
    subSamplePhase = phase;
    jassert (numPrepared >= 0 && available >= numPrepared);
}

//==============================================================================
void QBResampler::updateFilter() noexcept
{
    if (ratio == filterRatio)
        return;

    filterRatio = ratio;

    // A second-order Butterworth low-pass at the lower of the two Nyquist frequencies.
    const auto proportionalRate = ratio > 1.0 ? 0.5 / ratio : 0.5 * ratio;
    const auto n = 1.0 / std::tan (juce::MathConstants<double>::pi * juce::jmax (0.001, proportionalRate));
    const auto nSquared = n * n;
    const auto c1 = 1.0 / (1.0 + juce::MathConstants<double>::sqrt2 * n + nSquared);

    coefficients[0] = c1;
    coefficients[1] = c1 * 2.0f;
    coefficients[2] = c1;
    coefficients[3] = c1 * 2.0 * (1.0 - nSquared);
    coefficients[4] = c1 * (1.0 - juce::MathConstants<double>::sqrt2 * n + nSquared);
}

void QBResampler::applyFilter (float* const* samples, int numChannelsToFilter, int numFrames) noexcept
{
    // y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2], in double precision as the
    // framework computes it, though not in its order: each output waits only on the outputs
    // before it, so their terms come last. The sums differ in their last bits, which the
    // single-precision output almost never keeps.
    if (numChannelsToFilter == numChannels)
    {
        // Both channels side by side in one register, two frames per step: the second output
        // of a step is written in terms of the two outputs before the step, so that a step
        // waits on one multiplication and one addition for both.
        const auto splat = [] (double value) { return Stereo { value, value }; };
        const auto b0 = splat (coefficients[0]), b1 = splat (coefficients[1]), b2 = splat (coefficients[2]);
        const auto a1 = splat (coefficients[3]), a2 = splat (coefficients[4]);
        const auto c1 = a1 * a1 - a2, c2 = a1 * a2;
        auto* left = samples[0];
        auto* right = samples[1];
        auto s = filterState;
        int i = 0;

        for (; i + 1 < numFrames; i += 2)
        {
            const Stereo in0 { left[i], right[i] };
            const Stereo in1 { left[i + 1], right[i + 1] };
            const auto f0 = b0 * in0 + b1 * s.x1 + b2 * s.x2;
            const auto f1 = b0 * in1 + b1 * in0 + b2 * s.x1;
            const auto out0 = (f0 - a2 * s.y2) - a1 * s.y1;
            const auto out1 = (f1 - a1 * f0 + c2 * s.y2) + c1 * s.y1;
            s.x2 = in0;
            s.x1 = in1;
            s.y2 = out0;
            s.y1 = out1;
            left[i] = (float) out0[0];
            right[i] = (float) out0[1];
            left[i + 1] = (float) out1[0];
            right[i + 1] = (float) out1[1];
        }

        if (i < numFrames)
        {
            const Stereo in { left[i], right[i] };
            const auto out = (b0 * in + b1 * s.x1 + b2 * s.x2 - a2 * s.y2) - a1 * s.y1;
            s.x2 = s.x1;
            s.x1 = in;
            s.y2 = s.y1;
            s.y1 = out;
            left[i] = (float) out[0];
            right[i] = (float) out[1];
        }

        filterState = s;
    }
    else if (numChannelsToFilter == 1)
    {
        const auto b0 = coefficients[0], b1 = coefficients[1], b2 = coefficients[2];
        const auto a1 = coefficients[3], a2 = coefficients[4];
        auto* mono = samples[0];
        auto& s = filterState;

        for (int i = 0; i < numFrames; ++i)
        {
            const double in = mono[i];
            const auto out = (b0 * in + b1 * s.x1[0] + b2 * s.x2[0] - a2 * s.y2[0]) - a1 * s.y1[0];
            s.x2[0] = s.x1[0];
            s.x1[0] = in;
            s.y2[0] = s.y1[0];
            s.y1[0] = out;
            mono[i] = (float) out;
        }
    }

    flushFilter();
}

void QBResampler::flushFilter() noexcept
{
    // A filter left ringing on silence decays towards denormals: once its memory is that
    // small it is cleared, as the framework clears each output that small.
    auto& s = filterState;

    for (int c = 0; c < numChannels; ++c)
    {
        if (std::abs (s.y1[c]) <= flushLevel && std::abs (s.y2[c]) <= flushLevel)
            s.y1[c] = s.y2[c] = 0.0;
    }
}

void QBResampler::primeFilter (float* const* outputs, int numChannelsOut, int numFrames) noexcept
{
    // While the filter rests, its memory follows the output, so that it starts without a jump
    // when the ratio moves away from 1.
    auto& s = filterState;

    for (int c = 0; c < numChannelsOut; ++c)
    {
        const auto* last = outputs[c] + numFrames - 1;

        if (numFrames > 1)
        {
            s.y2[c] = s.x2[c] = *(last - 1);
        }
        else
        {
            s.y2[c] = s.y1[c];
            s.x2[c] = s.x1[c];
        }

        s.y1[c] = s.x1[c] = *last;
    }
}
