/*
 * Packs a group's samples and its XML description into one archive. run() parses the group file
 * and hands the root to writeArchive(), which replaces sample paths by positions in a list of
 * distinct samples, queues an entry for each sample and one for the edited XML, and then writes
 * the target. The edits are made in the parsed copy.
 */
#include "library/GroupExportJob.h"

#include "core/QBIdentifiers.h"
#include "core/QBManager.h"
#include "core/qbr/ZipWriter.h"
#include "editor/framework/QBPopupController.h"
#include "engine/sampler/streaming/QBSoundResource.h"
#include "library/QBGroupManager.h"
#include "library/QBLibraryManager.h"

#include <vector>

namespace
{
    const juce::String samplesTag       { "Samples" };
    const juce::String sampleTag        { "S" };
    const juce::String descriptionEntry { "group.kvx" };
    const juce::String sampleEntryPrefix { "_samples/s" };

    /** The sample's file name: after the last separator of its path or of its entry name. */
    juce::String bareNameOf (const QBSampleLocation& location)
    {
        // Both kinds of separator count, so "kicks\low/a.wav" gives "a.wav"; text without a
        // separator is returned whole.
        return location.getPathText().replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
    }
}

GroupExportJob::GroupExportJob (QBLibraryManager& library, juce::String groupReference, juce::File targetFile, std::function<void()> done)
    : QBLibraryJob ("lambda", library),
      reference (std::move (groupReference)),
      target (std::move (targetFile)),
      onDone (std::move (done))
{
}

bool GroupExportJob::writeArchive (const QBGroupManager& groups, juce::XmlElement& root, const juce::File& target)
{
    std::vector<QBSampleLocation> samples;
    juce::StringArray samplePaths;      // exact text: two spellings of one file are two samples

    for (auto* sound : root.getChildIterator())
    {
        // The names are collected first because the loop below removes attributes, which would
        // shift the indices of a walk over them.
        juce::StringArray names;

        for (int i = 0; i < sound->getNumAttributes(); ++i)
            if (sound->getAttributeName (i).startsWithChar ('f'))
                names.add (sound->getAttributeName (i));

        for (const auto& name : names)
        {
            const auto location = groups.resolveSamplePath (sound->getStringAttribute (name));

            // A sample in a pack's archive has no file of its own: the archive holds it.
            if (location.file == juce::File() || ! location.file.existsAsFile())
            {
                sound->removeAttribute (name);
                continue;
            }

            // The two lists grow together, so one index fits both. Paths a.wav, b.wav, a.wav get
            // the values 0, 1, 0, and two samples are stored.
            auto index = samplePaths.indexOf (location.getPathText());

            if (index < 0)
            {
                index = samplePaths.size();
                samplePaths.add (location.getPathText());
                samples.push_back (location);
            }

            sound->setAttribute (name, index);
        }
    }

    // Added only after the loop over the sounds, which would otherwise visit this element as one
    // of them.
    auto* list = root.createNewChildElement (samplesTag);
    qbr::ZipWriter writer;

    for (size_t n = 0; n < samples.size(); ++n)
    {
        const auto& location = samples[n];
        // List position, entry number and attribute value are the same n: a sound with the value 2
        // plays "_samples/s2", whose file name is in the third list element.
        list->createNewChildElement (sampleTag)->addTextElement (bareNameOf (location));

        // For an archived sample the file is the whole archive, whose date says nothing about the
        // sample.
        const auto time = location.isArchived() ? (juce::int64) 0 : location.file.getLastModificationTime().toMilliseconds();
        // The location is captured by value, and the sample is opened only when the writer calls
        // the function, not while entries are queued.
        writer.addEntry ([location] { return openSampleStream (location); }, 0, sampleEntryPrefix + juce::String ((int) n), time);
    }

    // The description is made in memory: no temporary file can fail or be read by others.
    const auto description = root.toString();
    // The text is taken once the attributes and the sample list are final. The function keeps its
    // own copy and the stream copies the bytes again, so the stream does not depend on the
    // function's lifetime.
    writer.addEntry ([description]() -> std::unique_ptr<juce::InputStream>
                     {
                         return std::make_unique<juce::MemoryInputStream> (description.toRawUTF8(), description.getNumBytesAsUTF8(), true);
                     },
                     0, descriptionEntry, juce::Time::currentTimeMillis());

    return writer.writeTo (target);
}

void GroupExportJob::run()
{
    auto& library = getOwner();
    auto& groups = library.getGroupManager();
    const auto groupFile = groups.getGroupFile (reference);
    // A missing file and one that does not parse both give null and end the job the same way.
    const auto root = groupFile.existsAsFile() ? juce::XmlDocument::parse (groupFile) : nullptr;

    // A group whose file holds no document has nothing to export.
    if (root == nullptr)
        return;

    if (! writeArchive (groups, *root, target))
        library.getManager().getPopupController().addPopupMessage (QBPopupType::groupExportFailed);

    // Reached after a successful and a failed export alike, but not when there was no document to
    // export. It runs on the job's thread.
    if (onDone)
        onDone();
}
