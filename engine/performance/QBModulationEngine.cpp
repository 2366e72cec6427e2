#include "engine/performance/QBModulationEngine.h"

#include "core/QBManager.h"
#include "core/QBPlayhead.h"

QBModulationEngine::QBModulationEngine (QBManager& owner, int engineIndex)
    : manager (owner),
      index (engineIndex)
{
    updatePhaseIncrement();
}

void QBModulationEngine::process (const juce::AudioBuffer<float>& buffer)
{
    phase += phaseIncrement * buffer.getNumSamples();
    phase -= std::floor (phase);
}

void QBModulationEngine::updatePhaseIncrement()
{
    phaseIncrement = frequency / manager.getPlayhead().sampleRate;
}

void QBModulationEngine::reset()
{
    {
        const juce::ScopedLock sl (lock);
        frequency = defaultFrequency;
        retriggerActive = false;
        phase = 0.0;
        updatePhaseIncrement();
    }

    listeners.call ([this] (Listener& l) { l.modulationEngineChanged (this); });
}

float QBModulationEngine::neutralValueFor (const juce::String& targetName)
{
    return targetName.startsWith ("VOLUME") ? 1.0f : 0.0f;
}

std::pair<bool, float> QBModulationEngine::getModulationValueForParameter (const juce::String& targetName, bool) const
{
    // No assignments exist yet: every target reads as bypassed at its neutral value.
    return { true, neutralValueFor (targetName) };
}

void QBModulationEngine::setRetriggerActive (bool shouldRetrigger)
{
    const juce::ScopedLock sl (lock);
    retriggerActive = shouldRetrigger;
}

void QBModulationEngine::retrigger()
{
    const juce::ScopedLock sl (lock);

    if (retriggerActive)
        phase = 0.0;
}

void QBModulationEngine::saveToXml (juce::XmlElement& parent) const
{
    parent.createNewChildElement ("E");
}

void QBModulationEngine::loadFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    listeners.call ([this] (Listener& l) { l.modulationEngineChanged (this); });
}
