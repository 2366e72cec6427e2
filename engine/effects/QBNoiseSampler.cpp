#include "engine/effects/QBNoiseSampler.h"

QBNoiseSampler::QBNoiseSampler (QBManager* owner, juce::uint8 chainLayerIndex)
    : QBProcessorBase (effectNoise),
      manager (owner),
      layerIndex (chainLayerIndex)
{
}

QBNoiseSampler::~QBNoiseSampler() = default;
