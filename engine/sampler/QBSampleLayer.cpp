#include "engine/sampler/QBSampleLayer.h"

#include "engine/sampler/QBTempoDetection.h"

std::optional<QBSampleLayer> QBSampleLayer::create (const QBSampleLocation& location,
                                                     std::unique_ptr<QBSoundFileHandle> handle, int tempo)
{
    if (handle == nullptr)
        return std::nullopt;

    if (tempo <= 0)
        tempo = detectTempo (location, handle->getLengthInFrames(), handle->getSampleRate());

    return QBSampleLayer (location, std::move (handle), tempo);
}

int QBSampleLayer::detectTempo (const QBSampleLocation& location, juce::int64 lengthInFrames, double sampleRate)
{
    // Only the name is read: an archived sample is named by its entry, not by the archive.
    const auto named = location.isArchived()
                           ? juce::File ("/" + location.entryName.fromLastOccurrenceOf ("/", false, false))
                           : location.file;
    return detectSampleTempo (named, lengthInFrames, sampleRate);
}

QBSampleLayer::QBSampleLayer (const QBSampleLocation& where, std::unique_ptr<QBSoundFileHandle> h, int bpm)
    : location (where),
      // An archived sample's path is the archive's, a backslash and the entry name.
      path (where.isArchived() ? juce::File (where.file.getFullPathName() + "\\" + where.entryName) : where.file),
      handle (std::move (h)),
      tempo (juce::jmax (1, bpm))
{
}

QBSampleLayer::QBSampleLayer (QBSampleLayer&& other) noexcept
    : location (std::move (other.location)),
      path (std::move (other.path)),
      handle (std::move (other.handle)),
      tempo (other.tempo.load())
{
}
