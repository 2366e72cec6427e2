/*
 * Turns a phase counted in cycles into one shape value per audio block and hands it to a list of
 * named targets; readers then go through lookUp, which scales that value by the target's amount
 * and range position into the parameter's own range. The phase either runs freely by a per-sample
 * increment or is worked out from the host position. Setters, list edits and process share one
 * re-entrant lock, while single settings are atomics that can be read without it. A changed
 * setting is stored, announced to the listeners and then reported to the host, unless the host
 * sent it. The host parameters built at the end call back into the same setters.
 */
#include "engine/performance/QBModulationEngine.h"

#include "core/QBExposedParameter.h"
#include "core/QBManager.h"
#include "core/QBParameterText.h"
#include "core/QBPlayhead.h"
#include "core/QBProgramKind.h"
#include "core/QBStoredBlock.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace
{
    // The shapes' constants, single precision. The triangle and the saws scale by
    // 2 / (pi x pi / 10), about 2.0264235, not 2: they peak at about 1.0264235.
    constexpr float twoPi = 6.2831855f;
    constexpr float pi = 3.1415927f;
    constexpr float tenthOfPi = 0.31415927f;

    // One loop length spans four cycles of the shape; free phases start again after four.
    constexpr float cyclesPerLoop = 4.0f;

    // How soon the editor hears of a sequence that infinity re-randomised on the audio thread.
    constexpr int sequenceNotificationIntervalMs = 40;

    // The host parameters' choice widths.
    constexpr float loopLengthStep = 0.11111111f;
    // One third for the three motions; the shapes' step below is one sixth for six. A name added
    // to either list needs its step changed too, or the bands no longer fill the range from 0 to
    // 1.
    constexpr float motionStep = 0.33333334f;
    constexpr float shapeStep = 0.16666667f;

    // The position of a name is cast straight to the enum and back, so both lists must keep the
    // order of their enums.
    const juce::StringArray motionNames { "Loop", "Ping-Pong", "Reverse" };
    const juce::StringArray shapeNames { "Sine", "Triangle", "Square", "Saw", "Inverted Saw", "Sequencer" };

    const juce::StringArray& loopLengthNames()
    {
        // Built on the first call and kept; the language makes this initialisation safe when two
        // threads arrive at once.
        static const juce::StringArray names (QBLoopLengths::names.data(), QBLoopLengths::count);
        return names;
    }

    /** A target's amount, range position and bypass back to those of a new target. */
    void clearSettings (QBModulationParameter& parameter) noexcept
    {
        // With amount and range position at 0, lookUp answers the middle of the target's range,
        // not the parameter's default: a range of 20 to 100 gives 60.
        parameter.amount = 0.0f;
        parameter.rangePosition = 0.0f;
        parameter.bypassActive = false;
    }

    // What a free-running block leaves behind: the phase of its last sample, from which the shape
    // is read, and the phase at which the next block begins.
    struct FreePhases
    {
        float lastSample, next;
    };

    /** The free phase's steps for a rate below 2 pi - 4 cycles a sample (every rate a control
        can set), where it restarts after four cycles before it could reach 2 pi. Kept out of
        line so that the phases stay in registers. */
    [[gnu::noinline]] FreePhases advanceFreePhase (float phase, float increment, int numSamples) noexcept
    {
        // Covers an empty run: with no samples both results are the phase passed in.
        auto x = phase;

        for (int n = 0; n < numSamples; ++n)
        {
            x = phase;
            // A phase past four is still used for one sample before the restart: from 0 with an
            // increment of 1.5 the samples see 0, 1.5, 3, 4.5 and then 0. Since x is below 4
            // whenever the increment is added, the sum stays below 2 pi and needs no wrap.
            phase = x >= cyclesPerLoop ? 0.0f : x + increment;
        }

        return { x, phase };
    }

    // Maps 0 to 1 onto 0 to about 2.0264; a folded phase of 0.5 gives about 1.0132, so a saw
    // passes its midpoint slightly above zero.
    float rampOf (float folded) noexcept
    {
        return (folded / pi) * 2.0f / tenthOfPi;
    }

    /** A stored step value held within 0 to 1; a number that is none reads as 0. */
    float heldStepValue (float value) noexcept
    {
        // The NaN test has to come first: jlimit works by comparisons, which are all false for
        // NaN, and would hand it through.
        return std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value);
    }

    // Reads four bytes, so the caller must make sure that they exist; the result does not depend
    // on the machine's byte order.
    float floatAt (const juce::uint8* bytes) noexcept
    {
        return std::bit_cast<float> (juce::ByteOrder::littleEndianInt (bytes));
    }

    void putFloat (juce::uint8* destination, float value) noexcept
    {
        const auto bits = juce::ByteOrder::swapIfBigEndian (std::bit_cast<juce::uint32> (value));
        // Copied bytewise because the destination need not be aligned: the settings block puts its
        // rate at offset 2.
        std::memcpy (destination, &bits, sizeof (bits));
    }

    juce::String onOffText (float x)
    {
        // Exactly one half reads as "Off", the same test that makeSwitch applies when it sets the
        // value.
        return x > 0.5f ? "On" : "Off";
    }

    juce::String engineParameterName (const char* kind, juce::uint8 engineIndex)
    {
        // Engines count from 0 but are shown from 1, so index 0 ends in "1". The sum is an int and
        // cannot wrap at 255.
        return juce::String (kind) + " " + juce::String (engineIndex + 1);
    }

    // Fills in what the parameters share; the caller still has to supply the four functions that
    // set, get, print and parse the value.
    QBExposedParameter::Description describe (juce::String name, int numSteps, float defaultValue)
    {
        QBExposedParameter::Description description;
        description.name = std::move (name);
        description.numSteps = numSteps;
        description.isDiscrete = true;
        description.defaultValue = defaultValue;
        description.isMetaParameter = true;
        return description;
    }

    /** An on/off parameter: "On" above one half. Typed text reads "On", "Off" or a number. */
    QBExposedParameter* makeSwitch (juce::String name, std::function<void (bool)> set, std::function<bool()> get)
    {
        auto description = describe (std::move (name), 2, 0.0f);
        description.setValue = [set] (float x) { set (x > 0.5f); };
        description.getValue = [get] { return get() ? 1.0f : 0.0f; };
        description.getText = [] (float x, int) { return onOffText (x); };
        description.getValueForText = [get] (const juce::String& text)
        {
            // Text that cannot be read falls back to the current state, so a typing slip leaves
            // the switch where it is.
            return QBParameterText::readSwitch (text).value_or (get()) ? 1.0f : 0.0f;
        };
        // Nothing here deletes the parameter, so whoever receives the pointer takes it over. Its
        // functions refer to the engine, which must therefore outlive their use.
        return new QBExposedParameter (std::move (description));
    }

    /** A choice parameter whose choices each take `step` of the range: a value selects the
        choice it falls in, and the parameter reports a choice's centre. */
    QBExposedParameter* makeChoice (juce::String name, const juce::StringArray& choices, float step, int defaultChoice,
                                    std::function<void (int)> set, std::function<int()> get)
    {
        const auto k = choices.size();
        auto description = describe (std::move (name), k, QBParameterText::choiceCentre (defaultChoice, step));
        description.setValue = [set, step, k] (float x) { set (QBParameterText::choiceIndex (x, step, k)); };
        description.getValue = [get, step] { return QBParameterText::choiceCentre (get(), step); };
        // The names are captured by value, so the parameter holds its own copy and does not depend
        // on the list that was passed in.
        description.getText = [choices, step, k] (float x, int) { return choices[QBParameterText::choiceIndex (x, step, k)]; };
        description.getValueForText = [choices, get, step] (const juce::String& text)
        {
            // Unknown text answers with the centre of the current choice; setting that selects the
            // same choice again, and changeSetting then stops without notifying.
            return QBParameterText::choiceCentre (QBParameterText::readChoice (text, choices).value_or (get()), step);
        };
        return new QBExposedParameter (std::move (description));
    }

    /** A number as the rate shows it: digits, optionally followed by "Hz". */
    std::optional<double> readHertzText (const juce::String& text)
    {
        // Trimmed before the unit is looked for, as blanks at the end would hide the "Hz".
        auto t = text.trim();

        if (t.endsWithIgnoreCase ("Hz"))
            t = t.dropLastCharacters (2);

        // An empty result means that no number was found; the rate parameter then keeps its
        // present value.
        return QBParameterText::readNumber (t);
    }
}

//==============================================================================
QBModulationEngine::QBModulationEngine (QBManager& owner, juce::uint8 engineIndex)
    : manager (owner),
      index (engineIndex),
      syncActive (! QBProgramKind::isStandaloneProgram()),
      ranges (QBModulationRanges::getInstance())
{
    // Atomics cannot be copied as a whole array, so the initial steps are stored one at a time.
    for (size_t i = 0; i < sequence.size(); ++i)
        sequence[i].store (initialSequence[i], std::memory_order_relaxed);

    // The increment is derived from the rate and the sample rate and must be set before the first
    // block is processed.
    updatePhaseIncrement();
    startTimer (sequenceNotificationIntervalMs);
}

QBModulationEngine::~QBModulationEngine()
{
    // Stopped first, so that no callback finds the object partly destroyed.
    stopTimer();
}

void QBModulationEngine::timerCallback()
{
    // Reading and clearing in one step keeps a randomisation that arrives in between from being
    // lost. Several within one interval lead to a single notification.
    if (randomisedOffMessageThread.exchange (false))
        notifySequenceChanged();
}

void QBModulationEngine::updatePhaseIncrement()
{
    // The unit is cycles per sample: 2 Hz at 48000 samples a second gives about 0.0000417. The
    // result goes stale when the sample rate changes, until this runs again. A sample rate of 0
    // gives infinity or NaN, which process replaces with 0.
    phaseIncrement.store (getFrequency() / (float) manager.getPlayhead().sampleRate, std::memory_order_relaxed);
}

//==============================================================================
void QBModulationEngine::process (const juce::AudioBuffer<float>& buffer)
{
    // Idle: nothing moves, not the phase, the position nor the infinity count. The test comes
    // before the lock, which a setter on the message thread may hold: an idle engine never
    // waits. (Its lookups answer "not applied" whatever list the audio thread last took.)
    if (targets.isEmpty() || isBypassAllActive())
        return;

    // Held for the whole block, so no setter or list edit that takes it can fall in the middle.
    // The lock is re-entrant, which randomizeSequence relies on when it is reached from here.
    const juce::ScopedLock sl (lock);

    // The block's lookups read the list as it is now, whatever edits come during the block.
    targets.beginBlock();

    // Asked again because the list may have been emptied, or the bypass switched on, between the
    // first test and getting the lock.
    if (targets.isEmpty() || isBypassAllActive())
        return;

    const auto numSamples = buffer.getNumSamples();

    // An empty block has no last sample to read the shape from, so phase, position and target
    // values stay as they were.
    if (numSamples <= 0)
        return;

    auto increment = getPhaseIncrement();

    // A rate that runs backwards (or is no number) stands still.
    if (! (increment >= 0.0f) || ! std::isfinite (increment))
    {
        // Stored as well as used, so later blocks read 0 too until updatePhaseIncrement computes
        // the increment again.
        increment = 0.0f;
        phaseIncrement.store (0.0f, std::memory_order_relaxed);
    }

    // The standalone program runs free whatever the sync setting says, since it has no host
    // position to follow.
    const auto runsFree = ! isSyncActive() || QBProgramKind::isStandaloneProgram();
    const auto syncedPhase = runsFree ? 0.0f : computeSyncedPhase();
    const auto countsPasses = getSelectedShapeType() == QBModulationShapeTypes::Sequencer && isInfinityActive();
    // From here on x is the phase that stands for the block: the synced one as it is, or the last
    // sample's once the free phase has run.
    auto x = syncedPhase;

    // A synced phase stands for the whole block, so its samples all fold to the same step; a
    // free one moves sample by sample, and only infinity needs each sample's step.
    if (runsFree)
    {
        auto freePhase = getPhase();

        // The quick path needs an increment below about 2.283 cycles, the distance from four
        // cycles to 2 pi. Infinity forces the loop below, because a step can begin and end between
        // two block ends and would otherwise be missed.
        if (! countsPasses && increment < twoPi - cyclesPerLoop)
        {
            const auto phases = advanceFreePhase (freePhase, increment, numSamples);
            x = phases.lastSample;
            freePhase = phases.next;
        }
        else
        {
            for (int n = 0; n < numSamples; ++n)
            {
                x = freePhase;
                freePhase = x + increment;

                // One subtraction is enough below 4 pi; larger sums need the remainder. With x at
                // 3.9 and an increment of 3, the sum 6.9 becomes about 0.617.
                if (freePhase >= twoPi)
                    freePhase = freePhase < 2.0f * twoPi ? freePhase - twoPi : std::fmod (freePhase, twoPi);

                if (countsPasses)
                    countInfinityPass (foldPhase (x));

                // Must follow the wrap above, so that the restart at 0 wins over a wrapped phase.
                if (x >= cyclesPerLoop)
                    freePhase = 0.0f;   // the excess over four cycles is dropped
            }
        }

        // Written once after the run. As retrigger stores its 0 under the same lock, this store
        // cannot overwrite a reset made during the block.
        phase.store (freePhase, std::memory_order_relaxed);
    }
    else if (countsPasses)
    {
        countInfinityPass (foldPhase (x));
    }

    // The position is the folded phase, so it follows the motion and stays within 0 to 1 for
    // phases from 0 upwards.
    position.store (foldPhase (x), std::memory_order_relaxed);

    // Readers take each target's value once per block: the shape at the block's last sample.
    writeTargetValues (getShapeValue (x));
}

// The place within the loop, scaled to four cycles. With a loop of 96000 samples and the host at
// 120000, the remainder 24000 gives 24000 x 4 / 96000 = 1 cycle. Nothing accumulates between
// blocks, so a jump of the host is followed at once.
float QBModulationEngine::computeSyncedPhase() const noexcept
{
    const auto& playhead = manager.getPlayhead();
    // Held to the last entry, so that a loop length beyond the table cannot read past its end.
    const auto loopIndex = juce::jmin ((size_t) getLoopLengthRate(), playhead.barLengths.size() - 1);
    const auto loopSamples = (float) playhead.barLengths[loopIndex];
    const auto hostPosition = (float) playhead.samplePosition;
    return std::fmod (hostPosition, loopSamples) * cyclesPerLoop / loopSamples;
}

void QBModulationEngine::writeTargetValues (float value)
{
    // Walks the list that beginBlock took for this block. A bypassed target keeps its last value,
    // and an unchanged value is not written again.
    for (auto& [name, parameter] : targets.getForBlock().targets)
        if (! parameter.bypassActive && parameter.getValue() != value)
            parameter.setValue (value);
}

void QBModulationEngine::countInfinityPass (float foldedPhase)
{
    // The cast drops the fraction: with 8 steps a folded phase of 0.3 gives 2.4 and so step 2.
    const auto step = (juce::uint8) (int) ((float) getSequencerLengthStepsNumber() * foldedPhase);
    currentStep.store (step, std::memory_order_relaxed);

    // A step spans many samples; leaving here while it lasts makes a pass count once, on entering
    // step 0, and not once per sample.
    if (step == lastStep)
        return;

    // A new pass of the sequence counts only while the selected layer sounds.
    if (step == 0 && selectedLayerIsSounding())
    {
        const auto passes = (juce::uint8) (getPassCount() + 1);   // wraps from 255 to 0
        passCount.store (passes, std::memory_order_relaxed);

        // With a counter of 4, the fourth pass draws a new sequence and counting starts over. A
        // counter of 0 is met when the count wraps, on the 256th pass.
        if (passes == getInfinityCounter())
        {
            // Takes the lock that process already holds. Off the message thread it leaves a flag
            // for the timer instead of calling the listeners.
            randomizeSequence();
            passCount.store (0, std::memory_order_relaxed);
        }
    }

    // Updated even while the layer is silent, so a voice that starts in the middle of step 0 does
    // not count a pass that began in silence.
    lastStep = step;
}

bool QBModulationEngine::selectedLayerIsSounding() const noexcept
{
    // The selected layer's number is limited before it is used as an index, so a value outside the
    // layers falls on the first or last one.
    const auto layer = juce::jlimit (0, QBManager::numLayers - 1, (int) manager.getSelectedLayer());
    return manager.getLayer (layer).getSamplerEngine().hasSoundingVoice();
}

// Reduces the phase to its place within one cycle, run forwards or backwards. Loop turns 2.25 into
// 0.25; Ping-Pong mirrors every second cycle, so 1.25 becomes 0.75; Reverse mirrors them all, so
// 0.25 becomes 0.75. A whole number in Reverse gives exactly 1, which users of the result must
// expect.
float QBModulationEngine::foldPhase (float x) const noexcept
{
    const auto m = std::fmod (x, 1.0f);
    const auto mode = getMotion();

    if (mode != QBModulationMotion::Loop && (std::fmod (x, 2.0f) > 1.0f || mode == QBModulationMotion::Reverse))
        return 1.0f - m;

    return m;
}

float QBModulationEngine::getShapeValue (float x) const noexcept
{
    switch (getSelectedShapeType())
    {
        case QBModulationShapeTypes::Sine:
            return std::sin (twoPi * x);   // the unfolded phase: motion leaves the sine alone

        case QBModulationShapeTypes::Triangle:
        {
            const auto a = foldPhase (x);
            // Rises over the first half and falls over the second: folded phases of 0.25 and 0.75
            // both give 0.5, and 0.5 gives the peak of 1 before rampOf scales it.
            const auto t = a <= 0.5f ? 2.0f * a : 2.0f - 2.0f * a;
            return rampOf (t) - 1.0f;
        }

        case QBModulationShapeTypes::Square:
            // Low for the first half of the folded cycle and high from exactly 0.5 on.
            return foldPhase (x) < 0.5f ? -1.0f : 1.0f;

        case QBModulationShapeTypes::Saw:
            return rampOf (foldPhase (x)) - 1.0f;

        case QBModulationShapeTypes::InvertedSaw:
            // The saw with its sign turned: it starts at 1 and falls to about -1.0264.
            return 1.0f - rampOf (foldPhase (x));

        case QBModulationShapeTypes::Sequencer:
        {
            const auto steps = (int) getSequencerLengthStepsNumber();
            // The limit matters when the folded phase is exactly 1: with 16 steps that gives 16,
            // which is held at step 15.
            const auto step = juce::jlimit (0, steps - 1, (int) ((float) steps * foldPhase (x)));
            // Steps are stored from 0 to 1 and sent out from -1 to 1, so a stored 0.5 is silent
            // and 0.75 gives 0.5.
            return 2.0f * sequence[(size_t) step].load (std::memory_order_relaxed) - 1.0f;
        }

        default:
            return 1.0f;
    }
}

// Puts the free phase back to the start of its four cycles when retriggering is on. A synced
// engine takes its phase from the host position and does not read this one.
void QBModulationEngine::retrigger()
{
    if (! isRetriggerActive())
        return;

    const juce::ScopedLock sl (lock);
    phase.store (0.0f, std::memory_order_relaxed);
}

//==============================================================================
void QBModulationEngine::reportToHost (QBExposedParameter* parameter, float normalisedValue, bool fromHost)
{
    // A change that came from the host is not sent back to it, which would echo. The pointer is
    // null for a parameter that has not been created.
    if (fromHost || parameter == nullptr || QBProgramKind::isStandaloneProgram())
        return;

    manager.setExposedParameterValue (parameter, normalisedValue);
}

// Linear from the lowest rate at 0 to the lowest plus the span at 1, with rates outside held at
// the ends. The rate parameter's setter computes the inverse.
float QBModulationEngine::frequencyToNormalised (float hertz) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (hertz - minimumFrequency) / frequencySpan);
}

// The common path of the host-visible setters. The order counts: the value is stored before extra
// runs, because extra may read it, as updatePhaseIncrement reads the rate; listeners follow, and
// the host comes last.
template <typename Value, typename Extra>
void QBModulationEngine::changeSetting (std::atomic<Value>& setting, Value newValue, Extra&& extra,
                                        void (Listener::*notification) (QBModulationEngine*, Value),
                                        QBExposedParameter* parameter, float normalisedValue, bool fromHost)
{
    const juce::ScopedLock sl (lock);

    // Setting the value already held does nothing at all, not even extra. This also ends the round
    // trip when a listener or the host answers a change with the same value.
    if (setting.load (std::memory_order_relaxed) == newValue)
        return;

    setting.store (newValue, std::memory_order_relaxed);
    extra();

    // A queued notification reads the setting when it is delivered.
    listeners.call ([this, &setting, notification] (Listener& l) { (l.*notification) (this, setting.load (std::memory_order_relaxed)); });
    reportToHost (parameter, normalisedValue, fromHost);
}

void QBModulationEngine::setSelectedShapeType (QBModulationShapeTypes shape, bool fromHost)
{
    // Choices are reported at the centre of their band, the value the parameter itself gives
    // back, so that the host never holds two values for one choice.
    changeSetting (shapeType, shape, [] {}, &Listener::shapeTypeChanged, shapeParameter,
                   QBParameterText::choiceCentre ((int) shape, shapeStep), fromHost);
}

void QBModulationEngine::setSyncActive (bool shouldSync, bool fromHost)
{
    // The standalone program has no host transport to follow.
    if (! QBProgramKind::isStandaloneProgram())
        changeSetting (syncActive, shouldSync, [] {}, &Listener::syncActiveChanged, syncParameter, shouldSync ? 1.0f : 0.0f, fromHost);
}

void QBModulationEngine::setLoopLengthRate (const QBLoopLength& loopLength, bool fromHost)
{
    if (! QBProgramKind::isStandaloneProgram())
        changeSetting (loopLengthRate, loopLength, [] {}, &Listener::loopLengthRateChanged, noteLengthParameter,
                       QBParameterText::choiceCentre ((int) loopLength, loopLengthStep), fromHost);
}

void QBModulationEngine::setFrequency (float hertz, bool fromHost)
{
    // The rate is stored as given; the limits apply to the host's normalised value alone. The
    // increment is renewed under the lock, so process does not meet the new rate with the old
    // increment.
    changeSetting (frequency, hertz, [this] { updatePhaseIncrement(); }, &Listener::frequencyChanged, frequencyParameter,
                   frequencyToNormalised (hertz), fromHost);
}

void QBModulationEngine::setRetriggerActive (bool shouldRetrigger, bool fromHost)
{
    changeSetting (retriggerActive, shouldRetrigger, [] {}, &Listener::retriggerActiveChanged, retriggerParameter,
                   shouldRetrigger ? 1.0f : 0.0f, fromHost);
}

void QBModulationEngine::setMotion (const QBModulationMotion& newMotion, bool fromHost)
{
    changeSetting (motion, newMotion, [] {}, &Listener::motionChanged, motionParameter,
                   QBParameterText::choiceCentre ((int) newMotion, motionStep), fromHost);
}

void QBModulationEngine::setInfinityActive (bool shouldBeActive, bool fromHost)
{
    // Switching in either direction restarts the count, so passes from an earlier run are not
    // carried over.
    changeSetting (infinityActive, shouldBeActive, [this] { passCount.store (0, std::memory_order_relaxed); },
                   &Listener::infinityActiveChanged, infinityActiveParameter, shouldBeActive ? 1.0f : 0.0f, fromHost);
}

void QBModulationEngine::setInfinityCounter (juce::uint8 counter, bool fromHost)
{
    // A new limit also restarts the count. Otherwise a limit set below the passes already counted
    // would not be met until the count had wrapped.
    changeSetting (infinityCounter, counter, [this] { passCount.store (0, std::memory_order_relaxed); },
                   &Listener::infinityCounterChanged, infinityCounterParameter,
                   juce::jlimit (0.0f, 1.0f, (float) counter / (float) maximumInfinityCounter), fromHost);
}

//==============================================================================
void QBModulationEngine::setBypassAllActive (bool shouldBypassAll)
{
    // Does not go through changeSetting: listeners are told even when nothing changed, and no host
    // parameter is involved.
    const juce::ScopedLock sl (lock);
    bypassAllActive.store (shouldBypassAll, std::memory_order_relaxed);
    listeners.call ([this] (Listener& l) { l.bypassAllActiveChanged (this, isBypassAllActive()); });
}

void QBModulationEngine::setSequencerLenghtStepsNumber (juce::uint8 numSteps)
{
    const juce::ScopedLock sl (lock);
    // At least one step must remain, because getShapeValue limits its index to steps - 1; the
    // upper bound keeps that index inside the sequence. A stored 0 therefore becomes 1.
    stepsNumber.store ((juce::uint8) juce::jlimit (1, numSequencerSteps, (int) numSteps), std::memory_order_relaxed);
    notifySequenceChanged();
}

void QBModulationEngine::setSequencerStepValue (int step, float value)
{
    // A step outside the sequence is ignored without a notification; the getter answers 0 for it.
    if (! juce::isPositiveAndBelow (step, numSequencerSteps))
        return;

    const juce::ScopedLock sl (lock);
    sequence[(size_t) step].store (heldStepValue (value), std::memory_order_relaxed);
    notifySequenceChanged();
}

float QBModulationEngine::getSequencerStepValue (int step) const noexcept
{
    if (! juce::isPositiveAndBelow (step, numSequencerSteps))
        return 0.0f;

    return sequence[(size_t) step].load (std::memory_order_relaxed);
}

void QBModulationEngine::randomizeSequence()
{
    const juce::ScopedLock sl (lock);

    juce::Random random;
    random.setSeedRandomly();

    // Fills the whole sequence, including steps beyond the length in use, with values from 0 up to
    // but not including 1.
    for (auto& step : sequence)
        step.store (random.nextFloat(), std::memory_order_relaxed);

    // Reached from the message thread and, through infinity, from the audio thread. Listeners are
    // called directly in the first case; in the second the flag makes timerCallback tell them
    // shortly after.
    if (juce::MessageManager::existsAndIsCurrentThread())
        notifySequenceChanged();
    else
        randomisedOffMessageThread.store (true);
}

void QBModulationEngine::resetSequence()
{
    const juce::ScopedLock sl (lock);

    // One half is the middle of a step's range and comes out of the sequencer as 0.
    for (auto& step : sequence)
        step.store (0.5f, std::memory_order_relaxed);

    notifySequenceChanged();
}

void QBModulationEngine::notifySequenceChanged()
{
    listeners.call ([this] (Listener& l) { l.sequenceChanged (this); });
}

//==============================================================================
template <typename Change>
void QBModulationEngine::editTargets (Change&& change)
{
    // Edits work on a copy that replaces the list in one go, so readers do not see it half
    // changed. Callers hold the lock: without it two edits could start from the same copy and one
    // would be lost.
    auto list = targets.copyForEditing();
    change (list);
    targets.replace (std::move (list));
}

void QBModulationEngine::notifyModulationParamsChanged()
{
    listeners.call ([this] (Listener& l) { l.modulationParamsChanged (this); });
}

void QBModulationEngine::addModulationToParamsList (const juce::String& name, const QBModulationParameter& parameter, bool notify)
{
    // A name already present keeps its settings: the new ones are dropped and nobody is notified.
    if (targets.contains (name))
        return;

    const juce::ScopedLock sl (lock);
    editTargets ([&] (ParameterList& list) { list.emplace_back (name, parameter); });

    if (notify)
        notifyModulationParamsChanged();
}

void QBModulationEngine::removeModulation (int row)
{
    const juce::ScopedLock sl (lock);

    // Tested under the lock, so the list cannot shrink between this test and the removal.
    if (! juce::isPositiveAndBelow (row, targets.size()))
        return;

    editTargets ([row] (ParameterList& list) { list.erase (list.begin() + row); });
    notifyModulationParamsChanged();
}

void QBModulationEngine::removeAllModulations()
{
    const juce::ScopedLock sl (lock);
    // Unlike the removals by name or layer, this notifies even when the list was already empty.
    targets.replace ({});
    notifyModulationParamsChanged();
}

void QBModulationEngine::removeModulationWithName (const juce::String& name)
{
    const juce::ScopedLock sl (lock);

    if (targets.isEmpty())
        return;

    editTargets ([&name] (ParameterList& list)
    {
        // Removes every target of exactly this name, duplicates included. That is stricter than
        // lookUp, where a target can match by containing the name.
        std::erase_if (list, [&name] (const QBModulationTargets::Target& t) { return t.first == name; });
    });
    notifyModulationParamsChanged();
}

int QBModulationEngine::getTargetLayerNumber (const juce::String& name)
{
    // The name's trailing digits; an effect target ends in its slot's parenthesis and names none.
    return name.getTrailingIntValue();
}

void QBModulationEngine::removeModulationsInLayerIndex (juce::uint8 layer)
{
    const juce::ScopedLock sl (lock);

    if (targets.isEmpty())
        return;

    editTargets ([layer] (ParameterList& list)
    {
        // Layers count from 0 and names from 1: layer 0 removes names ending in the number 1. The
        // whole number is compared, so a name ending in 11 stays.
        std::erase_if (list, [layer] (const QBModulationTargets::Target& t) { return getTargetLayerNumber (t.first) == layer + 1; });
    });
    notifyModulationParamsChanged();
}

void QBModulationEngine::setModulationParamsList (ParameterList newList)
{
    const juce::ScopedLock sl (lock);
    // Taken as it is, duplicates included; lookUp then uses the first match.
    targets.replace (std::move (newList));
    notifyModulationParamsChanged();
}

template <typename Change>
void QBModulationEngine::editTarget (int row, bool notify, Change&& change)
{
    const juce::ScopedLock sl (lock);

    if (! juce::isPositiveAndBelow (row, targets.size()))
        return;

    // Only the settings reach the change, not the name, so the row keeps its place and its target.
    // A row outside the list has been turned away above without a notification.
    editTargets ([row, &change] (ParameterList& list) { change (list[(size_t) row].second); });

    if (notify)
        notifyModulationParamsChanged();
}

void QBModulationEngine::resetParameter (int row, bool notify)
{
    editTarget (row, notify, clearSettings);
}

void QBModulationEngine::resetAllParameters()
{
    const juce::ScopedLock sl (lock);

    if (targets.isEmpty())
        return;

    editTargets ([] (ParameterList& list)
    {
        for (auto& [name, parameter] : list)
            clearSettings (parameter);
    });
    notifyModulationParamsChanged();
}

void QBModulationEngine::setAmountForParameter (int row, float amount)
{
    // Stored without a limit; lookUp holds the swing within -1 to 1 and the result within the
    // range.
    editTarget (row, true, [amount] (QBModulationParameter& p) { p.amount = amount; });
}

void QBModulationEngine::setRangePositionForParameter (int row, float rangePosition)
{
    editTarget (row, true, [rangePosition] (QBModulationParameter& p) { p.rangePosition = rangePosition; });
}

void QBModulationEngine::setBypassActiveForParameter (int row, bool active)
{
    editTarget (row, true, [active] (QBModulationParameter& p) { p.bypassActive = active; });
}

//==============================================================================
QBModulationEngine::TargetKey QBModulationEngine::makeTargetKey (const juce::String& name)
{
    // Searches the table once, so that repeated lookups with the key skip the search by name.
    return { name, QBModulationRanges::getInstance().indexOf (name) };
}

ModulationValue QBModulationEngine::getModulationValueForParameter (const juce::String& name, bool normalised) const
{
    // Searches the table on each call; code that asks often for the same name can keep a TargetKey
    // instead.
    return lookUp (ranges.indexOf (name), name, normalised);
}

ModulationValue QBModulationEngine::getModulationValueForParameter (const TargetKey& key, bool normalised) const
{
    return lookUp (key.rangeEntry, key.name, normalised);
}

ModulationValue QBModulationEngine::lookUp (int rangeEntry, const juce::String& name, bool normalised) const
{
    // A name outside the table has the range 0..0 and default 0.
    const auto inTable = rangeEntry != QBModulationRanges::notFound;
    const auto range = inTable ? ranges.getRange (rangeEntry) : ModulationRange {};
    // The first field tells the caller that no modulation applies. The value beside it is then the
    // parameter's default, or 0 when a normalised one was asked for.
    const ModulationValue leftAlone { true, normalised ? 0.0f : range.defaultValue };

    if (isBypassAllActive() || targets.isEmpty() || (! inTable && name == "empty"))
        return leftAlone;

    // The whole answer is worked out from one snapshot, so the row found stays valid while its
    // settings are read.
    return targets.read ([&] (const QBModulationTargets::Snapshot& list)
    {
        // A target matches when its name contains the name asked for; the first one counts.
        const auto row = inTable ? list.firstTargetFor (rangeEntry) : list.firstTargetContaining (name);

        if (row == QBModulationTargets::noTarget)
            return leftAlone;

        const auto& parameter = list.targets[(size_t) row].second;

        if (parameter.bypassActive)
            return leftAlone;

        const auto low = range.range.getStart();
        const auto high = range.range.getEnd();
        // For a range of 0 to 100, an amount of 0.5 and a range position of 0.2, a signal of 1
        // gives a swing of 0.5 and so 75 + 10 = 85; a signal of -1 gives 25 + 10 = 35. The swing
        // is limited because the triangle and the saws overshoot 1.
        const auto span = high - low;

        // The signal swings by the amount around the range position, within the range.
        const auto swing = juce::jlimit (-1.0f, 1.0f, juce::jmap (parameter.getValue(), -1.0f, 1.0f, -parameter.amount, parameter.amount));
        const auto value = juce::jlimit (low, high, low + span * (swing + 1.0f) / 2.0f + span / 2.0f * parameter.rangePosition);

        // Normalised values run from -1 to 1 across the range: 85 in a range of 0 to 100 becomes
        // 0.7.
        if (! normalised)
            return ModulationValue { false, value };

        // A name outside the table has no span to be normalised across.
        return ModulationValue { false, span > 0.0f ? (value - low) * 2.0f / span - 1.0f : 0.0f };
    });
}

//==============================================================================
juce::MemoryBlock QBModulationEngine::getSettingsBlock() const
{
    // Starts as zeros, so bytes not assigned below are stored as 0. The offsets are the stored
    // format and must match those in applySettingsBlock.
    juce::uint8 bytes[settingsBlockSize] {};
    bytes[0] = (juce::uint8) getSelectedShapeType();
    bytes[1] = isRetriggerActive() ? 1 : 0;
    // Takes bytes 2 to 5, which is why the next setting sits at 6.
    putFloat (bytes + 2, getFrequency());
    bytes[6] = (juce::uint8) getLoopLengthRate();
    bytes[7] = (juce::uint8) getMotion();
    bytes[8] = isBypassAllActive() ? 1 : 0;
    bytes[9] = isInfinityActive() ? 1 : 0;
    bytes[10] = getInfinityCounter();
    bytes[11] = getSequencerLengthStepsNumber();
    bytes[12] = isSyncActive() ? 1 : 0;
    return { bytes, sizeof (bytes) };
}

juce::MemoryBlock QBModulationEngine::getSequenceBlock() const
{
    // Four bytes per step for the full sequence, whatever length is in use, so the steps beyond it
    // survive saving and loading.
    juce::uint8 bytes[sequenceBlockSize] {};

    for (int step = 0; step < numSequencerSteps; ++step)
        putFloat (bytes + 4 * step, getSequencerStepValue (step));

    return { bytes, sizeof (bytes) };
}

void QBModulationEngine::saveToXml (juce::XmlElement* element) const
{
    if (element == nullptr)
        return;

    element->setAttribute ("state", QBStoredBlock::encode (getSettingsBlock()));
    element->setAttribute ("sequence", QBStoredBlock::encode (getSequenceBlock()));

    // Works on a copy of the list, so an edit made meanwhile does not disturb the loop.
    for (const auto& [name, parameter] : targets.copy())
    {
        auto* child = element->createNewChildElement ("P");
        child->setAttribute ("name", name);
        child->setAttribute ("state", QBStoredBlock::encode (parameter.toStoredBlock()));
    }
}

void QBModulationEngine::loadFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    // Held over the whole load, so process cannot run between the new settings and the new
    // targets. The setters called inside take it again.
    const juce::ScopedLock sl (lock);
    juce::MemoryBlock block;

    // A block that cannot be decoded is skipped and leaves the current settings alone; the
    // sequence below is treated the same way.
    if (QBStoredBlock::decode (element->getStringAttribute ("state"), block))
        applySettingsBlock (block);

    if (QBStoredBlock::decode (element->getStringAttribute ("sequence"), block))
        applySequenceBlock (block);

    // Every child with a readable "state" is a target, whatever its tag, duplicates included.
    ParameterList loaded;

    for (auto* child : element->getChildIterator())
        if (QBStoredBlock::decode (child->getStringAttribute ("state"), block))
            loaded.emplace_back (child->getStringAttribute ("name"), QBModulationParameter::fromStoredBlock (block));

    // The list is replaced even when no target was read, so an element without children clears the
    // targets.
    targets.replace (std::move (loaded));
    notifyModulationParamsChanged();
}

void QBModulationEngine::applySettingsBlock (const juce::MemoryBlock& block)
{
    // Bytes a short block does not hold read as 0; values beyond their tables are held within.
    juce::uint8 bytes[settingsBlockSize] {};
    // Copies no more than either side holds, so a longer block loses its tail and a shorter one
    // leaves zeros.
    std::memcpy (bytes, block.getData(), juce::jmin (block.getSize(), sizeof (bytes)));

    const auto standalone = QBProgramKind::isStandaloneProgram();
    const auto hertz = floatAt (bytes + 2);

    setSelectedShapeType ((QBModulationShapeTypes) juce::jmin ((int) bytes[0], numShapes - 1), false);
    setRetriggerActive (bytes[1] != 0, false);

    // A rate that is zero, negative or not finite keeps the present one. This also covers a block
    // too short to hold a rate, whose bytes read as 0.
    if (std::isfinite (hertz) && hertz > 0.0f)
        setFrequency (hertz, false);

    if (! standalone)
        setLoopLengthRate ((QBLoopLength) juce::jmin ((int) bytes[6], QBLoopLengths::count - 1), false);

    setMotion ((QBModulationMotion) juce::jmin ((int) bytes[7], numMotions - 1), false);
    setBypassAllActive (bytes[8] != 0);
    setInfinityActive (bytes[9] != 0, false);
    setInfinityCounter (juce::jmin (bytes[10], maximumInfinityCounter), false);
    setSequencerLenghtStepsNumber (bytes[11]);

    if (! standalone)
        setSyncActive (bytes[12] != 0, false);
}

void QBModulationEngine::applySequenceBlock (const juce::MemoryBlock& block)
{
    // A short block fills only the steps it holds whole.
    const auto coveredSteps = juce::jmin ((int) (block.getSize() / 4), numSequencerSteps);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // A block of 10 bytes holds two whole steps; the others keep their values. The steps are
    // stored directly, so listeners hear once and not once per step.
    for (int step = 0; step < coveredSteps; ++step)
        sequence[(size_t) step].store (heldStepValue (floatAt (bytes + 4 * step)), std::memory_order_relaxed);

    notifySequenceChanged();
}

void QBModulationEngine::resetToDefaults()
{
    // Held across the calls below, so process does not see a mixture of old and default settings.
    // The step values, the bypass of all targets and the infinity settings are left as they are.
    const juce::ScopedLock sl (lock);
    removeAllModulations();
    setSequencerLenghtStepsNumber (numSequencerSteps);
    setSelectedShapeType (QBModulationShapeTypes::Sine, false);
    setSyncActive (true, false);   // refused by the standalone program
    setRetriggerActive (false, false);
    setFrequency (defaultFrequency, false);
    setLoopLengthRate (defaultLoopLength, false);
    setMotion (QBModulationMotion::Loop, false);
}

//==============================================================================
QBExposedParameter* QBModulationEngine::getSyncActiveParameter()
{
    // Makes a new parameter on each call and remembers the latest, which is the one that
    // setSyncActive reports to. The callbacks pass true for fromHost, so a host change is not
    // reported back. The other parameter getters work alike.
    syncParameter = makeSwitch (engineParameterName ("SYNC MODULATION", index),
                                [this] (bool on) { setSyncActive (on, true); }, [this] { return isSyncActive(); });
    return syncParameter;
}

QBExposedParameter* QBModulationEngine::getRetriggerActiveParameter()
{
    retriggerParameter = makeSwitch (engineParameterName ("RETRIGGER MODULATION", index),
                                     [this] (bool on) { setRetriggerActive (on, true); }, [this] { return isRetriggerActive(); });
    return retriggerParameter;
}

QBExposedParameter* QBModulationEngine::getFrequencyParameter()
{
    // The default of 1 is the top of the normalised range, the lowest rate plus the whole span.
    auto description = describe (engineParameterName ("RATE MODULATION", index), 101, 1.0f);

    description.setValue = [this] (float x)
    {
        // Limited first, so the comparison below sees the same range that frequencyToNormalised
        // gives.
        x = juce::jlimit (0.0f, 1.0f, x);

        // The report of the engine's own rate comes back here: it must not move the rate by
        // the rounding of the way there and back.
        if (x == frequencyToNormalised (getFrequency()))
            return;

        setFrequency (minimumFrequency + frequencySpan * x, true);
    };
    description.getValue = [this] { return frequencyToNormalised (getFrequency()); };
    description.getText = [] (float x, int) { return juce::String (juce::roundToInt (x * 100.0f)) + "Hz"; };
    description.getValueForText = [this] (const juce::String& text)
    {
        const auto number = readHertzText (text);
        // The inverse of the text above: a typed "25Hz" becomes 0.25, and numbers beyond 100 are
        // held at 1. Text without a number keeps the current rate.
        return number.has_value() ? juce::jlimit (0.0f, 1.0f, (float) *number / 100.0f) : frequencyToNormalised (getFrequency());
    };

    frequencyParameter = new QBExposedParameter (std::move (description));
    return frequencyParameter;
}

QBExposedParameter* QBModulationEngine::getNoteLengthRateSelectedParameter()
{
    noteLengthParameter = makeChoice (engineParameterName ("NOTE LENGTH MODULATION", index), loopLengthNames(), loopLengthStep,
                                      (int) defaultLoopLength,
                                      [this] (int i) { setLoopLengthRate ((QBLoopLength) i, true); },
                                      [this] { return (int) getLoopLengthRate(); });
    return noteLengthParameter;
}

QBExposedParameter* QBModulationEngine::getMotionParameter()
{
    motionParameter = makeChoice (engineParameterName ("MOTION MODULATION", index), motionNames, motionStep, 0,
                                  [this] (int i) { setMotion ((QBModulationMotion) i, true); },
                                  [this] { return (int) getMotion(); });
    return motionParameter;
}

QBExposedParameter* QBModulationEngine::getShapeTypeParameter()
{
    shapeParameter = makeChoice (engineParameterName ("SHAPE MODULATION", index), shapeNames, shapeStep, 0,
                                 [this] (int i) { setSelectedShapeType ((QBModulationShapeTypes) i, true); },
                                 [this] { return (int) getSelectedShapeType(); });
    return shapeParameter;
}

QBExposedParameter* QBModulationEngine::getInfinityActiveParameter()
{
    infinityActiveParameter = makeSwitch (engineParameterName ("INFINITY ACTIVE", index),
                                          [this] (bool on) { setInfinityActive (on, true); }, [this] { return isInfinityActive(); });
    return infinityActiveParameter;
}

QBExposedParameter* QBModulationEngine::getInfinityCounterParameter()
{
    constexpr auto top = (float) maximumInfinityCounter;
    // One more step than the maximum, because 0 is a value as well; the default corresponds to a
    // counter of 1.
    auto description = describe (engineParameterName ("INFINITY COUNTER", index), maximumInfinityCounter + 1, 1.0f / top);

    description.setValue = [this, top] (float x) { setInfinityCounter ((juce::uint8) (int) (top * juce::jlimit (0.0f, 1.0f, x)), true); };
    description.getValue = [this, top] { return juce::jlimit (0.0f, 1.0f, (float) getInfinityCounter() / top); };
    description.getText = [top] (float x, int) { return juce::String (juce::roundToInt (top * x)); };
    description.getValueForText = [this, top] (const juce::String& text)
    {
        const auto number = QBParameterText::readNumber (text);
        // A typed number is divided by the maximum and held within 0 to 1, so one above the
        // maximum selects the maximum. Unreadable text gives back the current counter.
        return juce::jlimit (0.0f, 1.0f, number.has_value() ? (float) *number / top : (float) getInfinityCounter() / top);
    };

    infinityCounterParameter = new QBExposedParameter (std::move (description));
    return infinityCounterParameter;
}
