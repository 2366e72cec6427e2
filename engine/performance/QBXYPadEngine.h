#pragma once

#include "core/qbr/ListenerList.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class QBManager;

/**
    The XY pad: blends the four layers' levels from a position that can move by itself.
    `process` runs once per block on the audio thread, before the modulation engines.
*/
class QBXYPadEngine
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void xyPadChanged() {}
    };

    static constexpr double defaultMovementFrequency = 1.0;

    explicit QBXYPadEngine (QBManager& manager);

    /** Advances the pad's movement by the buffer's length. */
    void process (const juce::AudioBuffer<float>& buffer);

    /** Recomputes the per-sample movement increment from the speed and the playhead's rate. */
    void updateMovementIncrement();

    void reset();

    bool isActive() const noexcept                  { return active; }
    bool isMovementActive() const noexcept          { return movementActive.load(); }
    void setMovementActive (bool shouldMove);
    double getMovementPosition() const noexcept     { return movementPosition; }
    double getMovementIncrement() const noexcept    { return movementIncrement; }

    void saveToXml (juce::XmlElement& parent) const;
    void loadFromXml (const juce::XmlElement* element);

    void addListener (Listener* l)                  { listeners.add (l); }
    void removeListener (Listener* l)               { listeners.remove (l); }

private:
    QBManager& manager;

    bool active = false;
    std::atomic<bool> movementActive { false };
    double movementFrequency = defaultMovementFrequency;
    double movementIncrement = 0.0;
    double movementPosition = 0.0;
    juce::CriticalSection lock;

    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBXYPadEngine)
};
