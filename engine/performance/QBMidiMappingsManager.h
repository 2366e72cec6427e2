#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class QBManager;

/**
    The controller mappings: incoming controllers applied to layer and master controls. Called on
    the audio thread for every incoming message, before the layers see it.
*/
class QBMidiMappingsManager
{
public:
    explicit QBMidiMappingsManager (QBManager& manager);

    /** Applies a message to the mapped controls; a message that no mapping names changes nothing. */
    void handleMessage (const juce::MidiMessage& message);

    void saveToXml (juce::XmlElement& parent, bool asPreset) const;
    void loadFromXml (const juce::XmlElement* element, bool asPreset);

private:
    QBManager& manager;

    JUCE_DECLARE_NON_COPYABLE (QBMidiMappingsManager)
};
