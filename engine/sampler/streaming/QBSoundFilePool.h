#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>

class QBPreloadCache;
class QBReadCache;

/**
    Shares open sample files between the sounds that use them and hands out the handles through
    which voices read. Keeps one waveform thumbnail slot per layer.
*/
class QBSoundFilePool
{
public:
    static constexpr int numThumbnailSlots = 4;

    QBSoundFilePool (juce::AudioFormatManager& formatManager, QBPreloadCache& preloadCache, QBReadCache& readCache);
    ~QBSoundFilePool();

private:
    juce::AudioFormatManager& formatManager;
    QBPreloadCache& preloadCache;
    QBReadCache& readCache;

    JUCE_DECLARE_NON_COPYABLE (QBSoundFilePool)
};
