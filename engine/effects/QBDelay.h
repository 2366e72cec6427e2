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

    Both lines hold one and a half bars of the tempo (never more than `longestDelaySeconds`),
    so they are made again when the tempo changes: made on the thread that hears the change,
    handed to the audio thread through `pendingLines`, which picks them up at the start of its
    next block, and handed back through `retiredLines` to be freed off the audio thread. Echoes
    in flight are lost at a tempo change.

    Threads: the settings live in the effect's parameter values (`QBProcessorBase`), written from
    any thread; the updater applies an element's at once, and the audio thread takes changed ones
    at the start of its next block. Tempo changes arrive on the message thread, `prepareToPlay`
    never overlaps a block. `lock` guards the settings as applied, the ramps and `lines`; the
    updater, `applyDelaySettings`, `processBlock`, `reset` and `prepareToPlay` hold it, but
    nobody holds it while lines are made or freed. `pendingLines` and `retiredLines` each hold at
    most one set: the audio thread takes a pending set only when the retired slot is empty, and
    only the other threads empty it (on the next tempo change, preparation or destruction).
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

    /** The longest delay the lines can give, in samples (0 before preparation). */
    int getMaximumDelay() const noexcept        { return maximumDelay.load(); }

private:
    using Line = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>;
    using Ramp = juce::SmoothedValue<float>;
    using ChannelRamps = std::array<Ramp, 2>;

    /** Both lines, sized for one maximum delay. */
    struct Lines
    {
        Lines (const juce::dsp::ProcessSpec& spec, int maximumDelayToUse);

        Line a, b;
        const int maximumDelay;
        const int numChannels;
    };

    void tempoChanged (double bpm) override;

    QBPlayhead& getPlayhead() const noexcept;
    int currentMaximumDelay();
    float timeInSamples (float timeMs, int division) const;
    void resizeLines (int newMaximum);
    void publishLines (std::unique_ptr<Lines> fresh);
    void collectRetiredLines();
    void takePendingLines();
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
    std::atomic<Lines*> pendingLines { nullptr };
    std::atomic<Lines*> retiredLines { nullptr };

    JUCE_DECLARE_NON_COPYABLE (QBDelay)
};
