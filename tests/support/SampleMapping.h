#pragma once

#include "core/QBManager.h"
#include "core/QBProcessor.h"
#include "engine/sampler/QBLayer.h"
#include "engine/sampler/QBSamplerEngineMPE.h"
#include "engine/sampler/QBSoundsManager.h"

#include <vector>

/**
    Maps a sample file over the keys [low, high) of one layer of a processor, as the sound list
    maps a file: a handle from the manager's sound-file pool, a sound made for the root key, added
    with addSound, then the engine's settings and back-ends brought up to date. Returns the sound,
    or null when the file cannot be opened. Message thread; the processor should be prepared
    first, so that repitching sounds get their stretchers at the playback rate.
*/
inline QBSamplerSound* mapSampleFile (QBProcessor& processor, int layerIndex, const juce::File& file,
                                      int low, int high, int rootKey = 60, juce::uint8 repitchMode = 0)
{
    auto& manager = processor.getManager();
    auto& engine = manager.getLayer (layerIndex).getSamplerEngine();
    const auto location = QBSampleLocation::fromFile (file);

    std::vector<QBSamplerSound::SampleLayerInput> inputs;
    inputs.push_back ({ location, manager.getSoundFilePool().getOrCreate (location, layerIndex), 0 });

    auto sound = QBSamplerSound::create (manager.getSoundFilePool(), std::move (inputs), rootKey, (juce::uint8) layerIndex);

    if (sound == nullptr)
        return nullptr;

    sound->setKeyRange (low, high);
    sound->repitchMode.store (repitchMode);
    engine.getSounds().addSound (sound);
    engine.applySettingsToSounds();   // as the sound list does once it has loaded sounds
    return sound.get();
}
