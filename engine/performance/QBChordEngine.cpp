#include "engine/performance/QBChordEngine.h"

QBChordEngine::QBChordEngine (QBManager* owner)
    : manager (owner)
{
}

void QBChordEngine::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
}

void QBChordEngine::processBlock (const juce::MidiBuffer& input, juce::MidiBuffer& output, int)
{
    output.addEvents (input, 0, -1, 0);
}

void QBChordEngine::resetSettings()
{
    enabled = false;
    key = 0;
    scale = 2;
    chordType = 4;
    octaveOffset = 2;
    inversion = 2;
    velocityOffset = 0;
    strumOffset = 0;
    strumOffsetMode = 0;
    bendEnabled = false;
    bendAmount = 0;
}

void QBChordEngine::toXml (juce::XmlElement& element) const
{
    element.setAttribute ("enabled", enabled);
    element.setAttribute ("key", key);
    element.setAttribute ("scale", scale);
    element.setAttribute ("chordType", chordType);
    element.setAttribute ("octaveOffset", octaveOffset);
    element.setAttribute ("inversion", inversion);
    element.setAttribute ("velocityOffset", velocityOffset);
    element.setAttribute ("strumOffset", strumOffset);
    element.setAttribute ("strumOffsetMode", strumOffsetMode);
    element.setAttribute ("bendEnabled", bendEnabled);
    element.setAttribute ("bendAmount", bendAmount);
}

void QBChordEngine::loadFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    enabled = element->getBoolAttribute ("enabled", enabled);
    key = element->getIntAttribute ("key", key);
    scale = element->getIntAttribute ("scale", scale);
    chordType = element->getIntAttribute ("chordType", chordType);
    octaveOffset = element->getIntAttribute ("octaveOffset", octaveOffset);
    inversion = element->getIntAttribute ("inversion", inversion);
    velocityOffset = element->getIntAttribute ("velocityOffset", velocityOffset);
    strumOffset = element->getIntAttribute ("strumOffset", strumOffset);
    strumOffsetMode = element->getIntAttribute ("strumOffsetMode", strumOffsetMode);
    bendEnabled = element->getBoolAttribute ("bendEnabled", bendEnabled);
    bendAmount = element->getIntAttribute ("bendAmount", bendAmount);
    notifyChordSettingsChanged();
}

void QBChordEngine::notifyChordSettingsChanged()
{
    listeners.call ([] (Listener& l) { l.chordSettingsChanged(); });
}
