#include "engine/performance/QBMidiMappingsManager.h"

QBMidiMappingsManager::QBMidiMappingsManager (QBManager& owner)
    : manager (owner)
{
}

void QBMidiMappingsManager::handleMessage (const juce::MidiMessage&)
{
}

void QBMidiMappingsManager::saveToXml (juce::XmlElement& parent, bool) const
{
    parent.createNewChildElement ("Midi");
}

void QBMidiMappingsManager::loadFromXml (const juce::XmlElement*, bool)
{
}
