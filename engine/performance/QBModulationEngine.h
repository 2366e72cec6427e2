#pragma once

#include "core/QBLoopLength.h"
#include "core/qbr/ListenerList.h"
#include "engine/performance/QBModulationParameter.h"
#include "engine/performance/QBModulationRanges.h"
#include "engine/performance/QBModulationTargets.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

class QBManager;
class QBExposedParameter;

/** The engine's signal: five LFO shapes and the step sequence. */
enum class QBModulationShapeTypes : juce::uint8
{
    Sine = 0,
    Triangle = 1,
    Square = 2,
    Saw = 3,
    InvertedSaw = 4,
    Sequencer = 5
};

/** How a shape runs through its cycles: always forward, forward and back, always backward. */
enum class QBModulationMotion : juce::uint8
{
    Loop = 0,
    PingPong = 1,
    Reverse = 2
};

/** What one engine makes of one parameter: left alone (`notApplied`, with the value a reader uses
    then), or moved to `value`. */
struct ModulationValue
{
    bool notApplied = true;
    float value = 0.0f;
};

/**
    One of the four modulation engines: a low-frequency shape or a 32-step sequence that moves
    any number of named targets (layer volume, pan and pitch, master volume and pan, effect-slot
    parameters). It runs free at a rate in hertz or follows the host's position over a musical
    loop length; "infinity" re-randomises the sequence after a number of passes that find the
    selected layer sounding. It owns its target list, its eight host parameters' handles and the
    stored form of its settings.

    Threads: `process` runs on the audio thread once per block and holds `lock` for the whole
    block; an idle engine (no targets, or bypass-all on) returns before taking it. The setters run on the message thread, the host's parameter thread or a state load's
    thread; each takes `lock`, stores, notifies while holding it (queued when not on the message
    thread), reports to its host parameter and releases. `lock` is recursive and guards every
    setting; the settings are atomics as well, so that host reads, the editor and the stored-form
    writer read them without it. The target list is published per edit (`QBModulationTargets`):
    `getModulationValueForParameter` reads it from any thread without the lock and never sees
    an edit half done; the list edits themselves run under `lock`. Nothing that holds `lock` on
    the message thread waits for the audio thread. The retrigger of a note-on takes `lock` on
    the thread that plays the note. A sequence re-randomised off the message thread (infinity,
    on the audio thread) raises a flag that a message-thread timer turns into `sequenceChanged`:
    queueing a call would make the framework's message queue allocate.
*/
class QBModulationEngine : private juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void shapeTypeChanged (QBModulationEngine*, QBModulationShapeTypes) {}
        virtual void syncActiveChanged (QBModulationEngine*, bool) {}
        virtual void loopLengthRateChanged (QBModulationEngine*, QBLoopLength) {}
        virtual void frequencyChanged (QBModulationEngine*, float) {}
        virtual void retriggerActiveChanged (QBModulationEngine*, bool) {}
        virtual void motionChanged (QBModulationEngine*, QBModulationMotion) {}
        virtual void sequenceChanged (QBModulationEngine*) {}
        virtual void modulationParamsChanged (QBModulationEngine*) {}
        virtual void bypassAllActiveChanged (QBModulationEngine*, bool) {}
        virtual void infinityActiveChanged (QBModulationEngine*, bool) {}
        virtual void infinityCounterChanged (QBModulationEngine*, juce::uint8) {}
    };

    using ParameterList = QBModulationTargets::List;

    /** A target name with its entry in the range table, found once so that a lookup made every
        block hashes no text. A name outside the table keeps its text for the slower search. */
    struct TargetKey
    {
        juce::String name;
        int rangeEntry = QBModulationRanges::notFound;
    };

    static constexpr int numSequencerSteps = 32;
    static constexpr int numShapes = 6;
    static constexpr int numMotions = 3;
    static constexpr float defaultFrequency = 1.0f;
    static constexpr float minimumFrequency = 0.1f;       // what the rate control offers
    static constexpr float frequencySpan = 79.9f;         // up to 80 Hz
    static constexpr QBLoopLength defaultLoopLength = QBLoopLength::four;
    static constexpr juce::uint8 maximumInfinityCounter = 64;
    static constexpr juce::uint8 defaultInfinityCounter = 1;
    static constexpr std::array<float, numSequencerSteps> initialSequence {
        0.2f, 0.5f, 0.9f, 0.1f, 0.7f, 0.3f, 0.4f, 0.8f, 0.6f, 0.0f, 0.5f, 0.2f, 0.1f, 0.3f, 0.7f, 0.8f,
        0.4f, 0.9f, 0.6f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.0f, 0.1f, 0.2f
    };
    static constexpr int settingsBlockSize = 13;
    static constexpr int sequenceBlockSize = numSequencerSteps * 4;

    QBModulationEngine (QBManager& manager, juce::uint8 index);
    ~QBModulationEngine() override;

    //==============================================================================
    /** Advances the engine by the buffer's sample count and refreshes every target's value. */
    void process (const juce::AudioBuffer<float>& buffer);

    /** The signal at phase x (cycles), -1 to about 1.0264235. */
    float getShapeValue (float x) const noexcept;

    /** The phase as the shapes read it: forward, backward or alternating with the motion. */
    float foldPhase (float x) const noexcept;

    /** `phaseIncrement` from the frequency and the playhead's current sample rate. */
    void updatePhaseIncrement();

    /** A note started: with retrigger on, the free-running phase starts again at 0. */
    void retrigger();

    //==============================================================================
    // Settings with a host parameter: an equal value does nothing; otherwise stored, notified
    // and, unless fromHost or in the standalone program, reported to the host parameter.
    void setSelectedShapeType (QBModulationShapeTypes shape, bool fromHost);
    void setSyncActive (bool shouldSync, bool fromHost);                   // not in the standalone program
    void setLoopLengthRate (const QBLoopLength& loopLength, bool fromHost); // not in the standalone program
    void setFrequency (float hertz, bool fromHost);
    void setRetriggerActive (bool shouldRetrigger, bool fromHost);
    void setMotion (const QBModulationMotion& newMotion, bool fromHost);
    void setInfinityActive (bool shouldBeActive, bool fromHost);
    void setInfinityCounter (juce::uint8 counter, bool fromHost);

    // Settings without a host parameter: they always store and notify.
    void setBypassAllActive (bool shouldBypassAll);
    void setSequencerLenghtStepsNumber (juce::uint8 numSteps);   // held within 1 to 32
    void setSequencerStepValue (int step, float value);          // step 0 to 31, value held within 0 to 1
    void randomizeSequence();
    void resetSequence();

    QBModulationShapeTypes getSelectedShapeType() const noexcept   { return shapeType.load (std::memory_order_relaxed); }
    bool isSyncActive() const noexcept                  { return syncActive.load (std::memory_order_relaxed); }
    QBLoopLength getLoopLengthRate() const noexcept     { return loopLengthRate.load (std::memory_order_relaxed); }
    float getFrequency() const noexcept                 { return frequency.load (std::memory_order_relaxed); }
    bool isRetriggerActive() const noexcept             { return retriggerActive.load (std::memory_order_relaxed); }
    QBModulationMotion getMotion() const noexcept       { return motion.load (std::memory_order_relaxed); }
    bool isInfinityActive() const noexcept              { return infinityActive.load (std::memory_order_relaxed); }
    juce::uint8 getInfinityCounter() const noexcept     { return infinityCounter.load (std::memory_order_relaxed); }
    bool isBypassAllActive() const noexcept             { return bypassAllActive.load (std::memory_order_relaxed); }
    juce::uint8 getSequencerLengthStepsNumber() const noexcept     { return stepsNumber.load (std::memory_order_relaxed); }
    float getSequencerStepValue (int step) const noexcept;

    float getPhase() const noexcept                     { return phase.load (std::memory_order_relaxed); }
    float getPhaseIncrement() const noexcept            { return phaseIncrement.load (std::memory_order_relaxed); }
    /** The folded phase of the last processed sample, 0 to 1: the editor's play position. */
    float getPosition() const noexcept                  { return position.load (std::memory_order_relaxed); }
    juce::uint8 getPassCount() const noexcept           { return passCount.load (std::memory_order_relaxed); }
    juce::uint8 getCurrentStep() const noexcept         { return currentStep.load (std::memory_order_relaxed); }
    juce::uint8 getIndex() const noexcept               { return index; }

    //==============================================================================
    // The target list. Each edit takes `lock` and ends with `modulationParamsChanged` unless
    // told otherwise. Row indexes outside the list are ignored.

    /** Appends a target unless one of exactly this name exists (then nothing happens). */
    void addModulationToParamsList (const juce::String& name, const QBModulationParameter& parameter, bool notify);
    void removeModulation (int index);
    void removeAllModulations();
    void removeModulationWithName (const juce::String& name);

    /** Removes every target whose name ends in the number layer + 1. */
    void removeModulationsInLayerIndex (juce::uint8 layer);

    /** Replaces the whole list, as it comes. */
    void setModulationParamsList (ParameterList newList);

    void resetParameter (int index, bool notify);
    void resetAllParameters();
    void setAmountForParameter (int index, float amount);                 // notifies also when unchanged
    void setRangePositionForParameter (int index, float rangePosition);  // notifies also when unchanged
    void setBypassActiveForParameter (int index, bool active);           // notifies also when unchanged

    /** The targets now, values included. */
    ParameterList getModulationParamsList() const       { return targets.copy(); }
    int getNumModulationParams() const noexcept         { return targets.size(); }
    bool hasModulations() const noexcept                { return ! targets.isEmpty(); }

    /** Whether a target of exactly this name is in the list, bypassed or not. Any thread. */
    bool hasModulationWithName (const juce::String& name) const     { return targets.contains (name); }

    /** Tells the listeners that the target list changed (for callers that added quietly). */
    void notifyModulationParamsChanged();

    /** The number a target name ends in (a layer target's 1-based layer number), 0 when none. */
    static int getTargetLayerNumber (const juce::String& name);

    //==============================================================================
    /** What this engine makes of a parameter: its value in the parameter's range, or, with
        `normalised`, -1 to 1 across the range. Not applied (with the range's default, or 0 when
        normalised) while bypass-all is on, for "empty", with no target of the name or a bypassed
        one. Any thread; takes no lock and allocates nothing. */
    ModulationValue getModulationValueForParameter (const juce::String& name, bool normalised) const;
    ModulationValue getModulationValueForParameter (const TargetKey& key, bool normalised) const;

    static TargetKey makeTargetKey (const juce::String& name);

    //==============================================================================
    /** The stored form on `element`: "state" (13 bytes), "sequence" (32 floats) and one "P" per
        target. Nothing for a null element. Takes no lock. */
    void saveToXml (juce::XmlElement* element) const;

    /** Reads the stored form through the setters, under `lock`; values out of their ranges are
        held within them. Nothing for a null element. */
    void loadFromXml (const juce::XmlElement* element);

    /** The "INIT" state: no targets, 32 steps, Sine, sync on (plug-ins), retrigger off, 1 Hz,
        loop "4" (plug-ins), Loop. Step values, bypass-all and infinity stay. */
    void resetToDefaults();

    juce::MemoryBlock getSettingsBlock() const;
    juce::MemoryBlock getSequenceBlock() const;

    //==============================================================================
    // Host parameters: each makes the parameter, keeps a handle for the setters' reports and
    // returns it for the processor to own. Plug-ins only.
    QBExposedParameter* getSyncActiveParameter();
    QBExposedParameter* getRetriggerActiveParameter();
    QBExposedParameter* getFrequencyParameter();
    QBExposedParameter* getNoteLengthRateSelectedParameter();
    QBExposedParameter* getMotionParameter();
    QBExposedParameter* getShapeTypeParameter();
    QBExposedParameter* getInfinityActiveParameter();
    QBExposedParameter* getInfinityCounterParameter();

    /** The normalised rate the host sees, 0 to 1. */
    static float frequencyToNormalised (float hertz) noexcept;

    void addListener (Listener* l)                      { listeners.add (l); }
    void removeListener (Listener* l)                   { listeners.remove (l); }
    juce::CriticalSection& getLock() noexcept           { return lock; }

private:
    ModulationValue lookUp (int rangeEntry, const juce::String& name, bool normalised) const;
    float computeSyncedPhase() const noexcept;
    void countInfinityPass (float foldedPhase);
    bool selectedLayerIsSounding() const noexcept;
    void writeTargetValues (float value);

    /** Copies the list, lets `change` edit the copy and publishes it; under `lock`. */
    template <typename Change>
    void editTargets (Change&& change);

    /** Lets `change` edit one row's settings (nothing for a row outside the list). */
    template <typename Change>
    void editTarget (int row, bool notify, Change&& change);

    /** The setter steps: an equal value does nothing; otherwise, under `lock`, the value is
        stored with its extra change, the listeners are told and the host hears of it. */
    template <typename Value, typename Extra>
    void changeSetting (std::atomic<Value>& setting, Value newValue, Extra&& extra,
                        void (Listener::*notification) (QBModulationEngine*, Value),
                        QBExposedParameter* parameter, float normalisedValue, bool fromHost);

    void reportToHost (QBExposedParameter* parameter, float normalisedValue, bool fromHost);
    void notifySequenceChanged();
    void timerCallback() override;
    void applySettingsBlock (const juce::MemoryBlock& block);
    void applySequenceBlock (const juce::MemoryBlock& block);

    QBManager& manager;
    const juce::uint8 index;

    std::atomic<float> phase { 0.0f };            // cycles, free mode
    std::atomic<float> phaseIncrement { 0.0f };   // cycles per sample
    std::atomic<float> position { 0.0f };
    std::atomic<QBModulationShapeTypes> shapeType { QBModulationShapeTypes::Sine };
    std::atomic<bool> syncActive;
    std::atomic<bool> retriggerActive { false };
    std::atomic<float> frequency { defaultFrequency };
    std::atomic<QBLoopLength> loopLengthRate { defaultLoopLength };
    std::atomic<QBModulationMotion> motion { QBModulationMotion::Loop };
    QBModulationTargets targets;
    std::array<std::atomic<float>, numSequencerSteps> sequence;
    std::atomic<juce::uint8> stepsNumber { numSequencerSteps };
    std::atomic<bool> bypassAllActive { false };
    std::atomic<bool> infinityActive { false };
    std::atomic<juce::uint8> infinityCounter { defaultInfinityCounter };
    std::atomic<juce::uint8> passCount { 0 };
    std::atomic<juce::uint8> currentStep { 0 };
    juce::uint8 lastStep = 1;
    std::atomic<bool> randomisedOffMessageThread { false };
    juce::CriticalSection lock;
    qbr::ListenerList<Listener> listeners;

    QBExposedParameter* syncParameter = nullptr;
    QBExposedParameter* retriggerParameter = nullptr;
    QBExposedParameter* frequencyParameter = nullptr;
    QBExposedParameter* noteLengthParameter = nullptr;
    QBExposedParameter* motionParameter = nullptr;
    QBExposedParameter* shapeParameter = nullptr;
    QBExposedParameter* infinityActiveParameter = nullptr;
    QBExposedParameter* infinityCounterParameter = nullptr;

    const QBModulationRanges& ranges;

    JUCE_DECLARE_NON_COPYABLE (QBModulationEngine)
};
