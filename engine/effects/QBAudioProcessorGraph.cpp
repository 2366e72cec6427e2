#include "engine/effects/QBAudioProcessorGraph.h"

QBAudioProcessorGraph::QBAudioProcessorGraph (QBManager* owner, juce::int8 index)
    : manager (owner),
      layerIndex (index)
{
}

QBAudioProcessorGraph::~QBAudioProcessorGraph() = default;

void QBAudioProcessorGraph::prepare (double, int, int)
{
}

void QBAudioProcessorGraph::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    // Every slot is empty until the effects exist: the audio passes unchanged.
}

void QBAudioProcessorGraph::applyModulations()
{
}

void QBAudioProcessorGraph::rebuildSlots (int slot, int effectType, bool rebuild)
{
    if (! juce::isPositiveAndBelow (slot, numSlots))
        return;

    {
        const juce::ScopedLock sl (lock);
        slotTypes[(size_t) slot] = effectType;

        if (rebuild)
            slotSelected = slot;

        modulationEffects = effects;
        modulationEffects.setTagName ("ModulationEffects");
    }
}

void QBAudioProcessorGraph::loadSlotsFromXml (const juce::XmlElement& newEffects)
{
    const juce::ScopedLock sl (lock);
    effects = newEffects;
    effects.setTagName ("Effects");
    slotTypes.fill (0);

    for (auto* slotElement : newEffects.getChildWithTagNameIterator ("S"))
    {
        const auto slot = slotElement->getIntAttribute ("SlotNum", -1);

        if (juce::isPositiveAndBelow (slot, numSlots))
            slotTypes[(size_t) slot] = juce::jlimit (0, 11, slotElement->getIntAttribute ("type"));
    }
}

void QBAudioProcessorGraph::saveToXml (juce::XmlElement& element) const
{
    const juce::ScopedLock sl (lock);
    auto* fx = element.createNewChildElement ("fx");

    for (int slot = 0; slot < numSlots; ++slot)
        fx->createNewChildElement ("s")->setAttribute ("type", slotTypes[(size_t) slot]);

    element.setAttribute ("slotSelected", slotSelected);
}

void QBAudioProcessorGraph::loadFromXml (const juce::XmlElement& element)
{
    const juce::ScopedLock sl (lock);
    slotSelected = juce::jlimit (0, numSlots - 1, element.getIntAttribute ("slotSelected", slotSelected));
}
