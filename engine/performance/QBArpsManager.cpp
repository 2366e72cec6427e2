#include "engine/performance/QBArpsManager.h"

namespace
{
    const juce::String currentArpEngineAttribute ("e-currentArpEngine");
    const juce::String loadedPatternAttributePrefix ("loadedPattern");

    juce::String loadedPatternAttribute (int layer)
    {
        return loadedPatternAttributePrefix + juce::String (layer);
    }
}

QBArpsManager::QBArpsManager (QBManager& owner)
    : manager (owner)
{
}

void QBArpsManager::resetLoadedPattern (juce::uint8 layer)
{
    if (layer >= numLayers)
        return;

    loadedPatterns[layer].clear();

    if (layer == getCurrentArpEngine())
        listeners.call ([] (Listener& l) { l.loadedPatternChanged(); });
}

void QBArpsManager::saveToXml (juce::XmlElement& parent, bool asPreset) const
{
    auto* element = parent.createNewChildElement ("ArpsManager");

    if (! asPreset)
        element->setAttribute (currentArpEngineAttribute, getCurrentArpEngine());

    for (int layer = 0; layer < numLayers; ++layer)
        element->setAttribute (loadedPatternAttribute (layer), loadedPatterns[(size_t) layer]);
}

void QBArpsManager::loadFromXml (const juce::XmlElement* element, bool asPreset)
{
    if (element == nullptr)
        return;

    if (! asPreset)
        currentArpEngine.store (element->getIntAttribute (currentArpEngineAttribute, getCurrentArpEngine()));

    for (int layer = 0; layer < numLayers; ++layer)
        loadedPatterns[(size_t) layer] = element->getStringAttribute (loadedPatternAttribute (layer));

    listeners.call ([] (Listener& l) { l.loadedPatternChanged(); });
}
