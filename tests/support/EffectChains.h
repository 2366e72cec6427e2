#pragma once

#include "core/QBEffectType.h"
#include "core/QBExposedParameter.h"
#include "core/QBManager.h"
#include "engine/effects/QBAudioProcessorGraph.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBMaster.h"

#include <stdexcept>
#include <vector>

/** The instrument's five effect chains: the master's, then the layers' in order. */
inline std::vector<QBAudioProcessorGraph*> allEffectChains (QBManager& manager)
{
    std::vector<QBAudioProcessorGraph*> chains { &manager.getMaster().getEffectChain() };

    for (int i = 0; i < QBManager::numLayers; ++i)
        chains.push_back (&manager.getLayer (i).getEffectChain());

    return chains;
}

/** Puts an effect of each type in turn in every slot of the five chains. */
inline void fillEveryEffectSlot (QBManager& manager)
{
    int type = 0;

    for (auto* chain : allEffectChains (manager))
        for (int slot = 0; slot < QBAudioProcessorGraph::numSlots; ++slot)
            chain->rebuildSlots (slot, 1 + type++ % (numEffectTypes - 1), true);
}

/** The effect host parameter of this name, whichever chain holds it. */
inline QBExposedParameter& findEffectHostParameter (QBManager& manager, const juce::String& name)
{
    for (auto* chain : allEffectChains (manager))
        if (auto* found = chain->getParameter (name))
            return *found;

    throw std::runtime_error ("no parameter " + name.toStdString());
}
