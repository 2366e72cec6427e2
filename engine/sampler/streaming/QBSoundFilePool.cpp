#include "engine/sampler/streaming/QBSoundFilePool.h"

#include "engine/sampler/streaming/PromisedLengthCheck.h"
#include "engine/sampler/streaming/QBPreloadCache.h"
#include "engine/sampler/streaming/QBReadCache.h"

#include <array>
#include <cmath>
#include <limits>

namespace
{
    // Up to 64 channels the framework reads into a buffer without a heap block.
    constexpr unsigned int maxChannels = 64;
    constexpr double minSampleRate = 1.0;
    constexpr double maxSampleRate = 10'000'000.0;
    // Below 8 bits a frame of the PCM readers may take no whole byte, which they divide by.
    constexpr unsigned int minBitsPerSample = 8;
    constexpr unsigned int maxBitsPerSample = 64;

    bool isUncompressed (const juce::AudioFormatReader& reader)
    {
        const auto name = reader.getFormatName();
        return name == juce::WavAudioFormat().getFormatName() || name == juce::AiffAudioFormat().getFormatName();
    }

    /** Whether the stream starts like an MP3 file: an ID3 tag or a frame sync. The framework's
        MP3 reader hunts for frames anywhere in a file, so a damaged WAV or AIFF file that the
        other formats refused could otherwise be played as noise. Leaves the position alone. */
    bool startsLikeMp3 (juce::InputStream& stream)
    {
        const auto start = stream.getPosition();
        unsigned char head[3] {};
        const auto got = stream.read (head, (int) sizeof (head));
        stream.setPosition (start);

        if (got < (int) sizeof (head))
            return false;

        const auto isId3 = head[0] == 'I' && head[1] == 'D' && head[2] == '3';
        const auto isFrameSync = head[0] == 0xff && (head[1] & 0xe0) == 0xe0;
        return isId3 || isFrameSync;
    }

    /** Offers the stream to each format in registration order, putting its position back
        between attempts; the first reader wins and owns the stream. */
    std::unique_ptr<juce::AudioFormatReader> findReader (juce::AudioFormatManager& formatManager,
                                                         std::unique_ptr<juce::InputStream>& stream)
    {
        const auto start = stream->getPosition();
        const auto mp3Name = juce::MP3AudioFormat().getFormatName();

        for (int i = 0; i < formatManager.getNumKnownFormats(); ++i)
        {
            auto* format = formatManager.getKnownFormat (i);

            if (format->getFormatName() == mp3Name && ! startsLikeMp3 (*stream))
                continue;

            if (auto* reader = format->createReaderFor (stream.get(), false))
            {
                stream.release();
                return std::unique_ptr<juce::AudioFormatReader> (reader);
            }

            stream->setPosition (start);
        }

        return {};
    }

    /** Passes a format reader's reads on and notes when one got fewer bytes than it asked for,
        which tells a PCM file whose header promises more frames than the file holds. */
    class ShortReadDetector : public juce::InputStream
    {
    public:
        explicit ShortReadDetector (std::unique_ptr<juce::InputStream> sourceToUse) : source (std::move (sourceToUse)) {}

        juce::int64 getTotalLength() override               { return source->getTotalLength(); }
        bool isExhausted() override                         { return source->isExhausted(); }
        juce::int64 getPosition() override                  { return source->getPosition(); }
        bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

        int read (void* destBuffer, int maxBytesToRead) override
        {
            const auto got = source->read (destBuffer, maxBytesToRead);
            shortRead = shortRead || got < maxBytesToRead;
            return got;
        }

        bool shortRead = false;

    private:
        std::unique_ptr<juce::InputStream> source;
    };

    /** Headers come from outside: refuse anything a voice could not read safely. */
    bool isSafeToRead (juce::AudioFormatReader& reader, ShortReadDetector& stream)
    {
        if (reader.numChannels < 1 || reader.numChannels > maxChannels)
            return false;

        if (! std::isfinite (reader.sampleRate) || reader.sampleRate < minSampleRate || reader.sampleRate > maxSampleRate)
            return false;

        if (reader.bitsPerSample < minBitsPerSample || reader.bitsPerSample > maxBitsPerSample)
            return false;

        // The read path works on 32-bit frame positions.
        if (reader.lengthInSamples <= 0 || reader.lengthInSamples > std::numeric_limits<int>::max())
            return false;

        // Compressed files are checked against their header's promise by their own decoders.
        if (! isUncompressed (reader))
            return holdsPromisedLength (reader, stream);

        const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) reader.bitsPerSample / 8;

        if (reader.lengthInSamples > stream.getTotalLength() / bytesPerFrame)
            return false;

        // A truncated file: its last frame is not all there.
        std::array<int, maxChannels> lastFrame {};
        std::array<int*, maxChannels> channels {};

        for (size_t ch = 0; ch < reader.numChannels; ++ch)
            channels[ch] = &lastFrame[ch];

        stream.shortRead = false;

        return reader.read (channels.data(), (int) reader.numChannels, reader.lengthInSamples - 1, 1, false)
               && ! stream.shortRead;
    }

    /** The stream of a thumbnail reader: reads through its own stream while the reader is
        being made, afterwards through the layer's thumbnail slot, reopening the sample there
        when the slot holds another one. Owned by the reader; used on the thread that draws the
        layer's thumbnails, one at a time. */
    class ThumbnailStreamWrapper : public juce::InputStream
    {
    public:
        ThumbnailStreamWrapper (const QBSampleLocation& locationToUse, std::unique_ptr<juce::InputStream> stream,
                                QBSoundFilePool::ThumbnailSlot& slotToUse)
            : location (locationToUse),
              fileId (locationToUse.getFileId()),
              ownStream (std::move (stream)),
              slot (slotToUse),
              totalLength (ownStream->getTotalLength())
        {
        }

        void closeOwnStream()                       { ownStream.reset(); }

        juce::int64 getTotalLength() override       { return totalLength; }
        bool isExhausted() override                 { return position >= totalLength; }
        juce::int64 getPosition() override          { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            position = newPosition;
            return true;
        }

        int read (void* destBuffer, int maxBytesToRead) override
        {
            auto* stream = ownStream.get();

            if (stream == nullptr)
            {
                if (! slot.engaged || slot.fileId != fileId)
                {
                    slot.stream = openSampleStream (location);
                    slot.fileId = fileId;
                    slot.engaged = slot.stream != nullptr;
                }

                stream = slot.stream.get();
            }

            if (stream == nullptr || maxBytesToRead <= 0)
                return 0;

            if (stream->getPosition() != position)
                stream->setPosition (position);

            const auto got = std::max (0, stream->read (destBuffer, maxBytesToRead));
            position += got;
            return got;
        }

    private:
        const QBSampleLocation location;
        const juce::int64 fileId;
        std::unique_ptr<juce::InputStream> ownStream;
        QBSoundFilePool::ThumbnailSlot& slot;
        const juce::int64 totalLength;
        juce::int64 position = 0;
    };
}

std::unique_ptr<juce::AudioFormatReader> createSampleReader (juce::AudioFormatManager& formatManager,
                                                             std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr)
        return {};

    auto* detector = new ShortReadDetector (std::move (stream));
    std::unique_ptr<juce::InputStream> checked (detector);
    auto reader = findReader (formatManager, checked);

    if (reader == nullptr || ! isSafeToRead (*reader, *detector))
        return {};

    return reader;
}

//==============================================================================
QBSoundFilePool::QBSoundFilePool (juce::AudioFormatManager& formats, QBPreloadCache& preload, QBReadCache& read)
    : formatManager (formats),
      preloadCache (preload),
      readCache (read)
{
}

QBSoundFilePool::~QBSoundFilePool()
{
    clear();
}

std::shared_ptr<QBSoundFile> QBSoundFilePool::open (const QBSampleLocation& location, juce::int64 resourceKey, juce::int64 fileId)
{
    auto& resource = resources[resourceKey];

    // The resource stays in the map even when this sample fails: its other samples may open.
    if (resource == nullptr)
        resource = QBSoundResource::create (location);

    auto file = std::make_shared<QBSoundFile>();
    file->resource = resource;
    file->fileId = fileId;

    for (int i = 0; i < QBSoundResource::numWorkerStreams; ++i)
    {
        file->workerReaders[(size_t) i] = createSampleReader (formatManager, resource->openStream (location, i));

        if (file->workerReaders[(size_t) i] == nullptr)
            return {};
    }

    auto shared = createSampleReader (formatManager, resource->openSharedStream (location));

    if (shared == nullptr)
        return {};

    file->sharedReader = std::make_unique<ReentrantReader> (std::move (shared));
    return file;
}

std::unique_ptr<QBSoundFileHandle> QBSoundFilePool::getOrCreate (const QBSampleLocation& location, int layerIndex)
{
    const auto resourceKey = location.getResourceKey();
    const auto fileId = location.getFileId();

    std::shared_ptr<QBSoundFile> file;

    if (const auto existing = users.find (fileId); existing != users.end())
        file = existing->second->file;
    else
        file = open (location, resourceKey, fileId);

    if (file == nullptr)
        return {};

    auto user = std::make_unique<QBSoundFileUser>();
    user->file = std::move (file);

    auto& registered = *users.emplace (fileId, std::move (user))->second;
    return std::make_unique<QBSoundFileHandle> (*this, registered, resourceKey, fileId, layerIndex);
}

void QBSoundFilePool::release (std::unique_ptr<QBSoundFileHandle> handle)
{
    if (handle == nullptr)
        return;

    const auto fileId = handle->getFileId();
    auto [first, last] = users.equal_range (fileId);

    auto found = std::find_if (first, last, [&] (const auto& entry) { return entry.second.get() == &handle->getUser(); });
    jassert (found != last);

    if (found != last)
    {
        auto& user = *found->second;
        user.preloadBlocks.clear();

        if (std::distance (first, last) > 1)
        {
            // The others' wishes stay; this user's go.
            requestPreload (user.file, fileId);
        }
        else
        {
            // Marked first, so that read-ahead still queued for it cannot bring its blocks back.
            user.file->released = true;
            preloadCache.removeRequestsFor (*user.file);
            readCache.removeFile (fileId);
        }

        users.erase (found);
    }

    if (const auto resource = resources.find (handle->getResourceKey());
        resource != resources.end() && resource->second.use_count() == 1)
        resources.erase (resource);
}

void QBSoundFilePool::requestPreload (const std::shared_ptr<QBSoundFile>& file, juce::int64 fileId)
{
    if (file == nullptr)
        return;

    std::vector<juce::int64> blocks;
    auto [first, last] = users.equal_range (fileId);

    for (auto it = first; it != last; ++it)
        blocks.insert (blocks.end(), it->second->preloadBlocks.begin(), it->second->preloadBlocks.end());

    preloadCache.request (file, std::move (blocks));
}

void QBSoundFilePool::requestAllPreloads()
{
    for (auto it = users.begin(); it != users.end(); it = users.upper_bound (it->first))
        requestPreload (it->second->file, it->first);
}

void QBSoundFilePool::purgeUnusedResources()
{
    std::erase_if (resources, [] (const auto& entry) { return entry.second.use_count() == 1; });
}

std::unique_ptr<juce::AudioFormatReader> QBSoundFilePool::createThumbnailReader (const QBSampleLocation& location, int layerIndex)
{
    if (! juce::isPositiveAndBelow (layerIndex, numThumbnailSlots))
        return {};

    auto stream = openSampleStream (location);

    if (stream == nullptr)
        return {};

    auto wrapper = std::make_unique<ThumbnailStreamWrapper> (location, std::move (stream), thumbnailSlots[(size_t) layerIndex]);
    auto* wrapperPointer = wrapper.get();

    auto reader = createSampleReader (formatManager, std::move (wrapper));

    if (reader != nullptr)
        wrapperPointer->closeOwnStream();

    return reader;
}

void QBSoundFilePool::clear()
{
    for (auto& slot : thumbnailSlots)
        slot = {};

    users.clear();
    resources.clear();
}
