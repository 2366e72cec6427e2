#include "editor/layers/QBEffectParameters.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"

namespace
{
    QBAudioProcessorGraph* chainOf (QBManager& manager, juce::int8 index)
    {
        return index < 0 ? &manager.getMaster().getEffectChain() : &manager.getLayer (index).getEffectChain();
    }

    juce::String nameOf (juce::int8 index)
    {
        return index < 0 ? juce::String ("MASTER EFFECT") : "LAYER " + juce::String (index + 1) + " EFFECT";
    }
}

QBEffectParameters::QBEffectParameters (QBManager& owner, juce::int8 layerIndex)
    : manager (owner), graph (chainOf (owner, layerIndex)), index (layerIndex),
      plate (&owner, nameOf (layerIndex), layerIndex < 0 ? QBPlaceholderPlate::buttonColourIndex : layerIndex)
{
}

QBEffectParameters::~QBEffectParameters()
{
    stopTimer();
}

void QBEffectParameters::setBypassedLook (bool slotActive)
{
    plate.record ("setBypassedLook " + juce::String (slotActive ? 1 : 0));
    setAlpha (slotActive ? 1.0f : 0.3f);
}

void QBEffectParameters::setEffectType (int effectType)
{
    plate.record ("setEffectType " + juce::String (effectType));
    currentType = effectType;
    repaint();
}

void QBEffectParameters::updateColours()
{
    plate.record ("updateColours");
    repaint();
}

void QBEffectParameters::paint (juce::Graphics& g)
{
    const auto typeName = juce::isPositiveAndBelow (currentType, numEffectTypes)
                              ? QBIds::effectIds[(size_t) currentType] : juce::String();
    plate.label = nameOf (index) + ": " + typeName;
    plate.paint (g, getLocalBounds());
}
