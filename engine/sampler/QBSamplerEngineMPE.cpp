#include "engine/sampler/QBSamplerEngineMPE.h"

#include "core/QBManager.h"
#include "engine/sampler/QBLayer.h"

QBSamplerEngineMPE::QBSamplerEngineMPE (juce::MPEInstrument& mpeInstrument, QBManager* owner, QBLayer* owningLayer)
    : QBSamplerEngineBase (mpeInstrument, owner, owningLayer)
{
    manager->getMidiManager().addListener (this);
}

QBSamplerEngineMPE::~QBSamplerEngineMPE()
{
    manager->getMidiManager().removeListener (this);
}

void QBSamplerEngineMPE::allNotesOffForLayer (juce::int8 layerIndex)
{
    if (layer != nullptr && layerIndex == (juce::int8) layer->getIndex())
        turnOffAllVoices (false);
}
