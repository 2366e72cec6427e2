#pragma once

#include "engine/sampler/QBSamplerVoiceMPEBackend.h"

#include <memory>

/**
    The back-end that keeps pitch and length apart (repitch mode 1, "REPITCH"): the reader, a
    resampler from the file's rate to the stage rate, the `Shifter` (time stretching and pitch
    shifting with optional formant correction) and a resampler from the stage rate to the output
    rate. The stage runs at min(file rate, output rate, 96000 Hz). Tempo sync and speed set the
    stretch: time factor = tempo ratio x speed factor.

    Threads: see QBSamplerVoiceMPEBackend. The stretcher is made in `prepareResources` on the
    message thread (it allocates several megabytes); `prepare` only resets it.
*/
class QBSamplerVoiceMPEBackendRepitching : public QBSamplerVoiceMPEBackend
{
public:
    static constexpr double maxStageRate = 96000.0;
    static constexpr double maxResamplingRatio = 64.0;
    static constexpr int maxPieceFrames = 32;

    /**
        The time-stretching and pitch-shifting stage, an AudioSource pulling from its input.
        Pitch factor, time factor (output length / input length) and formant factor (where the
        formants go relative to the pitch: 1 lets them move with it, 1 / pitch keeps them) are
        each kept between 0.1 and 10; `getNextAudioBlock` fills exactly the frames asked for,
        pulling its input as often as the stretcher needs. The stretcher's start latency is
        compensated: each note begins with the stretcher's preferred silent lead-in and drops its
        start delay, so the first output frame is the first input frame. Without a stretcher
        (rate 0 or below) the output is silence. Nothing outside this class knows which library
        does the work.

        Inside, the stretcher only stretches (by time factor x pitch factor) and moves the
        formants, and a resampler after it shifts the pitch: the library's own pitch shifter
        allocates whenever it meets a new pitch ratio, and the pitch changes every 32 frames.

        Threads: `prepareToPlay` and `releaseResources` make and destroy the stretcher (message
        thread); everything else runs on the voice's thread and allocates nothing.
    */
    class Shifter : public juce::AudioSource
    {
    public:
        static constexpr double minFactor = 0.1;
        static constexpr double maxFactor = 10.0;
        static constexpr int processBlockSize = 512;
        static constexpr int maxInputPieceFrames = 64;

        explicit Shifter (juce::AudioSource& input);
        ~Shifter() override;

        /** Makes the stretcher for this rate (none when the rate is 0 or below) and prepares the
            input. Allocates. */
        void prepareToPlay (int blockSize, double sampleRate) override;
        void releaseResources() override;
        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

        /** Clears the stretcher's state for a new note; allocation-free. */
        void restart();

        void setPitchFactor (double factor);
        void setTimeFactor (double factor);
        void setFormantFactor (double factor);

        /** Whether the stretcher works out the formants at all (off by default: it costs a
            fifth to a quarter of its time). Allocation-free; takes effect in its next block. */
        void setFormantPreservation (bool preserve);
        bool isPreservingFormants() const noexcept  { return formantPreservation; }

        double getPitchFactor() const noexcept      { return pitchFactor; }
        double getTimeFactor() const noexcept       { return timeFactor; }
        double getFormantFactor() const noexcept    { return formantFactor; }
        bool hasStretcher() const noexcept;

        /** Input frames taken and output frames given since the note started (lead-in and
            dropped start delay not counted). */
        juce::int64 getFramesIn() const noexcept    { return framesIn; }
        juce::int64 getFramesOut() const noexcept   { return framesOut; }
        double getStretcherRate() const noexcept    { return stretcherRate; }

    private:
        struct Stretcher;

        /** The stretcher's output as an AudioSource, for the pitch resampler to pull. */
        struct StretchedOutput : juce::AudioSource
        {
            explicit StretchedOutput (Shifter& s) : shifter (s) {}
            void prepareToPlay (int, double) override   {}
            void releaseResources() override            {}
            void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override  { shifter.pullStretched (info); }

            Shifter& shifter;
        };

        void pullStretched (const juce::AudioSourceChannelInfo& info);
        void feedSilence (int numFrames);
        void feedInput (int numFrames);
        void applyStretch();

        juce::AudioSource& input;
        std::unique_ptr<Stretcher> stretcher;
        StretchedOutput stretchedOutput { *this };
        juce::ResamplingAudioSource pitchResampler { &stretchedOutput, false, 2 };
        juce::AudioBuffer<float> inputBuffer;
        double stretcherRate = 0.0;
        double pitchFactor = 1.0, timeFactor = 1.0, formantFactor = 1.0;
        bool formantPreservation = false;
        bool startPending = false;
        int leadInLeft = 0;
        int delayLeft = 0;
        juce::int64 framesIn = 0, framesOut = 0;

        JUCE_DECLARE_NON_COPYABLE (Shifter)
    };

    explicit QBSamplerVoiceMPEBackendRepitching (bool correctFormants = false);
    ~QBSamplerVoiceMPEBackendRepitching() override;

    void prepareResources (double outputRate) override;
    void prepare (QBSamplerSound& sound, int sampleLayerIndex, int blockSize, double sampleRate) override;
    void setPitchRatio (double ratio) override;
    void setTempoRatio (double ratio) override;
    void setSpeedFactor (double factor) override;
    void setFormantCorrection (bool on) override;
    bool isReady() const noexcept override          { return shifter.hasStretcher(); }

    /** Plays on after the reader reached the region end until the stretcher has given out what
        it took in before then, so the note's end is heard rather than cut by the stretcher's
        look-ahead. */
    bool isPlaying() const noexcept override;
    void render (const juce::AudioSourceChannelInfo& info) override;

    /** The rate the stretching stage runs at for the present note. */
    double getStageRate() const noexcept            { return stageRate; }
    const Shifter& getShifter() const noexcept      { return shifter; }

private:
    juce::ResamplingAudioSource resampler1 { this, false, 2 };
    Shifter shifter { resampler1 };
    juce::ResamplingAudioSource resampler2 { &shifter, false, 2 };
    bool formantCorrection;
    double pitchRatio = 1.0;
    double tempoRatio = 1.0;
    double speedFactor = 1.0;
    double stageRate = 0.0;
    juce::int64 inputAtRegionEnd = -1;   // shifter input frames when the reader passed the end
};
