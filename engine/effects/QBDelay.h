#pragma once

#include "core/QBPlayhead.h"
#include "engine/effects/QBProcessorBase.h"

#include <array>
#include <atomic>
#include <memory>

class QBManager;

/**
    The delay of an effect slot ("DELAY"): a stereo feedback delay with a left and a right
    time, each free in milliseconds or a note division of the tempo ("SYNC"; never synced in the
    standalone program), a feedback amount and a "SPREAD" that moves the right time's echoes to
    the right channel. Line A carries the left time; line B, run over line A's output only while
    the spread is above 0, the right time. Times glide over 10 ms, feedback and spread over
    0.5 ms (both passes advance those two ramps). "DRY_WET" blends the echoes with the dry signal.

    The longest delay is one and a half bars of the tempo (a dotted whole note), and never more
    than `longestDelaySeconds`; times beyond it are held to it. The lines are made once, at
    preparation, for `longestDelaySeconds`: the dotted whole note of the slowest tempo that
    limit admits (30 BPM). A tempo change therefore keeps them and the echoes in flight, and
    the synced times glide to the new tempo as any time change does, so that a host ramping its
    tempo block by block never silences the delay.

    Threads: the settings live in the effect's parameter values (`QBProcessorBase`), written from
    any thread; the updater applies an element's at once, and the audio thread takes changed ones
    at the start of its next block. Tempo changes arrive on the message thread, `prepareToPlay`
    never overlaps a block. `lock` guards the settings as applied, the ramps and `lines`; the
    updater, `applyDelaySettings`, `processBlock`, `reset` and `prepareToPlay` hold it
    (preparation makes its lines before taking it).
*/
class QBDelay : public QBProcessorBase,
                private QBPlayhead::Listener
{
public:
    /** Division 21, one past the note divisions, is a beat (the host range reaches it). */
    static constexpr int beatDivision = 21;
    static constexpr double longestDelaySeconds = 12.0;
    static constexpr double timeRampSeconds = 0.01;   // feedback and spread: the base's glide

    // What the delay runs on when its element lacks a value.
    static constexpr double defaultTimeMs = 500.0;
    static constexpr int defaultLeftRate = 7;    // "1/4"
    static constexpr int defaultRightRate = 4;   // "1/2"
    static constexpr double defaultFeedback = 0.5;
    static constexpr double defaultSpread = 0.75;
    static constexpr bool defaultSync = true;
    static constexpr double defaultDryWet = 0.1;

    /** `manager` gives the tempo; without one (tests) the delay keeps its own, 120 BPM. */
    explicit QBDelay (QBManager* manager);
    ~QBDelay() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    using QBProcessorBase::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Clears both lines. */
    void reset() override;

    // Its values: "TIME_LEFT", "RATE_LEFT" (or "SYNC_RATE_LEFT"), their right-hand twins,
    // "FEEDBACK", "SPREAD", "SYNC" and "DRY_WET".

    /** Gives the ramps the times (and feedback and spread) of the present settings; `snap`
        jumps there at once, otherwise they glide. */
    void applyDelaySettings (bool snap);

    /** A division index from a stored "SYNC_RATE_*" value (its 15-entry scheme). */
    static int divisionFromSyncRate (int syncRate);

    /** A division index from a stored, finite "RATE_*" value: rounded half to even, within 0
        to 21. */
    static int divisionFromRate (double rate);

    int getLeftDivision() const noexcept        { return leftDivision; }
    int getRightDivision() const noexcept       { return rightDivision; }
    bool isSynced() const noexcept              { return sync; }
    float getLeftTimeInSamples() const          { return timeInSamples (leftTime, leftDivision); }
    float getRightTimeInSamples() const         { return timeInSamples (rightTime, rightDivision); }

    /** The longest delay at the present tempo, in samples (0 before preparation). */
    int getMaximumDelay() const noexcept        { return maximumDelay.load(); }

    /** The longest delay the lines hold at a sample rate: `longestDelaySeconds` of it. */
    static int capacityFor (int sampleRate) noexcept;

private:
    using Line = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>;
    using Ramp = juce::SmoothedValue<float>;
    using ChannelRamps = std::array<Ramp, 2>;

    /** Both lines, each holding `capacity` samples of delay. */
    struct Lines
    {
        Lines (const juce::dsp::ProcessSpec& spec, int capacityToUse);

        Line a, b;
        const int capacity;
        const int numChannels;
    };

    void tempoChanged (double bpm) override;

    QBPlayhead& getPlayhead() const noexcept;
    int currentMaximumDelay();
    float timeInSamples (float timeMs, int division) const;
    void runPass (Line& line, int ownChannel, ChannelRamps& times, juce::dsp::AudioBlock<float> block);
    void parameterValuesUpdated() override;
    void takeSettings();
    void readParameters (const QBEffectParameterValues& values);

    QBManager* manager;
    std::unique_ptr<QBPlayhead> ownPlayhead;   // only without a manager

    float leftTime = 500.0f, rightTime = 500.0f;
    int leftDivision = 7, rightDivision = 4;   // "1/4", "1/2"
    float spread = 0.75f, feedback = 0.5f;
    bool sync = true;
    int sampleRate = 44100;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    std::atomic<int> maximumDelay { 0 };

    ChannelRamps leftTimes, rightTimes, feedbacks, spreads;

    std::unique_ptr<Lines> lines;

    JUCE_DECLARE_NON_COPYABLE (QBDelay)
};
