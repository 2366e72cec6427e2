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

QBDelay::Lines::Lines (const juce::dsp::ProcessSpec& spec, int capacityToUse)
    : a (capacityToUse), b (capacityToUse),
      capacity (capacityToUse),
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
    const auto longest = (double) capacityFor (sampleRate);
    return (int) juce::jlimit (0.0, longest, std::isfinite (dottedWhole) ? dottedWhole : longest);
}

int QBDelay::capacityFor (int rate) noexcept
{
    return (int) (longestDelaySeconds * rate);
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

    // No block runs during preparation: the lines, made for the longest delay any tempo can
    // ask for at this rate, go straight in.
    auto fresh = std::make_unique<Lines> (spec, capacityFor (sampleRate));

    {
        const juce::ScopedLock sl (lock);
        std::swap (lines, fresh);
        maximumDelay.store (currentMaximumDelay());
        applyDelaySettings (true);
    }
}

void QBDelay::tempoChanged (double)
{
    // The lines already hold the longest delay of any tempo: the echoes in flight carry on, and
    // the synced times move to the new tempo with the glide of any time change. A host ramping
    // its tempo changes it every block, and the delay keeps echoing throughout.
    maximumDelay.store (currentMaximumDelay());
    applyDelaySettings (false);
}

//==============================================================================
void QBDelay::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);

    const auto jump = takeJumpRequest();

    if (takeParameterChange())
        takeSettings();

    // The targets were set with the values: a jump only ends the glides.
    if (jump)
        for (auto* ramps : { &leftTimes, &rightTimes, &feedbacks, &spreads })
            for (auto& ramp : *ramps)
                ramp.setCurrentAndTargetValue (ramp.getTargetValue());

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
    const auto longest = (float) juce::jmin (maximumDelay.load(), lines->capacity);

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
