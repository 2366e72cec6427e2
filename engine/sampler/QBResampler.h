#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    Changes the rate of a stereo AudioSource as tape does: linear interpolation between input
    frames, with a two-pole low-pass against aliasing (on the input when reading faster than one
    frame per output frame, on the output when reading slower, off within 0.01 % of 1). It is the
    framework's ResamplingAudioSource algorithm with the same response, its output the same to
    within rounding, rebuilt for a voice that calls it every 32 frames: both channels in one
    pass, a fixed-point phase, a linear input buffer instead of a ring (no modulo per frame), a
    filter recursion that waits on one multiplication per frame, and no lock, because one thread
    owns it.

    Threads: `prepare` allocates (message thread); everything else runs on the owner's thread
    (the voice's, under its lock) and allocates nothing. The input is not owned.
*/
class QBResampler
{
public:
    static constexpr int numChannels = 2;

    explicit QBResampler (juce::AudioSource& input);

    /** Sizes the input buffer for calls of up to `maxFramesPerCall` output frames at up to
        `maxRatio` input frames per output frame; longer calls are served in pieces of that
        size, faster ratios are held at `maxRatio`. The input is pulled `minInputFrames` or more
        at a time, ahead of what the output needs, so that a source with a cost per call is
        called less often. Allocates; also resets. */
    void prepare (int maxFramesPerCall, double maxRatio, int minInputFrames = 1);

    /** Input frames per output frame, from the next call on (at least 0). */
    void setResamplingRatio (double samplesInPerOutputSample) noexcept;
    double getResamplingRatio() const noexcept      { return ratio; }

    /** Forgets the buffered input and the filter's state, for a new note. */
    void reset() noexcept;

    /** Fills the given frames of channels 0 and 1 (those the buffer has), pulling the input as
        far as they need. */
    void process (const juce::AudioSourceChannelInfo& info);

    /** Input frames the output has moved past since the last reset: the input frame that the
        next output frame starts from. */
    juce::int64 getInputPosition() const noexcept   { return inputPosition; }

    /** Input frames pulled from the source since the last reset. */
    juce::int64 getFramesPulled() const noexcept    { return framesPulled; }

private:
    /** Two doubles in one register: the left and the right channel. */
    using Stereo = double __attribute__ ((vector_size (2 * sizeof (double))));

    /** The low-pass's memory of both channels, in double precision as the framework keeps it. */
    struct FilterState
    {
        Stereo x1 {}, x2 {}, y1 {}, y2 {};
    };

    void processPiece (juce::AudioBuffer<float>& output, int start, int numFrames);
    void fillInput (int numNeeded);
    void prepareInput (int numNeeded, int channelsToFilter);
    void interpolate (float* const* outputs, int numChannelsOut, int numFrames);
    void updateFilter() noexcept;
    void applyFilter (float* const* samples, int numChannelsToFilter, int numFrames) noexcept;
    void flushFilter() noexcept;
    void primeFilter (float* const* outputs, int numChannelsOut, int numFrames) noexcept;

    juce::AudioSource& input;
    juce::AudioBuffer<float> buffer;            // input frames [bufferPos, bufferPos + available)
    int capacity = 0;
    int maxPieceFrames = 1;
    int minReadFrames = 1;
    double maxRatio = 1.0;
    int bufferPos = 0;
    int available = 0;
    int numPrepared = 0;                        // of those, the ones already filtered (or passed)
    juce::int64 inputPosition = 0;
    juce::int64 framesPulled = 0;
    juce::uint64 subSamplePhase = 0;            // the position between two input frames, in 2^-64
    double ratio = 1.0;
    int wholeStep = 1;                          // the ratio's whole frames and fraction
    juce::uint64 phaseStep = 0;
    double filterRatio = 1.0;                   // the ratio the coefficients were made for
    double coefficients[5] {};                  // b0, b1, b2, a1, a2 (a0 = 1)
    FilterState filterState;

    JUCE_DECLARE_NON_COPYABLE (QBResampler)
};
