#pragma once

#include "core/qbr/ListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <utility>
#include <vector>

class QBManager;

/**
    One of the four modulation engines: a free-running (or transport-synced) shape whose value
    moves the parameters assigned to it. `process` runs once per block on the audio thread,
    before the layers; `lock` guards the assignments and the retrigger phase.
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
    bool hasAssignments() const;

    void setRetriggerActive (bool shouldRetrigger);
    bool isRetriggerActive() const noexcept         { return retriggerActive; }
    void retrigger();

    double getFrequency() const noexcept            { return frequency; }
    double getPhase() const noexcept                { return phase; }
    double getPhaseIncrement() const noexcept       { return phaseIncrement; }
    int getIndex() const noexcept                   { return index; }

    void saveToXml (juce::XmlElement& parent) const;
    void loadFromXml (const juce::XmlElement* element);

    void addListener (Listener* l)                  { listeners.add (l); }
    void removeListener (Listener* l)               { listeners.remove (l); }

private:
    struct Range { float minimum, maximum, neutral; };

    /** The range of a target name, or nothing for a name the engines cannot modulate. */
    static std::optional<Range> rangeFor (const juce::String& targetName);

    QBManager& manager;
    const int index;

    double frequency = defaultFrequency;
    double phaseIncrement = 0.0;
    double phase = 0.0;
    bool retriggerActive = false;
    float output = 0.0f;   // the shape's value, -1 to 1, refreshed once per block
    std::vector<Assignment> assignments;
    juce::CriticalSection lock;

    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBModulationEngine)
};
