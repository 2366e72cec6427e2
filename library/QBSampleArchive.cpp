/*
 * Packs a pack's loose sample files into one zip in the same folder, unpacks them again, and
 * converts the sample paths stored in presets and groups between the two forms. Files and paths
 * are separate steps: archiveFiles or extractFiles changes the disk, and rewriteSamplePaths then
 * makes presets and group files follow, so a caller runs it after the file step has succeeded.
 * Progress is shared between them, the files taking the first nine tenths. An empty folder member
 * means that the pack has no usable folder, and the methods then change no file or path.
 */
#include "library/QBSampleArchive.h"

#include "core/QBIdentifiers.h"
#include "core/QBStoredPath.h"
#include "core/qbr/FileReplacement.h"
#include "core/qbr/ZipReader.h"
#include "core/qbr/ZipWriter.h"
#include "engine/sampler/streaming/QBSoundResource.h"

#include <set>

namespace
{
    constexpr double fileStepShare = 0.9;       // the files take 0 to 0.9, the presets the rest
    constexpr double presetStepShare = 0.1;
    constexpr int numPresetLayers = 4;

    const juce::String layersTag { "Layers" };
    const juce::String soundsTag { "Sounds" };
    const juce::String soundTag  { "S" };

    /** The part of a stored path after its last separator. */
    juce::String bareName (const juce::String& storedPath)
    {
        // A path without a separator comes back whole.
        return storedPath.fromLastOccurrenceOf ("/", false, false);
    }

    /** A zip archive with no entries: nothing but its end record (which the zip reader does
        not open, having no directory to read). */
    bool isEmptyZip (const juce::File& file)
    {
        constexpr juce::int64 endRecordSize = 22;
        juce::MemoryBlock bytes;

        // The end record is 22 bytes plus a comment of at most 65535, so any other size is ruled
        // out before the file is read. This also guarantees that the bytes tested below exist.
        if (file.getSize() < endRecordSize || file.getSize() > endRecordSize + 0xffff || ! file.loadFileAsData (bytes))
            return false;

        const auto* b = static_cast<const juce::uint8*> (bytes.getData());
        // Bytes 10 and 11 hold the total number of entries, which has to be zero.
        return b[0] == 'P' && b[1] == 'K' && b[2] == 5 && b[3] == 6 && b[10] == 0 && b[11] == 0;
    }

    void advance (std::atomic<double>& progress, double amount)
    {
        // Adding many small steps can drift slightly past 1 through rounding, hence the limit.
        progress.store (juce::jlimit (0.0, 1.0, progress.load() + amount));
    }
}

//==============================================================================
QBSampleArchive::QBSampleArchive (const juce::File& sampleLibraryFolder, const juce::String& packSampleFolder)
    : libraryFolder (sampleLibraryFolder)
{
    const auto importedSamples = sampleLibraryFolder.getChildFile (QBIds::importedSamplesFolderName);
    const auto candidate = QBStoredPath::toFileInFolder (packSampleFolder, importedSamples);

    // The pack's folder comes from files: it may name no folder, or one beside the library.
    if (packSampleFolder.trim().isNotEmpty() && candidate.has_value() && candidate->isAChildOf (importedSamples))
        folder = *candidate;
}

juce::File QBSampleArchive::getArchiveFile() const
{
    return folder == juce::File() ? juce::File() : folder.getChildFile (QBIds::sampleArchiveFileName);
}

bool QBSampleArchive::isArchived() const
{
    return folder != juce::File() && getArchiveFile().existsAsFile();
}

//==============================================================================
bool QBSampleArchive::archiveFiles (std::atomic<double>& progress, const StopCheck& shouldStop) const
{
    // Packing a second time would put the existing archive into a new one of the same name, so an
    // archived pack is refused.
    if (folder == juce::File() || ! folder.isDirectory() || isArchived())
        return false;

    // The search goes into sub-folders only so that files there are noticed and refused below. The
    // list is taken before the archive exists, so the archive is not among the files deleted at
    // the end.
    const auto files = folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::yes);
    std::set<juce::String> entryNames;

    // All names are checked before anything is written. Kick.wav and kick.wav, for example, would
    // land on one file when extracted to a file system that ignores case.
    for (const auto& file : files)
    {
        // Sub-folders and names equal but for letter case have no archived path of their own.
        if (file.getParentDirectory() != folder || ! entryNames.insert (file.getFileName().toLowerCase()).second)
            return false;
    }

    qbr::ZipWriter writer;
    const auto numFiles = (double) files.size();

    for (int i = 0; i < files.size(); ++i)
    {
        const auto file = files.getReference (i);

        // The source captures progress and the stop check by reference, which holds because the
        // writer is local and finishes within this call. The file is captured by value, as its
        // loop variable is gone by the time the writer opens it.
        writer.addEntry ([file, i, numFiles, &progress, &shouldStop]() -> std::unique_ptr<juce::InputStream>
                         {
                             progress.store (fileStepShare * i / numFiles);

                             // No source fails the writer: nothing is left of the archive.
                             if (shouldStop && shouldStop())
                                 return {};

                             return openSampleStream (QBSampleLocation::fromFile (file));
                         },
                         0, file.getFileName(), file.getLastModificationTime().toMilliseconds());
    }

    // Written beside and moved over: a failure leaves no archive, and the files stay.
    if (! writer.writeTo (getArchiveFile()))
        return false;

    // The sources report the start of each file: with ten files the last one reports 0.81, so the
    // full share is set here.
    progress.store (fileStepShare);

    // The loose files go only after the complete archive is in place, so there is no moment at
    // which a sample exists in neither form.
    for (const auto& file : files)
        file.deleteFile();

    return true;
}

bool QBSampleArchive::extractFiles (std::atomic<double>& progress, const StopCheck& shouldStop) const
{
    const auto archive = getArchiveFile();

    if (archive == juce::File() || ! archive.existsAsFile())
        return false;

    juce::Array<juce::File> extracted;
    auto ok = true;

    {
        // The inner block ends the reader before the archive is deleted; some systems refuse to
        // delete a file that is still open.
        const qbr::ZipReader reader (new juce::FileInputStream (archive), true);
        // Archiving a folder without files gives a zip with no entries. The reader can't open
        // that, yet it is a valid archive to expand, with nothing to extract.
        ok = reader.isOpen() || isEmptyZip (archive);
        const auto numEntries = reader.getNumEntries();

        for (int i = 0; ok && i < numEntries; ++i)
        {
            const auto target = folder.getChildFile (reader.getEntryName (i));
            // Has to be asked before extraction, since afterwards the target exists in either
            // case.
            const auto existedBefore = target.exists();

            // The stop check comes first, so a stop request prevents the next extraction and takes
            // the same clean-up path as a failed one.
            ok = ! (shouldStop && shouldStop()) && reader.extractEntryToFolder (i, folder).wasOk();

            // Only what this run made goes again on failure; a file the user had there stays.
            if (ok && ! existedBefore && target.existsAsFile())
                extracted.add (target);

            progress.store (fileStepShare * i / numEntries);
        }
    }

    // With both forms on disk the pack would count as archived while its paths say otherwise.
    if (ok && archive.deleteFile())
        return true;

    for (const auto& file : extracted)
        file.deleteFile();

    return false;
}

//==============================================================================
juce::String QBSampleArchive::toArchivedPath (const juce::String& path) const
{
    const auto file = QBStoredPath::toFileInFolder (path, libraryFolder);

    // Paths outside the pack's folder and paths already in archived form come back exactly as
    // given. Converting twice therefore never inserts the archive name twice, and the caller sees
    // no change.
    if (folder == juce::File() || ! file.has_value() || ! file->isAChildOf (folder)
        || QBStoredPath::toStored (path).contains (QBIds::sampleArchiveExtension))
        return path;

    // The archive's name is inserted as if it were a folder: with an archive called X,
    // A/Pack/kick.wav becomes A/Pack/X/kick.wav.
    const auto entry = file->getParentDirectory().getChildFile (QBIds::sampleArchiveFileName).getChildFile (file->getFileName());
    return QBStoredPath::toStoredInFolder (entry, libraryFolder);
}

juce::String QBSampleArchive::toExpandedPath (const juce::String& path) const
{
    const auto stored = QBStoredPath::toStored (path);
    // The slash is part of the marker, so a path that ends with the archive itself, naming no
    // sample in it, doesn't match.
    const auto marker = QBIds::sampleArchiveFileName + "/";
    const auto at = stored.indexOf (marker);

    if (folder == juce::File() || at < 0)
        return path;

    // Splits the path at the archive. For A/Pack/X/kick.wav with an archive called X, the marker
    // is at 7, the first 8 characters give A/Pack/X, and the rest gives kick.wav; the result is
    // A/Pack/kick.wav.
    const auto archive = QBStoredPath::toFileInFolder (stored.substring (0, at + QBIds::sampleArchiveFileName.length()), libraryFolder);
    const auto name = bareName (stored.substring (at + marker.length()));

    if (! archive.has_value() || ! archive->isAChildOf (folder) || name.isEmpty())
        return path;

    return QBStoredPath::toStoredInFolder (archive->getParentDirectory().getChildFile (name), libraryFolder);
}

//==============================================================================
bool QBSampleArchive::convertSamplePaths (juce::XmlElement& sound, const std::function<juce::String (const juce::String&)>& convert)
{
    auto changed = false;

    for (int i = 0; i < sound.getNumAttributes(); ++i)
    {
        const auto name = sound.getAttributeName (i);

        // Attributes whose names start with f are taken as sample paths. Other values in the
        // element are never passed to the conversion.
        if (! name.startsWithChar ('f'))
            continue;

        const auto value = sound.getAttributeValue (i);

        if (const auto converted = convert (value); converted != value)
        {
            // Setting an existing attribute replaces its value in place, so the count and the
            // indices of this loop stay valid.
            sound.setAttribute (name, converted);
            changed = true;
        }
    }

    return changed;
}

void QBSampleArchive::rewriteSamplePaths (bool archived,
                                          const std::vector<juce::File>& presetFiles,
                                          const std::function<juce::File (const juce::String&)>& groupFileOf,
                                          std::atomic<double>& progress) const
{
    const std::function<juce::String (const juce::String&)> convert = [this, archived] (const juce::String& path)
    {
        return archived ? toArchivedPath (path) : toExpandedPath (path);
    };

    // Presets can share a group. Its file is handled at the first preset that refers to it and
    // skipped for the others.
    std::set<juce::String> rewrittenGroups;
    // With 20 presets each step is 0.005. The lower bound of 1 keeps an empty list from dividing
    // by zero.
    const auto step = presetStepShare / juce::jmax ((size_t) 1, presetFiles.size());

    for (const auto& presetFile : presetFiles)
    {
        // Counted before the checks, so a preset that is skipped still moves the progress on.
        advance (progress, step);

        const auto preset = presetFile.existsAsFile() ? juce::XmlDocument::parse (presetFile) : nullptr;
        auto* layers = preset != nullptr && preset->getTagName() == QBIds::presetTag ? preset->getChildByName (layersTag) : nullptr;

        if (layers == nullptr)
            continue;

        auto presetChanged = false;

        for (int n = 0; n < juce::jmin (numPresetLayers, layers->getNumChildElements()); ++n)
        {
            auto* layer = layers->getChildElement (n);

            // A layer with sounds of its own keeps its paths in the preset, so its group isn't
            // looked at here; another preset's layer may still lead to that group.
            if (auto* sounds = layer->getChildByName (soundsTag))
            {
                for (auto* sound : sounds->getChildWithTagNameIterator (soundTag))
                    presetChanged = convertSamplePaths (*sound, convert) || presetChanged;

                continue;
            }

            const auto group = preset->getStringAttribute ("g" + juce::String (n));

            // The name is recorded even if its file then turns out to be missing or unreadable, so
            // a bad group is tried only once.
            if (group.isEmpty() || ! rewrittenGroups.insert (group).second)
                continue;

            const auto groupFile = groupFileOf ? groupFileOf (group) : juce::File();
            const auto root = groupFile.existsAsFile() ? juce::XmlDocument::parse (groupFile) : nullptr;

            if (root == nullptr || root->getTagName() != QBIds::groupTag)
                continue;

            auto groupChanged = false;

            for (auto* sound : root->getChildIterator())
                groupChanged = convertSamplePaths (*sound, convert) || groupChanged;

            // Files without a converted path aren't written, so presets and groups that use no
            // sample of this pack stay untouched.
            if (groupChanged)
                qbr::FileReplacement::writeXml (groupFile, *root);
        }

        if (presetChanged)
            qbr::FileReplacement::writeXml (presetFile, *preset);
    }
}
