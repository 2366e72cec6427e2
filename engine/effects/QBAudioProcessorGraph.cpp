#include "engine/effects/QBAudioProcessorGraph.h"

#include "core/QBExposedParameter.h"
#include "core/QBIdentifiers.h"
#include "core/QBParameterText.h"

namespace
{
    /** The range of a composite id. Every parameter runs 0 to 1 until the effects bring their
        own ranges; the registration, names and order do not depend on it. */
    juce::NormalisableRange<float> rangeFor (const juce::String&)
    {
        return { 0.0f, 1.0f };
    }
}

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

void QBAudioProcessorGraph::setActive (bool shouldBeActive)
{
    const juce::ScopedLock sl (lock);
    active = shouldBeActive;
}

void QBAudioProcessorGraph::setSlotBypassed (int slot, bool shouldBeBypassed)
{
    if (! juce::isPositiveAndBelow (slot, numSlots))
        return;

    const juce::ScopedLock sl (lock);
    bypassed[(size_t) slot] = shouldBeBypassed;
}

void QBAudioProcessorGraph::setSelectedSlot (int slot)
{
    if (! juce::isPositiveAndBelow (slot, numSlots))
        return;

    {
        const juce::ScopedLock sl (lock);
        slotSelected = slot;
    }

    listeners.call ([this] (Listener& l) { l.selectedSlotChanged (this); });
}

void QBAudioProcessorGraph::copyEffects (juce::XmlElement& destination) const
{
    const juce::ScopedLock sl (lock);
    destination = effects;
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

//==============================================================================
QBExposedParameter* QBAudioProcessorGraph::createParameterGetter (const juce::String& compositeId, int slot, float plainDefault)
{
    const auto range = rangeFor (compositeId);
    const auto defaultValue = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (juce::jlimit (range.start, range.end, plainDefault)));
    const auto blank = compositeId.indexOfChar (' ');
    const auto parameterId = blank < 0 ? juce::String() : compositeId.substring (blank + 1);
    const auto name = isMasterChain() ? QBIds::masterEffectParameterName (compositeId, slot + 1)
                                      : QBIds::layerEffectParameterName (compositeId, layerIndex + 1, slot + 1);

    // Created once per slot and id at registration; the map never moves its values.
    auto& value = parameterValues[(size_t) slot].try_emplace (parameterId, defaultValue).first->second;

    QBExposedParameter::Description description;
    description.name = name;
    description.numSteps = 101;
    description.defaultValue = defaultValue;
    description.setValue = [&value] (float v) { value.store (juce::jlimit (0.0f, 1.0f, v)); };
    description.getValue = [&value] { return value.load(); };
    description.getText = [range] (float v, int) { return juce::String (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v)), 2); };
    description.getValueForText = [range, &value] (const juce::String& text)
    {
        const auto number = QBParameterText::readNumber (text);
        return number.has_value() ? range.convertTo0to1 (juce::jlimit (range.start, range.end, (float) *number)) : value.load();
    };

    auto* parameter = new QBExposedParameter (std::move (description));
    parameters[name] = parameter;
    return parameter;
}

QBExposedParameter* QBAudioProcessorGraph::getParameter (const juce::String& name) const
{
    const auto found = parameters.find (name);
    return found != parameters.end() ? found->second : nullptr;
}

float QBAudioProcessorGraph::getSlotParameterValue (int slot, const juce::String& compositeId) const
{
    if (! juce::isPositiveAndBelow (slot, numSlots))
        return 0.0f;

    const auto blank = compositeId.indexOfChar (' ');
    const auto& values = parameterValues[(size_t) slot];
    const auto found = values.find (blank < 0 ? juce::String() : compositeId.substring (blank + 1));
    return found != values.end() ? found->second.load() : 0.0f;
}
