#include "engine/performance/QBXYPadEngine.h"

#include "core/QBManager.h"
#include "core/QBPlayhead.h"
#include "core/QBProgramKind.h"

QBXYPadEngine::QBXYPadEngine (QBManager& owner)
    : manager (owner)
{
    updateMovementIncrement();
}

void QBXYPadEngine::process (const juce::AudioBuffer<float>& buffer)
{
    movementPosition += movementIncrement.load (std::memory_order_relaxed) * buffer.getNumSamples();
    movementPosition -= std::floor (movementPosition);
}

void QBXYPadEngine::updateMovementIncrement()
{
    movementIncrement.store (movementFrequency / manager.getPlayhead().sampleRate, std::memory_order_relaxed);
}

void QBXYPadEngine::reset()
{
    {
        const juce::ScopedLock sl (lock);
        active = false;
        movementActive = false;
        movementSyncActive = false;
        movementShape = circleShape;
        movementLoopLength = defaultMovementLoopLength;
        movementFrequency = defaultMovementFrequency;
        movementPosition = 0.0;
        updateMovementIncrement();
    }

    listeners.call ([] (Listener& l) { l.xyPadChanged(); });
}

void QBXYPadEngine::setMovementActive (bool shouldMove)
{
    {
        const juce::ScopedLock sl (lock);

        if (movementActive.load() == shouldMove)
            return;

        movementActive.store (shouldMove);
    }

    listeners.call ([] (Listener& l) { l.xyPadChanged(); });
}

void QBXYPadEngine::setActive (bool shouldBeActive)
{
    {
        const juce::ScopedLock sl (lock);

        if (active == shouldBeActive)
            return;

        active = shouldBeActive;
    }

    listeners.call ([] (Listener& l) { l.xyPadChanged(); });
}

void QBXYPadEngine::setPosition (float newAngle, float newDistance)
{
    {
        const juce::ScopedLock sl (lock);
        angle = newAngle;
        distance = newDistance;
    }

    listeners.call ([] (Listener& l) { l.xyPadChanged(); });
}

void QBXYPadEngine::setMovementSyncActive (bool shouldSync)
{
    {
        const juce::ScopedLock sl (lock);

        if (movementSyncActive == shouldSync || QBProgramKind::isStandaloneProgram())
            return;

        movementSyncActive = shouldSync;
    }

    listeners.call ([] (Listener& l) { l.xyPadChanged(); });
}

void QBXYPadEngine::setMovementShapeSelected (juce::uint8 shape)
{
    {
        const juce::ScopedLock sl (lock);
        movementShape = shape;
    }

    listeners.call ([] (Listener& l) { l.xyPadChanged(); });
}

void QBXYPadEngine::setMovementFrequency (double frequency)
{
    {
        const juce::ScopedLock sl (lock);

        if (movementFrequency == frequency)
            return;

        movementFrequency = frequency;
        updateMovementIncrement();
    }

    listeners.call ([] (Listener& l) { l.xyPadChanged(); });
}

void QBXYPadEngine::setMovementLoopLengthRate (juce::uint8 loopLength)
{
    {
        const juce::ScopedLock sl (lock);

        if (movementLoopLength == loopLength)
            return;

        movementLoopLength = loopLength;
    }

    listeners.call ([] (Listener& l) { l.xyPadChanged(); });
}

void QBXYPadEngine::saveToXml (juce::XmlElement& parent) const
{
    auto* element = parent.createNewChildElement ("XYPAD");
    element->setAttribute ("active", active);
}

void QBXYPadEngine::loadFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    {
        const juce::ScopedLock sl (lock);
        active = element->getBoolAttribute ("active", active);
    }

    listeners.call ([] (Listener& l) { l.xyPadChanged(); });
}
