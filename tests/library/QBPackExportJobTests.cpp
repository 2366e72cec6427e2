/*
 * Exports packs through the library and reads the resulting archives back to check their contents.
 * Each test writes samples and presets into the library folders, registers a pack that refers to
 * them, runs the export and waits for its jobs. The archive is then listed and read through
 * Python, independently of the code that wrote it, while FLAC depths are read with the project's
 * own zip reader and JUCE's decoder. Samples lose their file names inside the archive: presets and
 * groups refer to them by index, and pack.kvx keeps the names in the same order. Open popups tell
 * a failed export from a successful one.
 */
#include "library/PackArchiveTestSupport.h"

#include "core/qbr/ZipReader.h"
#include "core/qbr/ZipWriter.h"
#include "library/QBFlacConverterStream.h"

namespace
{

using namespace packtest;

// Adds ways of looking into a finished archive to the shared pack fixture. The helpers are static
// and work from the archive file alone, so they see what was written and not what the library
// holds in memory.
class PackExportTest : public PackArchiveTest
{
protected:
    /** Parses an entry of the archive as Python reads it. */
    static std::unique_ptr<juce::XmlElement> entryXml (const juce::File& archive, const juce::String& name)
    {
        // Gives null when the entry's text is not well-formed XML, so callers assert on the result
        // before they use it.
        return juce::XmlDocument::parse (pythonEntryText (archive, name));
    }

    /** A FLAC entry's bit depth, through the framework's FLAC reader; 0 when it is no FLAC. */
    static int flacBitsOf (const juce::File& archive, const juce::String& name)
    {
        qbr::ZipReader reader (new juce::FileInputStream (archive), true);
        auto stream = reader.openEntryStream (reader.findEntry (name));

        if (stream == nullptr)
            return 0;

        juce::MemoryBlock bytes;
        stream->readIntoMemoryBlock (bytes);
        juce::FlacAudioFormat flac;
        // The memory stream keeps its own copy of the bytes, and the second argument lets JUCE
        // delete that stream if the data turns out not to be FLAC.
        std::unique_ptr<juce::AudioFormatReader> flacReader (flac.createReaderFor (new juce::MemoryInputStream (bytes, true), true));
        return flacReader != nullptr ? (int) flacReader->bitsPerSample : 0;
    }

    // The system's temporary folder is shared with other programs and earlier runs, so the count
    // means something only when compared with one taken before the export.
    static int countTemporaryFlacFiles()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNumberOfChildFiles (juce::File::findFiles, "temp_*.flac");
    }
};

TEST_F (PackExportTest, AnArchiveHoldsItsEntriesInOrderStoredWithSamplesByIndex)
{
    // Two presets share kick.wav; one layer has its own sounds and a group, which is dropped;
    // another layer uses a group with a snare kept inside a pack's sample archive.
    writeWav (sampleLibrary() / "Drums/kick.wav", 16);
    writeWav (sampleLibrary() / "Drums/hat.wav", 16);
    // This copy lies outside the sample library. It feeds the sample archive below and later
    // serves as the reference for the exported bytes.
    writeWav (root / "snare.wav", 16);
    {
        qbr::ZipWriter samplesArchive;
        samplesArchive.addFile (root / "snare.wav", 0, "snare.wav");
        ASSERT_TRUE (samplesArchive.writeTo (sampleLibrary() / "Imported Samples/Old/samples.qvsample"));
    }
    // The path runs straight through the .qvsample file as if it were a folder, which is how a
    // sample inside an archive is named.
    writeGroup ("Snares", { { "Imported Samples/Old/samples.qvsample/snare.wav" } });
    writeGroup ("Unused", { { "Drums/hat.wav" } });

    // gone.wav is never written, so its attribute has to disappear from the exported preset. The
    // first layer also names a group although it has its own sounds, and in that case the sounds
    // win.
    writePreset (importedPreset ("Beats/One"), { Layer { std::vector<juce::StringArray> { { "Drums/kick.wav", "Drums/gone.wav" } }, "GUnused" },
                                                 Layer { {}, "GSnares" }, Layer {}, Layer {} });
    writePreset (importedPreset ("Beats/Two"), { Layer { std::vector<juce::StringArray> { { "Drums/kick.wav" }, { "Drums/hat.wav" } }, {} },
                                                 Layer {}, Layer {}, Layer {} });
    ASSERT_TRUE (imageCache().getChildFile ("icon.png").replaceWithText ("png bytes"));

    // "IBeats/Gone" has no preset file and sits between two that do, so a wrongly kept number
    // would leave a gap after p0.
    const auto index = addPack ("Beats", { "IBeats/One", "IBeats/Gone", "IBeats/Two" });
    library->getPacks()[(size_t) index]->icon.fileName = "icon.png";
    library->getPacks()[(size_t) index]->cover.fileName = "missing.png";
    library->getPacks()[(size_t) index]->author = "Me";

    const auto archive = root / "out/Beats.qvpack";
    exportPack (index, archive);

    EXPECT_TRUE (openPopups().isEmpty()) << openPopups().joinIntoString ("\n");
    // "ok" comes from the check of the whole archive, and the 0 after each name is the zip method
    // for stored, uncompressed data. The description comes last, after the entries it describes.
    EXPECT_EQ (pythonEntries (archive), juce::StringArray ({ "ok", "icon.png 0", "_presets/p0.qvset 0", "_presets/p1.qvset 0",
                                                            "_samples/s0 0", "_samples/s1 0", "_samples/s2 0", "pack.kvx 0" }));
    EXPECT_EQ (pythonEntryText (archive, "icon.png"), "png bytes");
    EXPECT_EQ (pythonEntryBytes (archive, "_samples/s2"), ziptest::readAll (root / "snare.wav")) << "out of the sample archive";

    const auto description = entryXml (archive, "pack.kvx");
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->getTagName(), "Quillbright.Brindlex_Pack");
    EXPECT_EQ (description->getStringAttribute ("name"), "Beats");
    EXPECT_EQ (description->getStringAttribute ("author"), "Me");
    EXPECT_EQ (description->getStringAttribute ("icon"), "icon.png");
    EXPECT_FALSE (description->hasAttribute ("cover"));
    ASSERT_EQ (description->getNumChildElements(), 3);
    EXPECT_EQ (description->getChildElement (0)->getTagName(), "Presets");
    EXPECT_EQ (description->getChildElement (1)->getTagName(), "Groups");
    EXPECT_EQ (description->getChildElement (2)->getTagName(), "Sounds");

    const auto* presets = description->getChildElement (0);
    ASSERT_EQ (presets->getNumChildElements(), 2) << "the missing preset is left out, the numbers stay consecutive";
    EXPECT_EQ (presets->getChildElement (0)->getStringAttribute ("name"), "One");
    EXPECT_EQ (presets->getChildElement (1)->getStringAttribute ("name"), "Two");

    const auto* groups = description->getChildElement (1);
    ASSERT_EQ (groups->getNumChildElements(), 1) << "only the group a layer without sounds uses";
    EXPECT_EQ (groups->getChildElement (0)->getTagName(), "Quillbright.Brindlex_Group");
    EXPECT_EQ (groups->getChildElement (0)->getStringAttribute ("name"), "GSnares");
    // Samples are numbered at first use, presets before groups: kick.wav gets 0, hat.wav gets 1,
    // and the group's snare.wav therefore gets 2.
    EXPECT_EQ (groups->getChildElement (0)->getChildElement (0)->getStringAttribute ("f0"), "2");

    juce::StringArray soundNames;

    for (auto* sound : description->getChildElement (2)->getChildIterator())
        soundNames.add (sound->getAllSubText());

    // The position in this list is the sample's index, so its order must match the _samples/s0 to
    // s2 entries.
    EXPECT_EQ (soundNames, juce::StringArray ({ "kick.wav", "hat.wav", "snare.wav" }));

    const auto one = entryXml (archive, "_presets/p0.qvset");
    const auto two = entryXml (archive, "_presets/p1.qvset");
    ASSERT_NE (one, nullptr);
    ASSERT_NE (two, nullptr);
    EXPECT_EQ (layerSamplePaths (*one, 0), juce::StringArray ("0")) << "the missing sample's attribute is gone";
    EXPECT_EQ (one->getStringAttribute ("g0"), "");
    EXPECT_EQ (one->getStringAttribute ("g1"), "GSnares");
    EXPECT_EQ (layerSamplePaths (*two, 0), juce::StringArray ({ "0", "1" })) << "one index for the shared sample";
}

TEST_F (PackExportTest, FlacExportRenamesAndPicksTheNearestDepthOneTemporaryAtATime)
{
    // The three files cover a depth that is kept, a 32-bit one that has to come down, and a name
    // without an extension to replace.
    writeWav (sampleLibrary() / "kick.wav", 16);
    writeWav (sampleLibrary() / "pad.wav", 32);
    writeWav (sampleLibrary() / "noext", 24);
    writePreset (importedPreset ("Flac/One"), { Layer { std::vector<juce::StringArray> { { "kick.wav" }, { "pad.wav" }, { "noext" } }, {} },
                                                Layer {}, Layer {}, Layer {} });
    const auto index = addPack ("Flac", { "IFlac/One" });
    const auto temporariesBefore = countTemporaryFlacFiles();

    const auto archive = root / "Flac.qvpack";
    exportPack (index, archive, true);

    EXPECT_TRUE (openPopups().isEmpty()) << openPopups().joinIntoString ("\n");
    const auto description = juce::XmlDocument::parse (pythonEntryText (archive, "pack.kvx"));
    ASSERT_NE (description, nullptr);
    juce::StringArray soundNames;

    for (auto* sound : description->getChildByName ("Sounds")->getChildIterator())
        soundNames.add (sound->getAllSubText());

    // An existing extension is replaced by .flac, while "noext" has it appended.
    EXPECT_EQ (soundNames, juce::StringArray ({ "kick.flac", "pad.flac", "noext.flac" }));
    EXPECT_EQ (flacBitsOf (archive, "_samples/s0"), 16);
    EXPECT_EQ (flacBitsOf (archive, "_samples/s1"), 24) << "32-bit float";
    EXPECT_EQ (flacBitsOf (archive, "_samples/s2"), 24);
    EXPECT_EQ (countTemporaryFlacFiles(), temporariesBefore) << "every temporary FLAC file is deleted";

    // 20 bits is equally far from 16 and 24 and goes down to 16. 21 bits is 5 away from 16 but 3
    // away from 24, so it goes up.
    const std::pair<int, int> depths[] { { 8, 16 }, { 16, 16 }, { 20, 16 }, { 21, 24 }, { 24, 24 }, { 32, 24 } };

    for (const auto& [bits, expected] : depths)
        EXPECT_EQ (QBFlacConverterStream::chooseBitDepth ((unsigned) bits), expected) << bits;
}

TEST_F (PackExportTest, AFailedExportReportsAndKeepsWhatIsAtTheTarget)
{
    writeWav (sampleLibrary() / "kick.wav", 16);
    // The name says WAV but the content is text: copying it works, and only encoding it fails. The
    // same pack can therefore fail with FLAC here and succeed without it further down.
    ASSERT_TRUE ((sampleLibrary() / "noise.wav").replaceWithText ("no audio in here"));
    writePreset (importedPreset ("Bad/One"), { Layer { std::vector<juce::StringArray> { { "kick.wav" }, { "noise.wav" } }, {} },
                                               Layer {}, Layer {}, Layer {} });
    const auto index = addPack ("Bad", { "IBad/One" });

    // A sample that cannot be encoded fails the FLAC export; the earlier archive stays.
    const auto archive = root / "Bad.qvpack";
    ASSERT_TRUE (archive.replaceWithText ("earlier archive"));
    exportPack (index, archive, true);
    EXPECT_EQ (openPopups(), juce::StringArray ("4 Failed to export pack."));
    EXPECT_EQ (archive.loadFileAsString(), "earlier archive");
    // Popups stay open until closed, so the next comparison would otherwise see this one as well.
    closePopups();

    // A folder at the target is never replaced.
    const auto folder = root / "Folder.qvpack";
    // create() also makes the parent folder, so the target path is now a folder with something in
    // it to lose.
    ASSERT_TRUE ((folder / "inside.txt").create().wasOk());
    // FLAC is off here, so the unreadable sample cannot be the reason for the failure.
    library->exportPack (index, folder, {}, false);
    waitForPackJobs();
    EXPECT_EQ (openPopups(), juce::StringArray ("4 Failed to export pack."));
    EXPECT_TRUE ((folder / "inside.txt").existsAsFile());
    closePopups();

    // Without FLAC the same pack exports, twice to one file: the second replaces the first.
    auto finished = 0;
    library->exportPack (index, archive, [&] { ++finished; }, false);
    // The first export must be finished before the second starts, so that the second really meets
    // a complete archive at its target. The callbacks also refer to a local counter and must have
    // run before the test ends.
    waitForPackJobs();
    const auto firstSize = archive.getSize();
    library->exportPack (index, archive, [&] { ++finished; }, false);
    waitForPackJobs();

    EXPECT_EQ (finished, 2);
    EXPECT_TRUE (openPopups().isEmpty()) << openPopups().joinIntoString ("\n");
    // An equal size shows that the second archive took the place of the first and was not appended
    // to it.
    EXPECT_EQ (archive.getSize(), firstSize);
    EXPECT_EQ (pythonEntries (archive)[0], "ok");
    // The search covers files directly in this folder, so Folder.qvpack, being a folder, does not
    // count.
    EXPECT_EQ (archive.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1)
        << "no file left beside the target";
}

} // namespace
