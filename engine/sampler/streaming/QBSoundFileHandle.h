#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

class QBSoundFilePool;
struct QBSoundFile;
struct QBSoundFileUser;

/**
    A sample layer's share of a pooled sound file: issued by QBSoundFilePool::getOrCreate and
    given back with QBSoundFilePool::release. Owned by the sample layer. Its preload regions
    are set on the thread that edits the sound list; voices read through it on the audio thread
    (read), which the pool's release must never overlap.
*/
class QBSoundFileHandle
{
public:
    QBSoundFileHandle (QBSoundFilePool& pool, QBSoundFileUser& user,
                       juce::int64 resourceKey, juce::int64 fileId, int layerIndex);

    /** Rebuilds this user's preload block list from the sample region and the loop region, in
        frames, keeping "preloadCacheBuffers" blocks at each end of each. The caller then asks
        the pool to requestPreload. */
    void setPreloadRegions (int startFrame, int endFrame, int loopStartFrame, int loopEndFrame);

    /** Appends the blocks to keep for one region [s, e] with `blocksPerEnd` blocks at each end:
        all of a short region's blocks (the inner ones twice), else its first and last ones. */
    static void appendRegionBlocks (std::vector<juce::int64>& blocks, int startFrame, int endFrame, int blocksPerEnd);

    /** See QBSoundFile::read. */
    void read (juce::AudioBuffer<float>& destination, int numFrames, juce::uint64 position, bool forward);

    /** The file's reference reader: its length, sample rate, channels and metadata (loop points)
        are the sample layer's. */
    const juce::AudioFormatReader& getReader() const noexcept;
    juce::int64 getLengthInFrames() const noexcept;
    double getSampleRate() const noexcept;

    QBSoundFilePool& getPool() const noexcept               { return pool; }
    QBSoundFileUser& getUser() const noexcept               { return user; }
    const std::shared_ptr<QBSoundFile>& getFile() const noexcept;
    juce::int64 getResourceKey() const noexcept             { return resourceKey; }
    juce::int64 getFileId() const noexcept                  { return fileId; }
    int getLayerIndex() const noexcept                      { return layerIndex; }

private:
    QBSoundFilePool& pool;
    QBSoundFileUser& user;
    const juce::int64 resourceKey;
    const juce::int64 fileId;
    const int layerIndex;

    JUCE_DECLARE_NON_COPYABLE (QBSoundFileHandle)
};
