#include "engine/performance/QBMidiMappingsManager.h"

#include "core/QBManager.h"
#include "engine/performance/QBMidiManager.h"

QBMidiMappingsManager::QBMidiMappingsManager (QBManager& owner)
    : manager (owner)
{
}

void QBMidiMappingsManager::processMidiMessage (const juce::MidiMessage& message)
{
    if (message.isChannelPressure())
        applyControllerValue (aftertouchSource, message.getChannelPressureValue(), false);
    else if (message.isController())
        applyControllerValue (message.getControllerNumber(), message.getControllerValue(), false);
}

void QBMidiMappingsManager::applyControllerValue (int source, int value, bool fromWheel)
{
    if (! fromWheel && source == modulationWheelSource)
        manager.getMidiManager().setModulationWheel (value);

    const juce::SpinLock::ScopedLockType sl (lock);

    if (numApplied < logCapacity)
        appliedValues[numApplied++] = { source, value, fromWheel };
}

std::vector<QBMidiMappingsManager::AppliedValue> QBMidiMappingsManager::getAppliedValues() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return { appliedValues.begin(), appliedValues.begin() + (std::ptrdiff_t) numApplied };
}

void QBMidiMappingsManager::clearAppliedValues()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    numApplied = 0;
}

void QBMidiMappingsManager::saveToXml (juce::XmlElement& parent, bool) const
{
    parent.createNewChildElement ("Midi");
}

void QBMidiMappingsManager::loadFromXml (const juce::XmlElement*, bool)
{
}
