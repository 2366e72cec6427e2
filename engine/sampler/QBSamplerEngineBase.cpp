#include "engine/sampler/QBSamplerEngineBase.h"

QBSamplerEngineBase::QBSamplerEngineBase (juce::MPEInstrument& mpeInstrument, QBManager* owner, QBLayer* owningLayer)
    : juce::MPESynthesiser (mpeInstrument),
      manager (owner),
      layer (owningLayer)
{
}

QBSamplerEngineBase::~QBSamplerEngineBase() = default;
