#pragma once

#include "library/QBLibraryJob.h"
#include "library/QBLibraryPack.h"
#include "engine/sampler/streaming/QBSampleLocation.h"

#include <functional>
#include <set>
#include <vector>

class QBLibraryManager;

namespace qbr
{
    class ZipWriter;
}

/**
    Writes one pack of the library as a pack archive (".qvpack"): its pictures, every preset of
    it that can be read, the groups those presets use and every sample they play, each sample
    once, with sample paths turned into positions in the archive's "Sounds" list. Samples are
    copied as they are or re-encoded as FLAC.

    The job holds its own copy of the pack, so the library may change meanwhile. It runs on a
    pool thread and reads only files and the group list (under the group manager's lock); the
    archive is written beside the target and moved over it at the end, so a failure (a sample
    that cannot be read or encoded, a full disk, a folder at the target) is reported with
    popup 4 and leaves an earlier file at the target as it was. Entries are produced one at a
    time: one sample, and with FLAC one temporary file, is open at once.
*/
class QBPackExportJob : public QBLibraryJob
{
public:
    static const juce::String jobName;  // "export-pack"

    QBPackExportJob (QBLibraryManager& owner, const QBLibraryPack& pack, juce::File target,
                     std::function<void()> onFinished, bool flac);

    /** Whether the samples are written as FLAC. */
    bool writesFlac() const noexcept    { return flac; }

    /** The archive being written. */
    const juce::File& getTarget() const noexcept    { return target; }

private:
    void run() override;

    /** Adds every entry to the writer and returns the description "pack.kvx". */
    std::unique_ptr<juce::XmlElement> collectEntries (qbr::ZipWriter& writer);

    void addImage (qbr::ZipWriter& writer, juce::XmlElement& root, const juce::String& attribute, const QBLibraryPackImage& image);
    void addPresets (qbr::ZipWriter& writer, juce::XmlElement& root);
    void addGroups (juce::XmlElement& root);
    void addSamples (qbr::ZipWriter& writer, juce::XmlElement& root);

    /** Turns every sample path among the element's children into a position in "Sounds", or
        removes it when the sample is missing. */
    void indexSamples (juce::XmlElement& parent);

    /** The position of the sample a stored path names, collecting it on first sight; -1 when
        the file that holds it does not exist. */
    int indexOfSample (const juce::String& storedPath);

    std::unique_ptr<juce::InputStream> openSample (const QBSampleLocation& location) const;

    const QBLibraryPack pack;
    const juce::File target;
    const std::function<void()> onFinished;
    const bool flac;

    std::vector<QBSampleLocation> samples;
    std::set<juce::String> groupsToExport;
};
