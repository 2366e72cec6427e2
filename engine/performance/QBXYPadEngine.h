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
    static constexpr juce::uint8 circleShape = 0;
    static constexpr juce::uint8 defaultMovementLoopLength = 8;   // "16"

    explicit QBXYPadEngine (QBManager& manager);

    /** Advances the pad's movement by the buffer's length. */
    void process (const juce::AudioBuffer<float>& buffer);

    /** Recomputes the per-sample movement increment from the speed and the playhead's rate. */
    void updateMovementIncrement();

    void reset();

    bool isActive() const noexcept                  { return active; }
    bool isMovementActive() const noexcept          { return movementActive.load(); }
    void setMovementActive (bool shouldMove);

    // Each setter stores under the lock and notifies; the layers' mixing comes with the pad.
    void setActive (bool shouldBeActive);
    void setPosition (float newAngle, float newDistance);
    /** Refused in the standalone program, which has no host transport to follow. */
    void setMovementSyncActive (bool shouldSync);
    void setMovementShapeSelected (juce::uint8 shape);
    void setMovementFrequency (double frequency);
    void setMovementLoopLengthRate (juce::uint8 loopLength);

    float getAngle() const noexcept                 { return angle; }
    float getDistance() const noexcept              { return distance; }
    bool isMovementSyncActive() const noexcept      { return movementSyncActive; }
    juce::uint8 getMovementShape() const noexcept   { return movementShape; }
    double getMovementFrequency() const noexcept    { return movementFrequency; }
    juce::uint8 getMovementLoopLength() const noexcept  { return movementLoopLength; }
    double getMovementPosition() const noexcept     { return movementPosition; }
    double getMovementIncrement() const noexcept    { return movementIncrement.load (std::memory_order_relaxed); }

    void saveToXml (juce::XmlElement& parent) const;
    void loadFromXml (const juce::XmlElement* element);

    void addListener (Listener* l)                  { listeners.add (l); }
    void removeListener (Listener* l)               { listeners.remove (l); }

private:
    QBManager& manager;

    bool active = false;
    float angle = 0.0f;        // radians
    float distance = 0.0f;     // 1 is the distance of the region's corners
    std::atomic<bool> movementActive { false };
    bool movementSyncActive = false;
    juce::uint8 movementShape = circleShape;
    juce::uint8 movementLoopLength = defaultMovementLoopLength;
    double movementFrequency = defaultMovementFrequency;
    std::atomic<double> movementIncrement { 0.0 };   // written by the setters, read by each block
    double movementPosition = 0.0;
    juce::CriticalSection lock;

    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBXYPadEngine)
};
