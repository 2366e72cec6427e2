#pragma once

#include "core/qbr/ListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>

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

    QBModulationEngine (QBManager& manager, int index);

    /** Advances the engine by the buffer's length and refreshes its output. */
    void process (const juce::AudioBuffer<float>& buffer);

    /** Recomputes the per-sample phase increment from the frequency and the playhead's rate. */
    void updatePhaseIncrement();

    void reset();

    /** The value the engine gives to a target, in the target's own range, and whether the target
        is bypassed. A name the engine does not modulate gives (true, neutral value). */
    std::pair<bool, float> getModulationValueForParameter (const juce::String& targetName, bool normalised) const;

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
    static float neutralValueFor (const juce::String& targetName);

    QBManager& manager;
    const int index;

    double frequency = defaultFrequency;
    double phaseIncrement = 0.0;
    double phase = 0.0;
    bool retriggerActive = false;
    juce::CriticalSection lock;

    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBModulationEngine)
};
