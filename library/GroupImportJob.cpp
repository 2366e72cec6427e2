/*
 * Unpacks a group archive in a fixed order: the name and description are checked before anything
 * touches the disk, then samples are extracted, the description's sample indices are rewritten as
 * stored paths, and the group manager writes and loads the result. Position ties the parts
 * together: child i of the "Samples" list, the entry "_samples/s" + i and the number i in a
 * sound's attributes all mean one sample. What is written belongs to a Made guard until the group
 * file exists, so an early return takes it back. run() wraps this with the progress popup and its
 * closing.
 */
#include "library/GroupImportJob.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/QBStoredPath.h"
#include "core/qbr/ZipReader.h"
#include "editor/framework/QBPopupController.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"
#include "library/QBPackArchive.h"

namespace
{
    const juce::String samplesTag       { "Samples" };
    const juce::String descriptionEntry { "group.kvx" };
    const juce::String sampleEntryPrefix { "_samples/s" };
    const juce::String nameAttribute    { "name" };

    // Progress jumps to 0.1 when the popup opens and to 0.2 once the name is accepted; the samples
    // share the remaining 0.8.
    constexpr double startProgress = 0.1;
    constexpr double nameAcceptedProgress = 0.2;
    constexpr double samplesShare = 0.8;

    /** A name the archive supplies, as a file name of its own: the part after the last
        separator of either kind; empty when that is no usable file name. */
    juce::String lastComponent (const juce::String& text)
    {
        // A name that createLegalFileName() would alter is refused, not renamed, so what comes
        // back is exactly what the archive said or nothing.
        const auto name = QBStoredPath::toStored (text).fromLastOccurrenceOf ("/", false, false);
        return name == "." || name == ".." || juce::File::createLegalFileName (name) != name ? juce::String() : name;
    }

    /** What the archive's description holds, or null when it has none of a group. A
        description larger than a pack's may be is refused unread: a few megabytes of deflated
        data can claim gigabytes. */
    std::unique_ptr<juce::XmlElement> readDescription (const qbr::ZipReader& reader)
    {
        auto root = QBPackArchive::readXmlEntry (reader, reader.findEntry (descriptionEntry));
        return root != nullptr && root->getTagName() == QBIds::groupTag ? std::move (root) : nullptr;
    }

    /** The files and the folder an import made, deleted again unless it succeeds. */
    struct Made
    {
        // Stays empty when the folder was there before the import, so the clean-up leaves such a
        // folder alone.
        juce::File folder;
        juce::Array<juce::File> files;
        // Set only when the group file is on disk; every return before that leaves it false and
        // rolls the import back.
        bool kept = false;

        ~Made()
        {
            if (kept)
                return;

            // Files go before the folder, because deleteFile() cannot remove a folder that still
            // holds something.
            for (const auto& file : files)
                file.deleteFile();

            if (folder != juce::File())
                folder.deleteFile();    // only while empty
        }
    };
}

GroupImportJob::GroupImportJob (QBLibraryManager& library, juce::URL archive, juce::uint8 layerToLoad)
    : QBLibraryJob ("lambda", library),
      source (std::move (archive)),
      layer (layerToLoad)
{
}

// Works by comparison: the stem must survive lastComponent() and trim() unchanged. "Kit.QVGROUP"
// gives "Kit", while " Kit.qvgroup" and a bare ".qvgroup" give an empty name.
juce::String GroupImportJob::groupNameOf (const juce::File& archive)
{
    const auto fileName = archive.getFileName();
    const auto extension = QBIds::groupArchiveExtension;

    if (fileName.length() <= extension.length() || ! fileName.endsWithIgnoreCase (extension))
        return {};

    const auto name = fileName.dropLastCharacters (extension.length());
    return lastComponent (name) == name && name.trim() == name ? name : juce::String();
}

void GroupImportJob::run()
{
    auto& library = getOwner();
    auto& groups = library.getGroupManager();

    // Set before the popup opens, so it does not start from the value an earlier import left.
    groups.importProgress = startProgress;
    library.showProgressPopup (QBPopupType::loadingProgress, groups.importProgress);

    // Every ending closes the popup, an exception included.
    struct Finisher
    {
        QBGroupManager& groups;
        ~Finisher()     { groups.importGroupFinished(); }
    } finisher { groups };

    // The result is not needed here: a failing path has shown its own popup, and a cancelled job
    // ends without a message.
    importArchive();
}

bool GroupImportJob::importArchive()
{
    auto& library = getOwner();
    auto& groups = library.getGroupManager();
    auto& popups = library.getManager().getPopupController();

    const auto archive = source.isLocalFile() ? source.getLocalFile() : juce::File();
    const qbr::ZipReader reader (archive.existsAsFile() ? archive.createInputStream().release() : nullptr, true);
    auto root = readDescription (reader);
    const auto name = groupNameOf (archive);
    // A reference is "G" followed by the group's name; getGroupFile() drops that first character
    // again.
    const auto reference = "G" + name;

    if (root == nullptr || name.isEmpty() || groups.getGroupFile (reference) == juce::File())
    {
        popups.addPopupMessage (QBPopupType::groupImportFailed);
        return false;
    }

    // An archive never replaces a group, listed (in any case) or written by another instance.
    if (groups.isGroupListed (reference) || groups.getGroupFile (reference).exists())
    {
        popups.addPopupMessage (QBPopupType::groupNameExists, name);
        return false;
    }

    groups.importProgress = nameAcceptedProgress;

    const auto sampleLibrary = library.getSampleLibraryFolder();
    const auto folder = sampleLibrary.getChildFile (QBIds::importedSamplesFolderName).getChildFile (name);
    // Declared before the first write, so its destructor covers each return and exception from
    // here on.
    Made made;

    if (! folder.isDirectory())
    {
        if (folder.createDirectory().failed())
        {
            popups.addPopupMessage (QBPopupType::groupImportFailed);
            return false;
        }

        made.folder = folder;
    }

    const auto step = samplesShare / juce::jmax (1, root->getNumChildElements());
    juce::StringArray extractedPaths;     // by position in "Samples"; empty where nothing arrived

    if (auto* list = root->getChildByName (samplesTag))
    {
        for (int i = 0; i < list->getNumChildElements(); ++i)
        {
            // Asked once per sample, so a cancel waits for one extraction at most.
            if (shouldExit())
                return false;

            const auto fileName = lastComponent (list->getChildElement (i)->getAllSubText());
            const auto entry = reader.findEntry (sampleEntryPrefix + juce::String (i));
            auto path = juce::String();

            if (entry >= 0 && fileName.isNotEmpty())
            {
                // When two samples share a file name, or the folder already holds it, the later
                // one gets a numbered sibling name instead of replacing the file.
                const auto target = folder.getChildFile (fileName).getNonexistentSibling (true);

                if (target.getParentDirectory() == folder && reader.extractEntryToFile (entry, target))
                {
                    made.files.add (target);
                    path = target.getFullPathName();
                }
            }

            // Added even when empty: the sounds refer to list positions, so leaving one out would
            // shift every later sample.
            extractedPaths.add (path);
            groups.importProgress = groups.importProgress.load() + step;
        }
    }

    // In each "S" element, attributes starting with "f" hold an index into the list. With five
    // samples, "3" becomes the stored path of the fourth and "9" becomes empty text.
    for (auto* sound : root->getChildWithTagNameIterator ("S"))
    {
        for (int i = 0; i < sound->getNumAttributes(); ++i)
        {
            if (! sound->getAttributeName (i).startsWithChar ('f'))
                continue;

            const auto index = sound->getAttributeValue (i).getIntValue();
            const auto file = juce::isPositiveAndBelow (index, extractedPaths.size()) && extractedPaths[index].isNotEmpty()
                                ? juce::File (extractedPaths[index]) : juce::File();

            // The attribute exists already, so only its value changes and the loop's indices stay
            // valid.
            sound->setAttribute (sound->getAttributeName (i),
                                 file.existsAsFile() ? QBStoredPath::toStoredInFolder (file, sampleLibrary) : juce::String());
        }
    }

    // addGroupFromElement() takes the reference from this attribute and removes it before writing.
    root->setAttribute (nameAttribute, reference);

    if (auto* list = root->getChildByName (samplesTag))
        root->removeChildElement (list, true);

    groups.addGroupFromElement (root.get());

    // The name check found no such file earlier, so its presence now is taken as the sign that the
    // write worked.
    if (! groups.getGroupFile (reference).existsAsFile())
    {
        popups.addPopupMessage (QBPopupType::groupImportFailed);
        return false;
    }

    // Set before the load, so a load that fails does not delete samples the group file refers to.
    made.kept = true;
    groups.loadGroupWithName (reference, layer);
    return true;
}
