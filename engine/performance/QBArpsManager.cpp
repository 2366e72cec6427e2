#include "engine/performance/QBArpsManager.h"

QBArpsManager::QBArpsManager (QBManager& owner)
    : manager (owner)
{
}

void QBArpsManager::saveToXml (juce::XmlElement& parent, bool) const
{
    auto* element = parent.createNewChildElement ("ArpsManager");
    element->setAttribute ("loadedPattern", loadedPattern);
    element->setAttribute ("e-currentArpEngine", currentArpEngine);
}

void QBArpsManager::loadFromXml (const juce::XmlElement* element, bool)
{
    if (element == nullptr)
        return;

    loadedPattern = element->getStringAttribute ("loadedPattern");
    currentArpEngine = element->getIntAttribute ("e-currentArpEngine");
}
