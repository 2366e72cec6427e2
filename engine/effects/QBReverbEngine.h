#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/**
    The reverberation behind the reverb effect (`QBReverb`): a stereo feedback-delay network.
    The input passes a pre-delay and a few all-pass diffusers into eight delay lines of unrelated
    lengths, whose outputs are damped, scaled for the decay time, mixed by an orthogonal
    (Hadamard) matrix and fed back; slow modulation of the line lengths keeps the tail from
    ringing. Two sets of output taps give a decorrelated left and right.

    Five parameters, each used within [0, 1] (values outside are clamped, non-numbers read as 0):
    0 the wet proportion (0 passes the input unchanged, 1 gives only the reverberation),
    1 the decay (0.3 s to 9 s to fall by 60 dB), 2 the damping of high frequencies (none to a
    1 kHz roll-off), 3 the stereo width of the reverberation, 4 the pre-delay (0 to 100 ms).
    Changes glide over a few milliseconds, so moving them never clicks.

    Everything is allocated by the constructor for its sample rate; `process` and the rest
    allocate nothing. Not thread-safe: its owner serialises the calls.
*/
class QBReverbEngine
{
public:
    static constexpr int numParameters = 5;
    static constexpr int numLines = 8;

    explicit QBReverbEngine (float sampleRate);

    /** Takes the five parameters (see the class comment). */
    void setParameters (const float* parameters);

    /** Ends the glide: the parameters taken last apply from the next sample. */
    void jumpToTargets() noexcept;

    /** Processes two channels; `outputs` may be the same arrays as `inputs`. */
    void process (const float* const* inputs, float* const* outputs, int numSamples);

    /** Forgets all reverberation in progress. */
    void clear();

private:
    /** A circular buffer read at fractional delays (0 = the sample pushed last). */
    class DelayBuffer
    {
    public:
        void allocate (int maximumDelay);
        void clear();

        void push (float x) noexcept
        {
            data[(size_t) writeIndex] = x;
            writeIndex = (writeIndex + 1) & mask;
        }

        float readWhole (int delay) const noexcept
        {
            return data[(size_t) ((writeIndex - 1 - delay) & mask)];
        }

        float read (float delay) const noexcept
        {
            const auto whole = (int) delay;
            const auto a = readWhole (whole), b = readWhole (whole + 1);
            return a + (delay - (float) whole) * (b - a);
        }

    private:
        std::vector<float> data;
        int mask = 0, writeIndex = 0;
    };

    /** A Schroeder all-pass of fixed length. */
    struct Diffuser
    {
        static constexpr float gain = 0.6f;

        float process (float x) noexcept
        {
            const auto delayed = buffer.readWhole (length - 1);
            const auto w = x + gain * delayed;
            buffer.push (w);
            return delayed - gain * w;
        }

        DelayBuffer buffer;
        int length = 1;
    };

    /** A sine of small amplitude made by rotation, without a call to sin per sample. */
    struct Wobble
    {
        float next() noexcept
        {
            sine += step * cosine;
            cosine -= step * sine;
            return sine;
        }

        float sine = 0.0f, cosine = 1.0f, step = 0.0f;
    };

    struct Targets
    {
        float wet = 0.0f, width = 1.0f, damping = 0.0f, preDelay = 0.0f;
        std::array<float, numLines> gains {};
    };

    Targets targetsFor (const float* parameters) const;
    void glideTowardsTargets() noexcept;
    void processSample (float& left, float& right) noexcept;

    const float sampleRate;
    const float glideCoefficient;
    std::array<DelayBuffer, 2> preDelayLines;
    std::array<std::array<Diffuser, 3>, 2> diffusers;
    std::array<DelayBuffer, numLines> lines;
    std::array<float, numLines> lineLengths {}, dampingStates {};
    std::array<Wobble, numLines> wobbles;
    float wobbleDepth = 0.0f;

    Targets current, target;
    bool hasParameters = false;
    bool gliding = false;   // some value has not reached its target yet
};
