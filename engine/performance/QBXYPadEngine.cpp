#include "engine/performance/QBXYPadEngine.h"

#include "core/QBManager.h"
#include "core/QBPlayhead.h"

QBXYPadEngine::QBXYPadEngine (QBManager& owner)
    : manager (owner)
{
    updateMovementIncrement();
}

void QBXYPadEngine::process (const juce::AudioBuffer<float>& buffer)
{
    movementPosition += movementIncrement * buffer.getNumSamples();
    movementPosition -= std::floor (movementPosition);
}

void QBXYPadEngine::updateMovementIncrement()
{
    movementIncrement = movementFrequency / manager.getPlayhead().sampleRate;
}

void QBXYPadEngine::reset()
{
    {
        const juce::ScopedLock sl (lock);
        active = false;
        movementActive = false;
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
