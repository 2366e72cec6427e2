/*
 * Builds the description and the list of archive entries first, then lets the zip writer fetch the
 * bytes of each entry. Presets are collected before groups and groups before samples, because each
 * pass feeds a later one: presets fill groupsToExport, and presets and groups both fill the sample
 * list. A sample's index in that list is at once the number written into the XML, its position in
 * "Sounds" and the number in its entry name, so the list may only grow at its end.
 */
#include "library/QBPackExportJob.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/qbr/ZipWriter.h"
#include "editor/framework/QBPopupController.h"
#include "engine/sampler/streaming/QBSoundResource.h"
#include "library/QBArchiveNames.h"
#include "library/QBFlacConverterStream.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"
#include "library/QBPackArchive.h"

namespace
{
    // Milliseconds since 1970, used as the entry's time stamp; 0 stands for a file that does not
    // exist.
    juce::int64 modificationTimeOf (const juce::File& file)
    {
        return file.existsAsFile() ? file.getLastModificationTime().toMilliseconds() : 0;
    }

    /** "kick.wav" becomes "kick.flac"; a name without an extension gains one. */
    juce::String withFlacExtension (const juce::String& name)
    {
        const auto dot = name.lastIndexOfChar ('.');
        // Only the last extension goes, so "a.b.wav" becomes "a.b.flac". A dot in first place does
        // not count as one: ".wav" becomes ".wav.flac".
        return (dot > 0 ? name.substring (0, dot) : name) + ".flac";
    }

    std::unique_ptr<juce::InputStream> streamOfBytes (juce::MemoryBlock bytes)
    {
        // The true makes the stream keep its own copy, since `bytes` ends with this call.
        return std::make_unique<juce::MemoryInputStream> (std::move (bytes), true);
    }
}

const juce::String QBPackExportJob::jobName { "export-pack" };

QBPackExportJob::QBPackExportJob (QBLibraryManager& jobOwner, const QBLibraryPack& packToExport, juce::File targetFile,
                                  std::function<void()> finished, bool asFlac)
    : QBLibraryJob (jobName, jobOwner),
      pack (packToExport),
      target (std::move (targetFile)),
      onFinished (std::move (finished)),
      flac (asFlac)
{
}

void QBPackExportJob::run()
{
    auto& library = getOwner();
    // Set back before the popup opens, so it does not start with the value of an earlier export.
    library.exportProgress = 0.0;
    library.showProgressPopup (QBPopupType::exportingProgress, library.exportProgress);

    qbr::ZipWriter writer;
    const auto description = collectEntries (writer);

    // "pack.kvx" comes last and is made in memory: no file of it is left anywhere.
    writer.addEntry ([bytes = QBPackArchive::toFileBytes (*description)] { return streamOfBytes (bytes); },
                     0, QBPackArchive::descriptionEntryName, juce::Time::currentTimeMillis());

    if (writer.writeTo (target))
        library.exportProgress = 1.0;
    else
        library.callOnMessageThread ([] (QBLibraryManager& l) { l.postPopup (QBPopupType::packExportFailed); });

    // Posted after a failure as well as after a success. The callback is copied into the message,
    // which may run when the job is already gone.
    if (onFinished)
        library.callOnMessageThread ([finished = onFinished] (QBLibraryManager&) { finished(); });

    library.closeProgressPopup (QBPopupType::exportingProgress, 0);
}

std::unique_ptr<juce::XmlElement> QBPackExportJob::collectEntries (qbr::ZipWriter& writer)
{
    auto root = std::make_unique<juce::XmlElement> (QBIds::packTag);
    pack.saveToXml (*root);

    // These calls follow saveToXml because they set or remove the same attributes and must have
    // the last word.
    addImage (writer, *root, "icon", pack.icon);
    // The blurred cover is not carried: the import derives it from the cover file again.
    addImage (writer, *root, "cover", pack.cover);
    addPresets (writer, *root);
    addGroups (*root);
    addSamples (writer, *root);
    return root;
}

void QBPackExportJob::addImage (qbr::ZipWriter& writer, juce::XmlElement& root, const juce::String& attribute,
                                const QBLibraryPackImage& image)
{
    const auto name = QBArchiveNames::toPlainFileName (image.fileName);
    const auto file = getOwner().getImageCacheFolder().getChildFile (name);

    if (name.isEmpty() || ! file.existsAsFile())
    {
        // Without the attribute the description does not name a picture that the archive lacks.
        root.removeAttribute (attribute);
        return;
    }

    root.setAttribute (attribute, name);
    writer.addFile (file, 0, name);
}

void QBPackExportJob::addPresets (qbr::ZipWriter& writer, juce::XmlElement& root)
{
    auto& library = getOwner();
    auto& groups = library.getGroupManager();
    auto* presets = root.createNewChildElement (QBPackArchive::presetsTag);
    int count = 0;

    for (const auto& reference : pack.presets)
    {
        const auto file = library.getPresetFile (reference);
        const auto preset = file.existsAsFile() ? juce::XmlDocument::parse (file) : nullptr;

        if (preset == nullptr || ! preset->getTagName().equalsIgnoreCase (QBIds::presetTag))
            continue;

        // The element and the entry number advance together, and only for a preset that could be
        // read. If the second of three references is unreadable, the third becomes the second "P"
        // element and "_presets/p1.qvset", so the import can pair them by counting.
        presets->createNewChildElement (QBPackArchive::presetTag)
               ->setAttribute (QBPackArchive::nameAttribute, file.getFileNameWithoutExtension());

        const auto layers = QBPackArchive::getLayers (*preset);

        for (size_t j = 0; j < layers.size(); ++j)
        {
            const auto groupAttribute = "g" + juce::String ((int) j);

            // A layer with sounds of its own travels without its group.
            if (auto* sounds = QBPackArchive::findChild (*layers[j], QBPackArchive::soundsTag))
            {
                indexSamples (*sounds);
                preset->setAttribute (groupAttribute, juce::String());
                continue;
            }

            const auto group = preset->getStringAttribute (groupAttribute);

            // The set keeps a group used by several layers to one copy. A group that fails this
            // test keeps its name in the preset; the import clears that name if the group is
            // unknown there too.
            if (group.isNotEmpty() && groups.isGroupListed (group) && groups.getGroupFile (group).existsAsFile())
                groupsToExport.insert (group);
        }

        // The bytes are made now, after the layers were rewritten, so they hold positions instead
        // of paths. The entry function owns them, because the parsed preset ends with this turn of
        // the loop.
        writer.addEntry ([bytes = QBPackArchive::toFileBytes (*preset)] { return streamOfBytes (bytes); },
                         0, QBPackArchive::presetEntryName (count++), modificationTimeOf (file));
    }
}

void QBPackExportJob::addGroups (juce::XmlElement& root)
{
    auto& groups = getOwner().getGroupManager();
    auto* groupsElement = root.createNewChildElement (QBPackArchive::groupsTag);

    for (const auto& reference : groupsToExport)
    {
        auto group = juce::XmlDocument::parse (groups.getGroupFile (reference));

        if (group == nullptr)
            continue;

        // The import compares this attribute with the "g" attributes of the presets, so it must
        // hold the reference exactly as the presets spell it.
        group->setAttribute (QBPackArchive::nameAttribute, reference);
        indexSamples (*group);
        // The parent element takes over the group, hence the release.
        groupsElement->addChildElement (group.release());
    }
}

void QBPackExportJob::addSamples (qbr::ZipWriter& writer, juce::XmlElement& root)
{
    auto* sounds = root.createNewChildElement (QBPackArchive::soundsTag);
    // The list must be complete by now, since its size is the divisor for the progress. With no
    // samples the loop does not run and nothing is divided by zero.
    const auto numEntries = (double) samples.size();

    for (size_t j = 0; j < samples.size(); ++j)
    {
        const auto& location = samples[j];
        const auto name = QBArchiveNames::lastComponent (location.getPathText());
        sounds->createNewChildElement (QBPackArchive::soundTag)->addTextElement (flac ? withFlacExtension (name) : name);

        // Samples are the long part of the export: the progress follows them.
        writer.addEntry ([this, location, j, numEntries]
                         {
                             // This runs while writeTo fetches the entries, so the job must still
                             // be alive then; run() sees to that by calling writeTo itself. With
                             // four samples the values are 0, 0.25, 0.5 and 0.75, and run() sets
                             // 1.0 after a successful write.
                             getOwner().exportProgress = (double) j / numEntries;
                             return openSample (location);
                         },
                         0, QBPackArchive::sampleEntryName ((int) j), modificationTimeOf (location.file));
    }
}

void QBPackExportJob::indexSamples (juce::XmlElement& parent)
{
    QBPackArchive::forEachSampleAttribute (parent, [this] (juce::XmlElement& sound, const juce::String& attribute)
    {
        const auto index = indexOfSample (sound.getStringAttribute (attribute));

        if (index < 0)
            sound.removeAttribute (attribute);
        else
            sound.setAttribute (attribute, index);
    });
}

int QBPackExportJob::indexOfSample (const juce::String& storedPath)
{
    const auto location = getOwner().getGroupManager().resolveSamplePath (storedPath);

    // An archived sample's file is the sample archive that holds it.
    if (location.file == juce::File() || ! location.file.existsAsFile())
        return -1;

    // Samples inside one sample archive share the same file, so the full path text is compared.
    // Two stored paths that resolve to the same text get the same position.
    const auto path = location.getPathText();

    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i].getPathText() == path)
            return (int) i;

    samples.push_back (location);
    return (int) samples.size() - 1;
}

std::unique_ptr<juce::InputStream> QBPackExportJob::openSample (const QBSampleLocation& location) const
{
    auto stream = openSampleStream (location);

    // A null stream is handed on at once, also for FLAC, so that no reader is asked to open it.
    if (stream == nullptr || ! flac)
        return stream;

    // A sample that cannot be decoded or encoded fails the export rather than leaving a hole.
    std::unique_ptr<juce::AudioFormatReader> reader (getOwner().getManager().getFormatManager().createReaderFor (std::move (stream)));
    return QBFlacConverterStream::convert (std::move (reader));
}
