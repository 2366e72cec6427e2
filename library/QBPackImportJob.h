#pragma once

#include "core/qbr/StagedFiles.h"
#include "library/QBLibraryJob.h"
#include "library/QBLibraryPack.h"

#include <memory>
#include <optional>
#include <set>
#include <vector>

class QBLibraryManager;

namespace qbr
{
    class ZipReader;
}

/**
    Imports a pack archive (".qvpack") into the library: its presets into Presets/Imported/<pack>,
    its samples into <sample library>/Imported Samples/<pack>, its groups into the group
    manager, its pictures into the image cache, and the pack to the end of the pack list, which
    the library browser then shows selected.

    Names in the archive come from outside and become file names: the pack name must be a plain
    file name, and picture, preset and sample names are cut to their last component and checked
    (QBArchiveNames), so nothing is written outside those folders.

    Runs on a pool thread. Everything it creates is recorded; a failure or a cancellation (the
    instance closing, for one) removes all of it, and a user's group the import had replaced is
    put back. Samples and presets that were there before (a pack removed without its samples,
    imported again) keep their content until the import has succeeded: the new content waits
    beside them and replaces them only then, so an abort leaves them as they were. Pictures get
    names of their own in the image cache, taken one at a time with every other writer there. The new pack is the job's own until the job hands it to the message thread, which
    appends it under the library's lock (the editor reads the list there without the lock) and
    then updates the browsing state.
*/
class QBPackImportJob : public QBLibraryJob
{
public:
    static const juce::String jobName;  // "import-pack_"

    QBPackImportJob (QBLibraryManager& owner, juce::URL archive);

private:
    /** A group the import stored; `previousContent` holds the bytes of the user's group it
        replaced, if there was one. */
    struct ImportedGroup
    {
        juce::String reference;
        std::optional<juce::MemoryBlock> previousContent;
    };

    void run() override;

    /** The import's steps; false when it was aborted (and cleaned up). */
    bool importInto (const qbr::ZipReader& reader);
    bool createFolders();
    void importImages (const qbr::ZipReader& reader, const juce::XmlElement& description);
    /** The picture's file in the image cache, or none when the archive does not carry it. */
    juce::File extractImage (const qbr::ZipReader& reader, const juce::String& storedName);
    bool importSamples (const qbr::ZipReader& reader, const juce::XmlElement& sounds);
    bool importGroups (juce::XmlElement& groups);
    bool importPresets (const qbr::ZipReader& reader, const juce::XmlElement& presets);
    void importPreset (juce::XmlElement& preset, const juce::String& name);
    void handOverPack();

    /** The stored path of extracted sample `index` (relative to the sample library, "/"
        between names), or "" when there is none or, with `mustExist`, its file is missing. */
    juce::String samplePathFor (int index, bool mustExist) const;

    /** Where new content for `target` is written: the target itself when this import makes
        it (recorded, so that an abort removes it), else a file staged to replace it once the
        import has succeeded. */
    juce::File fileToWrite (const juce::File& target);

    void abortImport (bool showMessage);
    void addProgress (double amount);

    const juce::URL archive;
    juce::String displayName;
    std::unique_ptr<QBLibraryPack> pack;
    juce::File presetFolder, sampleFolder;
    juce::File createdPresetFolder, createdSampleFolder;
    juce::Array<juce::File> createdFiles;
    qbr::StagedFiles replacements;
    std::vector<ImportedGroup> importedGroups;
    std::vector<juce::File> extractedSamples;     // by position in "Sounds"; empty where none
};
