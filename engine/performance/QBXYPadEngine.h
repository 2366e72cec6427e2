#pragma once

#include "core/QBLoopLength.h"
#include "core/qbr/ListenerList.h"
#include "engine/performance/QBMovementShapes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>

class QBManager;

/**
    The XY pad: mixes the four layers' volumes from a point held as angle and distance. While the
    pad is active, every change of the point sets the enabled layers' volumes with an
    equal-power law for four (a square), three (a triangle) or two layers (a line). The pad can
    move the point itself along one of eight shapes, free at a rate or synced to the host.

    Threads: the setters, `setPosition`, `reset` and the stored form run on the message thread;
    `process` runs on the audio thread once per block and takes `lock` once for the whole block,
    only while the movement runs (active, movement on, pad released). `lock` (recursive) guards
    every field; the fields the editor reads for display and the layer's volume setter reads
    without it are atomics. `setLayerEnabled` writes its flag without the lock. Lock order: the
    pad's lock, then a layer's lock. Setters notify after releasing the lock, so the audio thread
    never waits on a listener; while the movement runs neither the pad nor the layers it writes
    notify anyone, so nothing is queued from the audio thread.
*/
class QBXYPadEngine
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void positionChanged (float /*angle*/, float /*distance*/) {}
        virtual void activeChanged (bool) {}
        virtual void movementActiveChanged (bool) {}
        virtual void movementSyncActiveChanged (bool) {}
        virtual void movementShapeChanged (QBMovementShapes) {}
        virtual void movementFrequencyChanged (float) {}
        virtual void movementLoopLengthRateChanged (QBLoopLength) {}
        virtual void movementShapeAmplitudeChanged (float) {}
        virtual void layersEnabledChanged() {}
    };

    static constexpr int numLayers = 4;
    static constexpr float defaultMovementFrequency = 1.0f;
    static constexpr QBLoopLength defaultMovementLoopLength = QBLoopLength::sixteen;
    static constexpr float defaultShapeAmplitude = 0.5f;

    explicit QBXYPadEngine (QBManager& manager);

    /** Advances the movement by the buffer's number of samples, one point per sample. */
    void process (const juce::AudioBuffer<float>& buffer);

    /** The prepare step: the per-sample phase advance from the frequency and the playhead's
        sample rate. */
    void updateMovementIncrement();

    /** Back to the movement defaults; the point and the enabled layers stay. */
    void reset();

    /** Stores the point and, while active, mixes the layers from it. */
    void setPosition (float newAngle, float newDistance);
    /** Switching on saves the layer volumes and mixes from the point; switching off gives the
        layers their saved volumes back. */
    void setActive (bool shouldBeActive);
    void setMovementActive (bool shouldMove);
    /** Refused in the standalone program, which has no host transport to follow. */
    void setMovementSyncActive (bool shouldSync);
    /** Notifies even an unchanged shape; `RandomMove` picks a new target. */
    void setMovementShapeSelected (QBMovementShapes shape);
    void setMovementFrequency (float frequency);
    void setMovementLoopLengthRate (QBLoopLength loopLength);
    void setMovementShapeAmplitud (float amplitude);
    /** Two layers always stay enabled; leaving three resets a shape to `Circle`. The point is
        moved into the new region and applied. */
    void setLayerEnabled (int layerIndex, bool enabled);
    /** False while the user holds the point; the movement pauses meanwhile. Notifies nothing. */
    void setPadReleased (bool released);

    bool isActive() const noexcept                      { return active.load(); }
    float getAngle() const noexcept                     { return angle.load (std::memory_order_relaxed); }
    float getDistance() const noexcept                  { return distance.load (std::memory_order_relaxed); }
    bool isMovementActive() const noexcept              { return movementActive.load(); }
    bool isMovementSyncActive() const noexcept          { return movementSyncActive.load(); }
    QBMovementShapes getMovementShape() const noexcept  { return movementShape.load(); }
    float getMovementFrequency() const noexcept         { return movementFrequency.load(); }
    QBLoopLength getMovementLoopLength() const noexcept { return movementLoopLength.load(); }
    float getMovementShapeAmplitud() const noexcept     { return shapeAmplitud.load(); }
    bool isLayerEnabled (int layerIndex) const noexcept { return layerEnabled[(size_t) layerIndex].load(); }
    bool isPadReleased() const noexcept                 { return padReleased.load(); }
    int getNumEnabledLayers() const noexcept;

    // The free-running cycle position (0 to 4) and its advance per sample.
    float getPhase() const noexcept                     { return phase.load (std::memory_order_relaxed); }
    float getPhaseIncrement() const noexcept            { return phaseIncrement.load (std::memory_order_relaxed); }

    juce::CriticalSection& getLock() noexcept           { return lock; }

    /** Fills the "XYPAD" element; nothing for a null one. */
    void saveToXml (juce::XmlElement* element) const;
    /** Reads it back through the setters; a null element leaves the pad as it is. */
    void loadFromXml (const juce::XmlElement* element);

    void addListener (Listener* l)                      { listeners.add (l); }
    void removeListener (Listener* l)                   { listeners.remove (l); }

private:
    using Point = juce::Point<float>;

    /** Sets the enabled layers' volumes from the point (lock held). Returns whether
        `positionChanged` is due. */
    bool mixLayers();
    void applyGains (const std::array<float, numLayers>& gains);
    void storePoint (Point p);
    void notifyPosition (bool due);

    /** One sample of the movement (lock held). */
    void advanceMovement (bool synced, int numEnabled);
    float cyclePosition (bool synced);
    bool shapePoint (float a, bool synced, int numEnabled, Point& point);
    bool fourLayerPoint (float a, float amp, Point& point);
    bool threeLayerPoint (float a, float amp, Point& point);
    bool twoLayerPoint (float a, float amp, Point& point);
    Point randomMovePoint (bool synced, int numEnabled);
    void pickMoveTarget (int numEnabled);
    Point randomPointIn (int numEnabled);
    float loopSamples() const;

    std::array<float, numLayers> savedLayerVolumes { 0.75f, 0.75f, 0.75f, 0.75f };
    QBManager& manager;

    std::atomic<bool> active { false };
    std::atomic<float> angle { 0.0f };       // radians
    std::atomic<float> distance { 0.0f };    // 1 is the distance of the region's corners
    std::atomic<bool> movementActive { false };
    std::atomic<bool> movementSyncActive { false };
    std::atomic<QBMovementShapes> movementShape { QBMovementShapes::Circle };
    std::atomic<float> movementFrequency { defaultMovementFrequency };    // phase units per second
    std::atomic<QBLoopLength> movementLoopLength { defaultMovementLoopLength };
    std::atomic<float> shapeAmplitud { defaultShapeAmplitude };
    std::atomic<bool> padReleased { true };
    std::array<std::atomic<bool>, numLayers> layerEnabled { true, true, true, true };

    std::atomic<float> phase { 0.0f };
    std::atomic<float> phaseIncrement { 0.0f };
    juce::Random random;
    float lastRandomStep = -1.0f;
    Point randomPoint;
    Point moveTarget { 0.5f, 0.5f }, movePrevious { 0.5f, 0.5f };
    float moveProgress = 0.0f;

    juce::CriticalSection lock;
    qbr::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (QBXYPadEngine)
};
