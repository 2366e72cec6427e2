#pragma once

#include "core/qbr/ListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QBManager;
class QBExposedParameter;

/**
    One of the four modulation engines: a free-running (or transport-synced) shape whose value
    moves the parameters assigned to it. `process` runs once per block on the audio thread,
    before the layers; `lock` guards the assignments, the retrigger phase and the settings.
    The settings' setters run on the message thread or the host's parameter thread; the eight
    host parameters read the settings through atomics.
*/
class QBModulationEngine
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void modulationEngineChanged (QBModulationEngine*) {}
    };

    static constexpr double defaultFrequency = 1.0;
    static constexpr double minimumFrequency = 0.1;
    static constexpr double maximumFrequency = 80.0;
    static constexpr int numNoteLengths = 9;
    static constexpr int defaultNoteLength = 6;   // "4"
    static constexpr int numMotions = 3;
    static constexpr int numShapes = 6;
    static constexpr int maximumInfinityCounter = 64;
    static constexpr int defaultInfinityCounter = 1;
    static constexpr int numSequencerSteps = 32;
    static constexpr float defaultStepValue = 0.5f;

    /** One target the engine moves: its name ("PAN LAYER 2", "VOLUME MASTER", ...), the amount
        of the engine's output it takes, and its position (offset within the target's range). */
    struct Assignment
    {
        juce::String target;
        float amount = 1.0f;
        float position = 0.0f;
        bool bypassed = false;
    };

    QBModulationEngine (QBManager& manager, int index);

    /** Advances the engine by the buffer's length and refreshes its output. */
    void process (const juce::AudioBuffer<float>& buffer);

    /** Recomputes the per-sample phase increment from the frequency and the playhead's rate. */
    void updatePhaseIncrement();

    void reset();

    /** The value the engine gives to a target, in the target's own range, and whether the target
        is bypassed. A name the engine does not modulate gives (true, neutral value). */
    std::pair<bool, float> getModulationValueForParameter (const juce::String& targetName, bool normalised) const;

    /** Appends an assignment and notifies the listeners. */
    void addModulationToParamsList (const Assignment& assignment);
    void removeAllModulations();
    void removeModulationWithName (const juce::String& name);
    bool hasAssignments() const;

    /** A copy of the assignments, in order. */
    std::vector<Assignment> getAssignments() const;

    /** Replaces the whole list, as it comes, and notifies the listeners. */
    void setModulationParamsList (std::vector<Assignment> newAssignments);

    /** Removes every assignment whose target name ends in the number layerIndex + 1, keeping the
        others in order, and notifies the listeners (only when there were assignments). */
    void removeModulationsInLayerIndex (int layerIndex);

    /** The number a target name ends in (a layer target's 1-based layer number), or 0 when it
        ends in no digit. */
    static int getTargetLayerNumber (const juce::String& targetName);

    // Settings mirrored to the host parameters (fromHost: the change came from the host).
    void setSyncActive (bool shouldSync, bool fromHost);
    void setFrequency (double newFrequency, bool fromHost);
    void setLoopLengthRate (int noteLengthIndex, bool fromHost);
    void setMotion (int motionIndex, bool fromHost);
    void setSelectedShapeType (int shapeIndex, bool fromHost);
    void setInfinityActive (bool shouldBeActive, bool fromHost);
    void setInfinityCounter (int counter, bool fromHost);
    bool isSyncActive() const noexcept              { return syncActive.load(); }
    int getLoopLengthRate() const noexcept          { return noteLength.load(); }
    int getMotion() const noexcept                  { return motion.load(); }
    int getSelectedShapeType() const noexcept       { return shape.load(); }
    bool isInfinityActive() const noexcept          { return infinityActive.load(); }
    int getInfinityCounter() const noexcept         { return infinityCounter.load(); }

    // Host parameters: each creates the parameter, keeps its pointer and returns it.
    QBExposedParameter* getSyncActiveParameter();
    QBExposedParameter* getRetriggerActiveParameter();
    QBExposedParameter* getFrequencyParameter();
    QBExposedParameter* getNoteLengthRateSelectedParameter();
    QBExposedParameter* getMotionParameter();
    QBExposedParameter* getShapeTypeParameter();
    QBExposedParameter* getInfinityActiveParameter();
    QBExposedParameter* getInfinityCounterParameter();

    // Settings without a host parameter: they always store and notify.
    void setBypassAllActive (bool shouldBypassAll);
    void setSequencerLenghtStepsNumber (int numSteps);
    void setSequencerStepValue (int step, float value);
    bool isBypassAllActive() const noexcept         { return bypassAllActive.load(); }
    int getSequencerLengthStepsNumber() const noexcept  { return stepsNumber.load(); }
    float getSequencerStepValue (int step) const;

    void setRetriggerActive (bool shouldRetrigger, bool fromHost = false);
    bool isRetriggerActive() const noexcept         { return retriggerActive.load(); }
    void retrigger();

    double getFrequency() const noexcept            { return frequency.load(); }
    double getPhase() const noexcept                { return phase; }
    double getPhaseIncrement() const noexcept       { return phaseIncrement.load (std::memory_order_relaxed); }
    int getIndex() const noexcept                   { return index; }

    void saveToXml (juce::XmlElement& parent) const;
    void loadFromXml (const juce::XmlElement* element);

    void addListener (Listener* l)                  { listeners.add (l); }
    void removeListener (Listener* l)               { listeners.remove (l); }

private:
    struct Range { float minimum, maximum, neutral; };

    /** The range of a target name, or nothing for a name the engines cannot modulate. */
    static std::optional<Range> rangeFor (const juce::String& targetName);

    /** Stores a setting under the lock, notifies, and mirrors it to the host parameter. */
    template <typename Value>
    void storeSetting (std::atomic<Value>& setting, Value value, bool fromHost, QBExposedParameter* parameter, float normalisedValue);

    QBExposedParameter* makeChoiceParameter (const juce::String& name, const juce::StringArray& choices, int defaultChoice,
                                             std::function<void (int)> set, std::function<int()> get);

    QBManager& manager;
    const int index;

    std::atomic<double> frequency { defaultFrequency };
    std::atomic<double> phaseIncrement { 0.0 };   // written by the rate's setter, read by each block
    double phase = 0.0;
    std::atomic<bool> retriggerActive { false };
    std::atomic<bool> syncActive { false };
    std::atomic<int> noteLength { defaultNoteLength };
    std::atomic<int> motion { 0 };
    std::atomic<int> shape { 0 };
    std::atomic<bool> infinityActive { false };
    std::atomic<int> infinityCounter { defaultInfinityCounter };
    std::atomic<bool> bypassAllActive { false };
    std::atomic<int> stepsNumber { numSequencerSteps };
    std::array<float, numSequencerSteps> sequence;
    float output = 0.0f;   // the shape's value, -1 to 1, refreshed once per block
    std::vector<Assignment> assignments;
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

    JUCE_DECLARE_NON_COPYABLE (QBModulationEngine)
};
