#pragma once

#include <juce_core/juce_core.h>

class QBManager;

/** The arpeggiator pattern library. Message thread. */
class QBArpsManager
{
public:
    explicit QBArpsManager (QBManager& manager);

    void saveToXml (juce::XmlElement& parent, bool asPreset) const;
    void loadFromXml (const juce::XmlElement* element, bool asPreset);

private:
    QBManager& manager;
    juce::String loadedPattern;
    int currentArpEngine = 0;

    JUCE_DECLARE_NON_COPYABLE (QBArpsManager)
};
