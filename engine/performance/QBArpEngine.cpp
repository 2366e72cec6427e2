#include "engine/performance/QBArpEngine.h"

#include <algorithm>

QBArpEngine::QBArpEngine (QBManager* owner, juce::uint8 index)
    : layerIndex (index),
      manager (owner)
{
    heldNotes.reserve (128);
}

void QBArpEngine::processMidi (const juce::MidiBuffer&)
{
}

void QBArpEngine::renderNextBlock (juce::MidiBuffer&, int)
{
}

void QBArpEngine::flushNoteOffs (int, juce::MidiBuffer&)
{
}

void QBArpEngine::noteOff (int noteNumber)
{
    const auto held = std::find (heldNotes.begin(), heldNotes.end(), noteNumber);

    if (held == heldNotes.end())
        return;

    heldNotes.erase (held);
    heldNoteCount = (int) heldNotes.size();
}

void QBArpEngine::resetToDefaults()
{
    active = false;
    sequencerActive = false;
    noteLength = defaultNoteLength;
    listeners.call ([this] (Listener& l) { l.arpSettingsChanged (this); });
}

void QBArpEngine::toXml (juce::XmlElement& element, bool withoutActive) const
{
    if (! withoutActive)
        element.setAttribute ("active", active);

    element.setAttribute ("sequencerActive", sequencerActive);
    element.setAttribute ("noteLength", (int) noteLength);
}

void QBArpEngine::loadFromXml (const juce::XmlElement* element, bool withoutActive)
{
    if (element == nullptr)
        return;

    if (! withoutActive)
        active = element->getBoolAttribute ("active", active);

    sequencerActive = element->getBoolAttribute ("sequencerActive", sequencerActive);
    noteLength = (juce::uint8) juce::jlimit (0, 20, element->getIntAttribute ("noteLength", noteLength));
    listeners.call ([this] (Listener& l) { l.arpSettingsChanged (this); });
}
