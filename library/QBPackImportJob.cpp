/*
 * Unpacks a pack archive into the library: pictures, samples, groups and presets, with the
 * positions in the XML turned back into stored paths. Samples come first because groups and
 * presets look their paths up in extractedSamples, and groups precede presets because a preset may
 * keep a reference to a group just imported. Along the way createdFiles, the created folders,
 * replacements and importedGroups record what was touched, and abortImport uses them to take it
 * all back. Only a complete import is committed and handed to the message thread, where the pack
 * joins the list.
 */
#include "library/QBPackImportJob.h"

#include "core/QBIdentifiers.h"
#include "core/QBStoredPath.h"
#include "core/qbr/FileReplacement.h"
#include "core/qbr/ZipReader.h"
#include "library/QBArchiveNames.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"
#include "library/QBPackArchive.h"
#include "library/QBPackImageCache.h"

#include <algorithm>

namespace
{
    // Shares of the progress bar after the 0.1 shown at the start.
    constexpr double samplesShare = 0.5;
    // With the starting value and the samples the shares add up to a full bar: 0.1 + 0.5 + 0.2 +
    // 0.2 = 1.0.
    constexpr double groupsShare = 0.2;
    constexpr double presetsShare = 0.2;

    double shareOfOne (double share, int count)
    {
        // Four samples move the bar by 0.5 / 4 = 0.125 each. An empty list counts as one item to
        // avoid dividing by zero.
        return share / (double) juce::jmax (count, 1);
    }

    std::unique_ptr<juce::InputStream> openArchive (const juce::URL& archive)
    {
        if (! archive.isLocalFile())
            return {};

        auto stream = std::make_unique<juce::FileInputStream> (archive.getLocalFile());
        return stream->openedOk() ? std::move (stream) : nullptr;
    }

    bool packNameTaken (QBLibraryManager& library, const juce::String& name)
    {
        // The lock is taken here, so the caller need not hold it; the pool thread and the message
        // thread both ask.
        const juce::ScopedLock sl (library.getLock());

        for (const auto& pack : library.getPacks())
            if (pack->name == name)
                return true;

        return false;
    }
}

const juce::String QBPackImportJob::jobName { "import-pack_" };

QBPackImportJob::QBPackImportJob (QBLibraryManager& jobOwner, juce::URL archiveToImport)
    : QBLibraryJob (jobName, jobOwner),
      archive (std::move (archiveToImport))
{
}

void QBPackImportJob::run()
{
    auto& library = getOwner();
    library.importProgress = 0.1;
    library.showProgressPopup (QBPopupType::loadingProgress, library.importProgress);

    auto stream = openArchive (archive);

    if (stream == nullptr)
    {
        abortImport (true);
        return;
    }

    const qbr::ZipReader reader (stream.release(), true);

    // On failure abortImport has already closed the popup, so it is closed here only after
    // success.
    if (importInto (reader))
        library.closeProgressPopup (QBPopupType::loadingProgress, 0);
}

// Each return of false follows a call to abortImport, so the caller has nothing left to undo. The
// checks of the description and the name come before the first write to the disk and must stay
// there.
bool QBPackImportJob::importInto (const qbr::ZipReader& reader)
{
    const auto description = QBPackArchive::readXmlEntry (reader, reader.findEntry (QBPackArchive::descriptionEntryName));

    if (description == nullptr || ! description->getTagName().equalsIgnoreCase (QBIds::packTag))
    {
        abortImport (true);
        return false;
    }

    pack = std::make_unique<QBLibraryPack>();
    pack->loadFromXml (description.get(), {});
    // Kept apart from the pack so that a failure popup can name it from here on.
    displayName = pack->name;

    // The name becomes two folder names: it may only name a plain folder.
    if (! QBArchiveNames::isPlainFileName (pack->name))
    {
        abortImport (true);
        return false;
    }

    if (packNameTaken (getOwner(), pack->name))
    {
        getOwner().postPopup (QBPopupType::packNameExists, pack->name);
        abortImport (false);
        return false;
    }

    if (! createFolders())
    {
        abortImport (true);
        return false;
    }

    importImages (reader, *description);

    auto* sounds = QBPackArchive::findChild (*description, QBPackArchive::soundsTag);
    auto* groups = QBPackArchive::findChild (*description, QBPackArchive::groupsTag);
    auto* presets = QBPackArchive::findChild (*description, QBPackArchive::presetsTag);

    // The folders and perhaps some pictures exist by now, and abortImport removes them.
    if (sounds == nullptr || groups == nullptr || presets == nullptr)
    {
        abortImport (true);
        return false;
    }

    // Cancelled: everything goes again, without a word.
    if (! importSamples (reader, *sounds) || ! importGroups (*groups) || ! importPresets (reader, *presets))
    {
        // The three steps return false only when the job is told to exit; a single item that
        // cannot be read is skipped inside them.
        abortImport (false);
        return false;
    }

    // Up to here files that stood in the way can still be kept through discard(). No abort may
    // follow this call.
    replacements.commit();
    handOverPack();
    return true;
}

bool QBPackImportJob::createFolders()
{
    auto& library = getOwner();
    presetFolder = library.getImportedPresetsFolder().getChildFile (pack->name);
    sampleFolder = library.getSampleLibraryFolder().getChildFile (QBIds::importedSamplesFolderName).getChildFile (pack->name);

    // Only folders this import made are removed when it fails.
    if (! presetFolder.exists())
        createdPresetFolder = presetFolder;

    if (! sampleFolder.exists())
        createdSampleFolder = sampleFolder;

    // Must come after both tests above: once created, a folder could no longer be told from one
    // that was there before.
    return presetFolder.createDirectory().wasOk() && sampleFolder.createDirectory().wasOk();
}

void QBPackImportJob::importImages (const qbr::ZipReader& reader, const juce::XmlElement& description)
{
    const auto icon = extractImage (reader, description.getStringAttribute ("icon"));
    const auto cover = extractImage (reader, description.getStringAttribute ("cover"));
    const auto none = juce::File();

    // The slots are bound to the extracted files and not to the names in the description, because
    // a taken name gets a number: "logo.png" may arrive as "logo(2).png". A picture that did not
    // arrive leaves its slot empty.
    pack->icon = icon != none ? QBPackImageCache::makeIcon (icon) : QBLibraryPackImage();
    pack->cover = cover != none ? QBPackImageCache::makeCover (cover) : QBLibraryPackImage();
    pack->blurredCover = cover != none ? QBPackImageCache::makeBlurredCover (cover) : QBLibraryPackImage();
}

juce::File QBPackImportJob::extractImage (const qbr::ZipReader& reader, const juce::String& storedName)
{
    // A picture named but not carried, or named unsafely, is dropped with its name.
    const auto entry = storedName.isEmpty() ? -1 : reader.findEntry (storedName);
    const auto name = QBArchiveNames::toPlainFileName (storedName);

    if (entry < 0 || name.isEmpty())
        return {};

    // The name is taken by creating the file, under the same rule as every picture job.
    const auto target = QBPackImageCache::createUniqueFile (getOwner().getImageCacheFolder(), name);

    if (target == juce::File())
        return {};

    // Recorded before the extraction, so an abort finds the file whatever becomes of it.
    createdFiles.add (target);

    if (reader.extractEntryToFile (entry, target))
        return target;

    // The reserved name is given back, or an empty or partial file would stay in the folder.
    target.deleteFile();
    return {};
}

bool QBPackImportJob::importSamples (const qbr::ZipReader& reader, const juce::XmlElement& sounds)
{
    std::set<juce::String> usedNames;
    const auto progressStep = shareOfOne (samplesShare, sounds.getNumChildElements());
    int index = 0;

    for (auto* sound : sounds.getChildIterator())
    {
        if (shouldExit())
            return false;

        // The number grows for each child, skipped or not, to keep step with the numbering of the
        // export.
        const auto entry = reader.findEntry (QBPackArchive::sampleEntryName (index++));
        const auto name = QBArchiveNames::toPlainFileName (sound->getAllSubText());
        // Every sound gets a slot before anything can be skipped, so position k in "Sounds" stays
        // extractedSamples[k]. If the second of three samples is missing, the slots are file,
        // none, file, and position 2 still finds the third.
        extractedSamples.emplace_back();

        if (entry < 0 || name.isEmpty())
            continue;

        // Two samples called "kick.wav" may come from different folders, and here they land in
        // one. The used names keep them apart within this import; files from before are dealt with
        // by fileToWrite.
        const auto target = sampleFolder.getChildFile (QBArchiveNames::makeUnique (name, usedNames));

        // A sample that does not come out leaves its sounds without a path, nothing more.
        if (reader.extractEntryToFile (entry, fileToWrite (target)))
            extractedSamples.back() = target;

        addProgress (progressStep);
    }

    return true;
}

bool QBPackImportJob::importGroups (juce::XmlElement& groups)
{
    auto& groupManager = getOwner().getGroupManager();
    const auto progressStep = shareOfOne (groupsShare, groups.getNumChildElements());

    for (auto* group : groups.getChildIterator())
    {
        if (shouldExit())
            return false;

        addProgress (progressStep);

        // The reference names the group's file: "G" and a plain file name.
        const auto reference = group->getStringAttribute (QBPackArchive::nameAttribute);

        if (! reference.startsWithChar ('G') || ! QBArchiveNames::isPlainFileName (reference.substring (1)))
            continue;

        auto rewritten = 0;

        QBPackArchive::forEachSampleAttribute (*group, [&] (juce::XmlElement& sound, const juce::String& attribute)
        {
            if (const auto index = sound.getStringAttribute (attribute).getIntValue(); index >= 0)
            {
                // The file itself is not looked for here. A position without an extracted sample
                // gives an empty path, and that counts as rewritten too.
                sound.setAttribute (attribute, samplePathFor (index, false));
                ++rewritten;
            }
        });

        // A group in which no position was found is left out, and it is not recorded, so
        // importPresets does not treat it as imported.
        if (rewritten == 0)
            continue;

        // The user's own group of that name is kept aside until the import has succeeded.
        const auto alreadyImported = std::any_of (importedGroups.begin(), importedGroups.end(),
                                                  [&] (const ImportedGroup& g) { return g.reference == reference; });

        // If the archive lists a reference twice, the file already holds this import's group the
        // second time. Saving it again would lose the content that an abort must bring back.
        if (! alreadyImported)
        {
            ImportedGroup imported { reference, {} };
            const auto file = groupManager.getGroupFile (reference);

            if (juce::MemoryBlock bytes; file.existsAsFile() && file.loadFileAsData (bytes))
                imported.previousContent = std::move (bytes);

            // Recorded before the group is added below, so the undo list is never behind what was
            // changed.
            importedGroups.push_back (std::move (imported));
        }

        // The group manager gets a copy, so nothing it does to the element can disturb the list
        // being walked here.
        juce::XmlElement copy (*group);
        groupManager.addGroupFromElement (&copy);
    }

    return true;
}

bool QBPackImportJob::importPresets (const qbr::ZipReader& reader, const juce::XmlElement& presets)
{
    const auto progressStep = shareOfOne (presetsShare, presets.getNumChildElements());
    int index = 0;

    for (auto* presetElement : presets.getChildIterator())
    {
        if (shouldExit())
            return false;

        // Counted for each child as with the samples, since the export numbers its presets in the
        // order of these elements.
        const auto entry = reader.findEntry (QBPackArchive::presetEntryName (index++));
        const auto name = QBArchiveNames::toPlainFileName (presetElement->getStringAttribute (QBPackArchive::nameAttribute));

        if (entry < 0 || name.isEmpty())
            continue;

        if (auto preset = QBPackArchive::readXmlEntry (reader, entry); preset != nullptr && preset->getTagName().equalsIgnoreCase (QBIds::presetTag))
            importPreset (*preset, name);

        addProgress (progressStep);
    }

    return true;
}

void QBPackImportJob::importPreset (juce::XmlElement& preset, const juce::String& name)
{
    auto& groupManager = getOwner().getGroupManager();
    const auto layers = QBPackArchive::getLayers (preset);

    for (size_t k = 0; k < layers.size(); ++k)
    {
        if (auto* sounds = QBPackArchive::findChild (*layers[k], QBPackArchive::soundsTag))
        {
            QBPackArchive::forEachSampleAttribute (*sounds, [this] (juce::XmlElement& sound, const juce::String& attribute)
            {
                // Here the file must exist: a sound whose sample is not on the disk gets an empty
                // path instead of one that leads nowhere.
                sound.setAttribute (attribute, samplePathFor (sound.getStringAttribute (attribute).getIntValue(), true));
            });

            continue;
        }

        // The group list learns of this import's groups later, on the message thread.
        const auto groupAttribute = "g" + juce::String ((int) k);
        const auto group = preset.getStringAttribute (groupAttribute);
        const auto imported = std::any_of (importedGroups.begin(), importedGroups.end(),
                                           [&] (const ImportedGroup& g) { return g.reference == group; });

        // The reference stays when this import brought the group or the library already lists it.
        // Otherwise it is emptied, so the preset does not point to a group that nobody has.
        if (group.isNotEmpty() && ! imported && ! groupManager.isGroupListed (group))
            preset.setAttribute (groupAttribute, juce::String());
    }

    const auto target = presetFolder.getChildFile (name + QBIds::presetExtension);

    // A preset that cannot be written is left out of the pack, and the import goes on with the
    // next one.
    if (! qbr::FileReplacement::writeXml (fileToWrite (target), preset))
        return;

    // The reference is "I", the pack's name and the preset's name: preset "Kick" in pack "Drums"
    // becomes "IDrums/Kick".
    pack->presets.insert ("I" + pack->name + "/" + name);
}

// Gives the pack away: `pack` is null after this call and must not be used again. A shared_ptr
// carries it so that the posted function stays copyable, which a captured unique_ptr would not
// allow.
void QBPackImportJob::handOverPack()
{
    pack->sampleFolder = pack->name;

    // The pack list changes on the message thread only: the editor walks it there without the
    // lock, and an append from here could move the list under such a walk.
    getOwner().callOnMessageThread ([newPack = std::shared_ptr<QBLibraryPack> (std::move (pack))] (QBLibraryManager& library)
    {
        // Another import of the same name may have finished meanwhile.
        if (packNameTaken (library, newPack->name))
        {
            library.postPopup (QBPopupType::packNameExists, newPack->name);
            return;
        }

        juce::int16 index = -1;

        {
            const juce::ScopedLock sl (library.getLock());
            library.getPacks().push_back (std::make_unique<QBLibraryPack> (std::move (*newPack)));
            // Read under the same lock as the append, so it is the index of the pack just added.
            index = (juce::int16) (library.getPacks().size() - 1);
        }

        // Called after the lock is released. The index still holds, since the list changes on this
        // thread only.
        library.importPackFinished (index);
        library.saveContent();
    });
}

// Positions are text from the archive and may be out of range. With three samples 0 to 2 can give
// a path, while -1 and 3 give an empty one, as does a sample that was not extracted.
juce::String QBPackImportJob::samplePathFor (int index, bool mustExist) const
{
    if (index < 0 || index >= (int) extractedSamples.size())
        return {};

    const auto& file = extractedSamples[(size_t) index];

    if (file == juce::File() || (mustExist && ! file.existsAsFile()))
        return {};

    return QBStoredPath::toStoredInFolder (file, getOwner().getSampleLibraryFolder());
}

// Chooses where the bytes for a target go. A file that was there before this import is replaced
// through `replacements`, so an abort can leave it as it was. A new file, or one this import made
// earlier, is written directly and recorded for removal. Writers must use the returned file and
// not the target.
juce::File QBPackImportJob::fileToWrite (const juce::File& target)
{
    if (! createdFiles.contains (target) && target.exists())
        return replacements.prepare (target);

    createdFiles.addIfNotAlreadyThere (target);
    return target;
}

// Works at any stage of the import, because a step that was not reached has left its record empty.
// It must not run after the commit in importInto.
void QBPackImportJob::abortImport (bool showMessage)
{
    auto& library = getOwner();

    if (showMessage)
        library.postPopup (QBPopupType::packImportFailed, displayName);

    replacements.discard();

    for (const auto& file : createdFiles)
        if (file.existsAsFile())
            file.deleteFile();

    auto& groupManager = library.getGroupManager();

    // Undone in reverse order, the latest change first.
    for (auto it = importedGroups.rbegin(); it != importedGroups.rend(); ++it)
    {
        // A group that had a file before gets its old bytes back. One without earlier content is
        // removed through the manager, so that its list is corrected as well.
        if (it->previousContent.has_value())
            qbr::FileReplacement::write (groupManager.getGroupFile (it->reference),
                                         [&] (juce::OutputStream& out) { return out.write (it->previousContent->getData(), it->previousContent->getSize()); });
        else
            groupManager.removeGroup (it->reference);
    }

    // Never a folder that was there before, nor through a link.
    for (const auto& folder : { createdPresetFolder, createdSampleFolder })
        if (folder != juce::File())
            folder.deleteRecursively (false);

    // Comes last, so the popup stays until the clean-up is done; failed and cancelled imports both
    // end here.
    library.closeProgressPopup (QBPopupType::loadingProgress, 0);
}

void QBPackImportJob::addProgress (double amount)
{
    auto& progress = getOwner().importProgress;
    progress = progress + amount;
}
