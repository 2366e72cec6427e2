/*
 * Serves a voice's reads from a private copy of one block, refilled when a read moves to another
 * block or file. read turns the position into a file frame and copies block by block, with stage
 * fetching each new block through QBSoundFile::fill; it then reverses the frames if needed and
 * schedules read-ahead. The held block and the read-ahead mark carry over between reads until
 * reset.
 */
#include "engine/sampler/streaming/QBSoundFileCursor.h"

#include "engine/sampler/streaming/QBSoundFile.h"
#include "engine/sampler/streaming/QBSoundFileHandle.h"

#include <algorithm>

QBSoundFileCursor::QBSoundFileCursor()
    : block (2, QBSoundFile::framesPerBlock)
{
}

void QBSoundFileCursor::reset() noexcept
{
    blockFile = nullptr;
    blockIndex = -1;
    blockFrames = 0;
    lastReadAheadBlock = -1;
    lastFromReadCache = false;
}

void QBSoundFileCursor::read (QBSoundFileHandle& handle, juce::AudioBuffer<float>& destination, int numFrames,
                              juce::uint64 position, bool forward)
{
    auto& user = handle.getUser();
    auto* file = user.file.get();

    if (file == nullptr || destination.getNumChannels() <= 0)
        return;

    jassert (numFrames >= 0 && numFrames <= destination.getNumSamples());
    const auto n = juce::jlimit (0, destination.getNumSamples(), numFrames);
    const auto start = QBSoundFile::firstFileFrame (position, n, file->getLengthInFrames(), forward);

    if (start < 0)
    {
        destination.clear (0, n);
        return;
    }

    const auto numChannels = std::min (destination.getNumChannels(), block.getNumChannels());

    for (int done = 0; done < n;)
    {
        const auto frame = start + done;
        const auto index = frame >> QBSoundFile::blockShift;

        if (file != blockFile || index != blockIndex)
            stage (handle, index);

        const auto offset = (int) (frame - (index << QBSoundFile::blockShift));
        // A request across a block edge takes several turns: 24 frames from frame 500 copy 12 from
        // block 0, then 12 from block 1.
        const auto count = std::min (n - done, blockFrames - offset);

        for (int c = 0; c < numChannels; ++c)
            destination.copyFrom (c, done, block, c, offset, count);

        // A third channel, should a destination have one, gets the second, as the caches give it.
        for (int c = numChannels; c < destination.getNumChannels(); ++c)
            destination.copyFrom (c, done, block, numChannels - 1, offset, count);

        done += count;
    }

    // Blocks are copied in file order, so the whole request is turned round once, at the end.
    if (n > 0 && ! forward)
        destination.reverse (0, n);

    QBSoundFile::scheduleReadAhead (handle.getPool(), user, lastReadAheadBlock, position, start + n, forward);
}

void QBSoundFileCursor::stage (QBSoundFileHandle& handle, juce::int64 index)
{
    auto& user = handle.getUser();
    const auto first = index << QBSoundFile::blockShift;

    blockFile = user.file.get();
    blockIndex = index;
    // The file's last block may be short: in a file of 1000 frames, block 1 holds 1000 - 512 =
    // 488.
    blockFrames = (int) std::min ((juce::int64) QBSoundFile::framesPerBlock, blockFile->getLengthInFrames() - first);
    // A single frame from the read cache is enough to have it asked first for the next block.
    lastFromReadCache = QBSoundFile::fill (handle.getPool(), user, block, blockFrames, first, lastFromReadCache) > 0;
}
