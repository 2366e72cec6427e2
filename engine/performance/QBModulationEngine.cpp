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
        assignments.clear();
        updatePhaseIncrement();
    }

    listeners.call ([this] (Listener& l) { l.modulationEngineChanged (this); });
}

std::optional<QBModulationEngine::Range> QBModulationEngine::rangeFor (const juce::String& targetName)
{
    if (targetName.startsWith ("VOLUME LAYER") || targetName == "VOLUME MASTER")
        return Range { 0.0f, 1.0f, 1.0f };

    if (targetName.startsWith ("PAN LAYER") || targetName == "PAN MASTER")
        return Range { -1.0f, 1.0f, 0.0f };

    if (targetName.startsWith ("OCTAVE LAYER"))
        return Range { -2400.0f, 2400.0f, 0.0f };

    if (targetName.startsWith ("TRANSPOSE LAYER"))
        return Range { -1200.0f, 1200.0f, 0.0f };

    if (targetName.startsWith ("FINE LAYER"))
        return Range { -100.0f, 100.0f, 0.0f };

    return std::nullopt;
}

std::pair<bool, float> QBModulationEngine::getModulationValueForParameter (const juce::String& targetName, bool) const
{
    const auto range = rangeFor (targetName);
    const auto neutral = range.has_value() ? range->neutral : 0.0f;

    if (! range.has_value())
        return { true, neutral };

    const juce::ScopedLock sl (lock);

    for (const auto& assignment : assignments)
    {
        if (assignment.target != targetName)
            continue;

        if (assignment.bypassed)
            return { true, neutral };

        const auto v = juce::jlimit (-1.0f, 1.0f, assignment.amount * output);
        const auto span = range->maximum - range->minimum;
        const auto value = range->minimum + ((v + 1.0f) / 2.0f + assignment.position / 2.0f) * span;
        return { false, juce::jlimit (range->minimum, range->maximum, value) };
    }

    return { true, neutral };
}

void QBModulationEngine::addModulationToParamsList (const Assignment& assignment)
{
    {
        const juce::ScopedLock sl (lock);
        assignments.push_back (assignment);
    }

    listeners.call ([this] (Listener& l) { l.modulationEngineChanged (this); });
}

void QBModulationEngine::removeAllModulations()
{
    {
        const juce::ScopedLock sl (lock);
        assignments.clear();
    }

    listeners.call ([this] (Listener& l) { l.modulationEngineChanged (this); });
}

bool QBModulationEngine::hasAssignments() const
{
    const juce::ScopedLock sl (lock);
    return ! assignments.empty();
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
