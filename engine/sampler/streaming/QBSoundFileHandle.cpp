/*
 * Ties a sample layer to its user record in the pool: works out which blocks to preload and passes
 * reads and file queries on. setPreloadRegions only rewrites the list in that record; the pool
 * merges the lists of a file's users when requestPreload is called. The pool owns the record and
 * erases it on release, so the reference held here is good only until then.
 */
#include "engine/sampler/streaming/QBSoundFileHandle.h"

#include "core/QBSettings.h"
#include "engine/sampler/streaming/QBSoundFile.h"

#include <algorithm>

QBSoundFileHandle::QBSoundFileHandle (QBSoundFilePool& poolToUse, QBSoundFileUser& userToUse,
                                      juce::int64 resourceKeyToUse, juce::int64 fileIdToUse, int layer)
    : pool (poolToUse),
      user (userToUse),
      resourceKey (resourceKeyToUse),
      fileId (fileIdToUse),
      layerIndex (layer)
{
}

void QBSoundFileHandle::setPreloadRegions (int startFrame, int endFrame, int loopStartFrame, int loopEndFrame)
{
    // The settings panel offers 8 to 256; the file may hold anything.
    const auto blocksPerEnd = QBSettings::getInstance().getPreloadCacheBuffers();

    user.preloadBlocks.clear();
    appendRegionBlocks (user.preloadBlocks, startFrame, endFrame, blocksPerEnd);
    appendRegionBlocks (user.preloadBlocks, loopStartFrame, loopEndFrame, blocksPerEnd);
}

void QBSoundFileHandle::appendRegionBlocks (std::vector<juce::int64>& blocks, int startFrame, int endFrame, int blocksPerEnd)
{
    // Widened to 64 bits so that first + length cannot overflow; a negative setting counts as
    // zero.
    const auto length = (juce::int64) std::max (0, blocksPerEnd);

    if (length == 0)
        return;

    const auto first = (juce::int64) (startFrame >> QBSoundFile::blockShift);
    const auto last = std::max (first, (juce::int64) (endFrame >> QBSoundFile::blockShift));

    // Head: the blocks a note starts in. Tail: the ones ending with the block that holds the
    // end frame, where reverse playback starts.
    const auto headEnd = last - first > length ? std::min (first + length, last) : last;

    // With 8 blocks per end, a region over blocks 0 to 99 gives 0 to 7 here and 92 to 99 below;
    // one over blocks 0 to 5 gives 0 to 4, then 1 to 5.
    for (auto b = first; b < headEnd; ++b)
        blocks.push_back (b);

    for (auto b = std::max (first, last - length) + 1; b <= last; ++b)
        blocks.push_back (b);
}

void QBSoundFileHandle::read (juce::AudioBuffer<float>& destination, int numFrames, juce::uint64 position, bool forward)
{
    // This path uses the read-ahead mark in the user record, not a cursor's own.
    QBSoundFile::read (pool, user, destination, numFrames, position, forward);
}

const juce::AudioFormatReader& QBSoundFileHandle::getReader() const noexcept
{
    // The pool issues a handle only once the file and its shared reader have opened, so neither
    // pointer is null here.
    return *user.file->sharedReader;
}

juce::int64 QBSoundFileHandle::getLengthInFrames() const noexcept
{
    return user.file->getLengthInFrames();
}

double QBSoundFileHandle::getSampleRate() const noexcept
{
    return user.file->getSampleRate();
}

const std::shared_ptr<QBSoundFile>& QBSoundFileHandle::getFile() const noexcept
{
    return user.file;
}
