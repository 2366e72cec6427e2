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
    {
        {
            const juce::ScopedLock sl (tableLock);

            if (learning && learnName.isNotEmpty())
            {
                controllerAssignments[learnName] = message.getControllerNumber();
                learning = false;
            }
        }

        applyControllerValue (message.getControllerNumber(), message.getControllerValue(), false);
    }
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

//==============================================================================
void QBMidiMappingsManager::learnMidiAssignment (const juce::String& name)
{
    const juce::ScopedLock sl (tableLock);
    learnName = name;
    learning = true;
}

void QBMidiMappingsManager::cancelMidiLearn()
{
    const juce::ScopedLock sl (tableLock);
    learning = false;
}

void QBMidiMappingsManager::clearMidiAssignment (const juce::String& name)
{
    const juce::ScopedLock sl (tableLock);
    controllerAssignments.erase (name);
    learning = false;
}

bool QBMidiMappingsManager::isMapped (const juce::String& name) const
{
    const juce::ScopedLock sl (tableLock);
    return controllerAssignments.count (name) > 0;
}

void QBMidiMappingsManager::attachToModWheel (const juce::String& name, bool inverted)
{
    const juce::ScopedLock sl (tableLock);
    wheelAssignments[name] = inverted;
}

void QBMidiMappingsManager::detachFromModWheel (const juce::String& name)
{
    const juce::ScopedLock sl (tableLock);
    wheelAssignments.erase (name);
}

bool QBMidiMappingsManager::isAttachedToModWheel (const juce::String& name) const
{
    const juce::ScopedLock sl (tableLock);
    return wheelAssignments.count (name) > 0;
}

bool QBMidiMappingsManager::isModWheelInverted (const juce::String& name) const
{
    const juce::ScopedLock sl (tableLock);
    const auto entry = wheelAssignments.find (name);
    return entry != wheelAssignments.end() && entry->second;
}

// An attached target without a range gets the whole range; detaching drops the range with it.
void QBMidiMappingsManager::attachToAftertouch (const juce::String& name)
{
    const juce::ScopedLock sl (tableLock);
    aftertouchRanges.emplace (name, std::make_pair (0.0f, 1.0f));
    attach (aftertouchAssignments, name);
}

void QBMidiMappingsManager::detachFromAftertouch (const juce::String& name)
{
    const juce::ScopedLock sl (tableLock);
    aftertouchRanges.erase (name);
    detach (aftertouchAssignments, name);
}

bool QBMidiMappingsManager::isAttachedToAftertouch (const juce::String& name) const { return holds (aftertouchAssignments, name); }
std::pair<float, float> QBMidiMappingsManager::getAftertouchRange (const juce::String& name) const  { return rangeOf (aftertouchRanges, name); }

void QBMidiMappingsManager::setAftertouchRange (const juce::String& name, float rangeMin, float rangeMax)
{
    const juce::ScopedLock sl (tableLock);
    aftertouchRanges[name] = { rangeMin, rangeMax };
}

void QBMidiMappingsManager::attachToSlide (const juce::String& name)
{
    const juce::ScopedLock sl (tableLock);
    slideRanges.emplace (name, std::make_pair (0.0f, 1.0f));
    attach (slideAssignments, name);
}

void QBMidiMappingsManager::detachFromSlide (const juce::String& name)
{
    const juce::ScopedLock sl (tableLock);
    slideRanges.erase (name);
    detach (slideAssignments, name);
}

bool QBMidiMappingsManager::isAttachedToSlide (const juce::String& name) const { return holds (slideAssignments, name); }
std::pair<float, float> QBMidiMappingsManager::getSlideRange (const juce::String& name) const   { return rangeOf (slideRanges, name); }

void QBMidiMappingsManager::setSlideRange (const juce::String& name, float rangeMin, float rangeMax)
{
    const juce::ScopedLock sl (tableLock);
    slideRanges[name] = { rangeMin, rangeMax };
}

std::pair<float, float> QBMidiMappingsManager::rangeOf (const std::map<juce::String, std::pair<float, float>>& ranges,
                                                         const juce::String& name) const
{
    const juce::ScopedLock sl (tableLock);
    const auto entry = ranges.find (name);
    return entry != ranges.end() ? entry->second : std::make_pair (0.0f, 1.0f);
}

void QBMidiMappingsManager::attach (std::set<juce::String>& table, const juce::String& name)
{
    const juce::ScopedLock sl (tableLock);
    table.insert (name);
}

void QBMidiMappingsManager::detach (std::set<juce::String>& table, const juce::String& name)
{
    const juce::ScopedLock sl (tableLock);
    table.erase (name);
}

bool QBMidiMappingsManager::holds (const std::set<juce::String>& table, const juce::String& name) const
{
    const juce::ScopedLock sl (tableLock);
    return table.count (name) > 0;
}

juce::StringArray QBMidiMappingsManager::getMappedNames() const
{
    const juce::ScopedLock sl (tableLock);
    std::set<juce::String> names (aftertouchAssignments.begin(), aftertouchAssignments.end());
    names.insert (slideAssignments.begin(), slideAssignments.end());

    for (const auto& [name, controller] : controllerAssignments)
        names.insert (name);

    for (const auto& [name, inverted] : wheelAssignments)
        names.insert (name);

    juce::StringArray result;

    for (const auto& name : names)
        result.add (name);

    return result;
}

//==============================================================================
void QBMidiMappingsManager::saveToXml (juce::XmlElement& parent, bool) const
{
    parent.createNewChildElement ("Midi");
}

void QBMidiMappingsManager::loadFromXml (const juce::XmlElement*, bool)
{
}
