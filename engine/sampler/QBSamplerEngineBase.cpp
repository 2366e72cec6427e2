#include "engine/sampler/QBSamplerEngineBase.h"

QBSamplerEngineBase::QBSamplerEngineBase (juce::MPEInstrument& instrument, QBManager* owner, QBLayer* owningLayer)
    : juce::MPESynthesiser (instrument),
      manager (owner),
      layer (owningLayer)
{
}

QBSamplerEngineBase::~QBSamplerEngineBase() = default;
