#include "engine/sampler/streaming/QBSoundFilePool.h"

QBSoundFilePool::QBSoundFilePool (juce::AudioFormatManager& formats, QBPreloadCache& preload, QBReadCache& read)
    : formatManager (formats),
      preloadCache (preload),
      readCache (read)
{
}

QBSoundFilePool::~QBSoundFilePool() = default;
