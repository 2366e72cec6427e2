#include "engine/effects/QBDelay.h"

#include "core/QBManager.h"
#include "core/QBProgramKind.h"

#include <cmath>

namespace
{
    constexpr int dottedWholeDivision = 0;   // "1/1D": the lines hold this much

    // Stored "SYNC_RATE_*" values (a 15-entry scheme the program reads but never writes) and the
    // division each one means; any other value means "1/4".
    constexpr std::array<int, 15> divisionsOfSyncRates { 1, 0, 4, 3, 5, 7, 6, 8, 10, 11, 13, 14, 16, 17, 19 };
    constexpr int syncRateFallbackDivision = 7;

    double roundHalfToEven (double value)
    {
        const auto floor = std::floor (value);
        const auto fraction = value - floor;

        if (fraction > 0.5 || (fraction == 0.5 && std::fmod (floor, 2.0) != 0.0))
            return floor + 1.0;

        return floor;
    }
}

QBDelay::Lines::Lines (const juce::dsp::ProcessSpec& spec, int maximumDelayToUse)
    : a (maximumDelayToUse), b (maximumDelayToUse),
      maximumDelay (maximumDelayToUse),
      numChannels ((int) spec.numChannels)
{
    a.prepare (spec);
    b.prepare (spec);
}

//==============================================================================
QBDelay::QBDelay (QBManager* owner)
    : QBProcessorBase (effectDelay),
      manager (owner)
{
    if (manager == nullptr)
        ownPlayhead = std::make_unique<QBPlayhead> (*this);

    setWetProportion ((float) defaultDryWet);
    getPlayhead().addListener (this);
}

QBDelay::~QBDelay()
{
    getPlayhead().removeListener (this);
    collectRetiredLines();
    std::unique_ptr<Lines> unused (pendingLines.exchange (nullptr));
}

QBPlayhead& QBDelay::getPlayhead() const noexcept
{
    return manager != nullptr ? manager->getPlayhead() : *ownPlayhead;
}

//==============================================================================
int QBDelay::divisionFromSyncRate (int syncRate)
{
    return juce::isPositiveAndBelow (syncRate, (int) divisionsOfSyncRates.size()) ? divisionsOfSyncRates[(size_t) syncRate]
                                                                                 : syncRateFallbackDivision;
}

int QBDelay::divisionFromRate (double rate)
{
    return (int) juce::jlimit (0.0, (double) beatDivision, roundHalfToEven (rate));
}

float QBDelay::timeInSamples (float timeMs, int division) const
{
    if (! sync)
        return timeMs * 0.001f * (float) sampleRate;

    // Read beside the block, as every synced engine reads the playhead.
    const auto& playhead = getPlayhead();
    return (float) (division < beatDivision ? playhead.noteLengths[(size_t) division] : playhead.samplesPerBeat);
}

int QBDelay::currentMaximumDelay()
{
    const auto dottedWhole = getPlayhead().noteLengths[(size_t) dottedWholeDivision];
    const auto longest = longestDelaySeconds * sampleRate;
    return (int) juce::jlimit (0.0, longest, std::isfinite (dottedWhole) ? dottedWhole : longest);
}

//==============================================================================
void QBDelay::applyDelaySettings (bool snap)
{
    const juce::ScopedLock sl (lock);

    const std::array<std::pair<ChannelRamps*, float>, 4> targets { {
        { &leftTimes, getLeftTimeInSamples() },
        { &rightTimes, getRightTimeInSamples() },
        { &feedbacks, feedback },
        { &spreads, spread }
    } };

    for (const auto& [ramps, value] : targets)
        for (auto& ramp : *ramps)
        {
            if (snap)
                ramp.setCurrentAndTargetValue (value);
            else
                ramp.setTargetValue (value);
        }
}

void QBDelay::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    {
        const juce::ScopedLock sl (lock);
        takeParameterChange();
        readParameters (getParameterValues());
        setWetProportion ((float) getParameterValues().getNumber (QBEffectParameterId::dryWet, defaultDryWet));
        sampleRate = (int) newSampleRate;
        spec = { newSampleRate, (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock),
                 (juce::uint32) juce::jmax (1, getTotalNumOutputChannels()) };

        for (auto* ramps : { &leftTimes, &rightTimes })
            for (auto& ramp : *ramps)
                ramp.reset ((int) std::floor (sampleRate * timeRampSeconds));

        for (auto* ramps : { &feedbacks, &spreads })
            for (auto& ramp : *ramps)
                ramp.reset (glideLengthInSamples (sampleRate));

        prepareDryWetMixer (newSampleRate, maximumExpectedSamplesPerBlock);
    }

    // The instrument's playhead is kept by the processor, whose blocks may be reading it while
    // a chain prepares a new node: only a playhead of the delay's own is recomputed here.
    if (ownPlayhead != nullptr)
    {
        ownPlayhead->sampleRate = newSampleRate;
        ownPlayhead->recomputeLengths();
    }

    // No block runs during preparation: fresh lines go straight in, and any set still waiting
    // to be picked up, or to be freed, goes.
    const auto newMaximum = currentMaximumDelay();
    auto fresh = std::make_unique<Lines> (spec, newMaximum);
    collectRetiredLines();
    std::unique_ptr<Lines> unused (pendingLines.exchange (nullptr));

    {
        const juce::ScopedLock sl (lock);
        std::swap (lines, fresh);
        maximumDelay.store (newMaximum);
        applyDelaySettings (true);
    }
}

void QBDelay::tempoChanged (double)
{
    const auto newMaximum = currentMaximumDelay();

    if (newMaximum == maximumDelay.load())
        return;

    resizeLines (newMaximum);

    // The synced times glide to the new tempo.
    applyDelaySettings (false);
}

void QBDelay::resizeLines (int newMaximum)
{
    maximumDelay.store (newMaximum);

    juce::dsp::ProcessSpec linesSpec;
    {
        const juce::ScopedLock sl (lock);

        // Before the first preparation there is nothing to resize: preparation makes the lines.
        if (lines == nullptr)
            return;

        linesSpec = spec;
    }

    publishLines (std::make_unique<Lines> (linesSpec, newMaximum));
}

void QBDelay::publishLines (std::unique_ptr<Lines> fresh)
{
    collectRetiredLines();

    // A set published earlier and not yet picked up is replaced and freed here.
    std::unique_ptr<Lines> unused (pendingLines.exchange (fresh.release()));
}

void QBDelay::collectRetiredLines()
{
    std::unique_ptr<Lines> retired (retiredLines.exchange (nullptr));
}

void QBDelay::takePendingLines()
{
    // Waits for a block while the last set handed back has not been freed yet, so that the
    // audio thread never has to free one itself.
    if (retiredLines.load() != nullptr || pendingLines.load() == nullptr)
        return;

    if (auto* fresh = pendingLines.exchange (nullptr))
    {
        retiredLines.store (lines.release());
        lines.reset (fresh);
    }
}

//==============================================================================
void QBDelay::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);

    if (takeParameterChange())
        takeSettings();

    takePendingLines();

    if (lines == nullptr)
        return;

    processWetAndDry (buffer, juce::jmin (lines->numChannels, 2), [this] (juce::dsp::AudioBlock<float> piece)
    {
        runPass (lines->a, 0, leftTimes, piece);

        if (spread > 0.0f)
            runPass (lines->b, 1, rightTimes, piece);
    });
}

void QBDelay::runPass (Line& line, int ownChannel, ChannelRamps& times, juce::dsp::AudioBlock<float> block)
{
    const auto longest = (float) lines->maximumDelay;

    for (int c = 0; c < (int) block.getNumChannels(); ++c)
    {
        auto* samples = block.getChannelPointer ((size_t) c);
        auto& time = times[(size_t) c];
        auto& feedbackRamp = feedbacks[(size_t) c];
        auto& spreadRamp = spreads[(size_t) c];

        for (int i = 0; i < (int) block.getNumSamples(); ++i)
        {
            const auto t = time.getNextValue();
            const auto delay = t > 0.0f ? juce::jmin (longest, t) : 0.0f;   // also 0 for NaN
            const auto echo = line.popSample (c, delay);
            const auto x = samples[i];
            line.pushSample (c, feedbackRamp.getNextValue() * echo + x);
            const auto gain = c == ownChannel ? 1.0f : 1.0f - spreadRamp.getNextValue();
            samples[i] = x + gain * echo;
        }
    }
}

void QBDelay::reset()
{
    const juce::ScopedLock sl (lock);

    if (lines != nullptr)
    {
        lines->a.reset();
        lines->b.reset();
    }
}

//==============================================================================
void QBDelay::parameterValuesUpdated()
{
    // Applied at once, as an element's values always were: the times start gliding now.
    takeSettings();
}

void QBDelay::takeSettings()
{
    const juce::ScopedLock sl (lock);
    readParameters (getParameterValues());
    applyDelaySettings (false);
    setWetProportion ((float) getParameterValues().getNumber (QBEffectParameterId::dryWet, defaultDryWet));
}

void QBDelay::readParameters (const QBEffectParameterValues& values)
{
    using Id = QBEffectParameterId;

    const auto division = [&values] (Id rate, Id syncRate, int fallback)
    {
        if (values.has (syncRate))
        {
            const auto stored = values.getNumber (syncRate, fallback);
            return std::abs (stored) < 1000.0 ? divisionFromSyncRate ((int) roundHalfToEven (stored)) : syncRateFallbackDivision;
        }

        return divisionFromRate (values.getNumber (rate, fallback));
    };

    leftTime = (float) values.getNumber (Id::timeLeft, defaultTimeMs);
    leftDivision = division (Id::rateLeft, Id::syncRateLeft, defaultLeftRate);
    rightTime = (float) values.getNumber (Id::timeRight, defaultTimeMs);
    rightDivision = division (Id::rateRight, Id::syncRateRight, defaultRightRate);
    feedback = (float) values.getNumber (Id::feedback, defaultFeedback);
    spread = (float) values.getNumber (Id::spread, defaultSpread);
    sync = ! QBProgramKind::isStandaloneProgram() && values.getSwitch (Id::sync, defaultSync);
}
