#include "engine/sampler/QBSamplerSound.h"

QBSamplerSound::QBSamplerSound (juce::uint8 owningLayerIndex, int root, int low, int sampleLayers)
    : currentSampleLayer (juce::jmax (1, sampleLayers) - 1),   // so the first sequential step plays layer 0
      layerIndex (owningLayerIndex),
      numSampleLayers (juce::jmax (1, sampleLayers)),
      rootNote (root),
      keyRangeLow (low),
      keyRangeHigh (low + 1)
{
}

bool QBSamplerSound::appliesToNote (int midiNoteNumber)
{
    return coversKey (midiNoteNumber);
}

void QBSamplerSound::setKeyRange (int low, int high)
{
    const juce::ScopedLock sl (lock);
    keyRangeLow.store (low, std::memory_order_relaxed);
    keyRangeHigh.store (high, std::memory_order_relaxed);
}

void QBSamplerSound::setVelocityRange (int low, int high)
{
    const juce::ScopedLock sl (lock);
    velocityRangeLow.store (low, std::memory_order_relaxed);
    velocityRangeHigh.store (high, std::memory_order_relaxed);
}

void QBSamplerSound::setRoundRobinLayer (int layer)
{
    const juce::ScopedLock sl (lock);
    roundRobinLayer.store (layer, std::memory_order_relaxed);
}

void QBSamplerSound::setSampleLayerOrder (int mode)
{
    const juce::ScopedLock sl (lock);
    sampleLayerOrder.store (mode, std::memory_order_relaxed);
}

bool QBSamplerSound::coversKey (int key) const noexcept
{
    return getKeyRangeLow() <= key && key < getKeyRangeHigh();
}

bool QBSamplerSound::coversVelocity (int velocity) const noexcept
{
    return getVelocityRangeLow() <= velocity && velocity <= getVelocityRangeHigh();
}
