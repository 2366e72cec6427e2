/*
 * Runs pack imports against archives built on the spot and checks the popups, the pack list, the
 * written files and the listener events that follow. One archive comes from the library's own
 * export; others are put together by hand, so that an entry name, an index or a length can be
 * wrong on purpose. Tests of refused, failed or cancelled imports list the test folders first and
 * expect the same listing afterwards, so earlier background writes must have ended before that
 * first listing. Imports run as pool jobs, and tests that call the library directly have to wait
 * for those jobs themselves.
 */
#include "library/PackArchiveTestSupport.h"

#include "core/qbr/ZipWriter.h"
#include "library/QBCreatePackImageJob.h"

namespace
{

using namespace packtest;
using ziptest::PythonEntry;

// Expected when the import fails without a pack name to show. Once the description has given a
// name, the expected text is "3 Failed to import pack:" followed by that name, so the two texts
// also tell how far an import got.
const juce::String damagedMessage ("3 Failed to import pack.\r\n\r\nThe file may be damaged.");

class PackImportTest : public PackArchiveTest
{
protected:
    juce::File importedSamples (const juce::String& pack) const { return sampleLibrary() / ("Imported Samples/" + pack); }

    /** The stored attribute after an import: relative to the sample library, "/" between names. */
    static juce::String stored (const juce::String& pack, const juce::String& file)   { return "Imported Samples/" + pack + "/" + file; }

    std::unique_ptr<juce::XmlElement> readImportedPreset (const juce::String& path) const
    {
        // Gives null when the file is missing or is not XML, so callers assert on the pointer
        // before reading from it.
        return juce::XmlDocument::parse (importedPreset (path));
    }

    /** A preset entry whose first layer plays these sample indices, and whose other layers name
        these groups. */
    static juce::MemoryBlock presetEntry (const juce::StringArray& indices, const std::array<juce::String, 3>& groups = {})
    {
        // Presets in an archive hold sample numbers where stored presets hold paths: f0, f1 and so
        // on index the description's Sounds list. { "0", "3" } writes f0='0' and f1='3'. The
        // values stay strings so that a test can also pass "-1" or "x".
        juce::XmlElement root ("Quillbright.Brindlex_Preset");
        auto* layers = root.createNewChildElement ("Layers");
        auto* sounds = layers->createNewChildElement ("L")->createNewChildElement ("Sounds");
        auto* sound = sounds->createNewChildElement ("S");

        for (int i = 0; i < indices.size(); ++i)
            sound->setAttribute ("f" + juce::String (i), indices[i]);

        root.setAttribute ("g0", "");

        // Group k belongs to layer k + 1, since layer 0 has the sounds: { "GPads", "GMissing", ""
        // } becomes g1, g2 and g3. Each step also adds an empty layer, which brings the preset to
        // four.
        for (size_t k = 0; k < groups.size(); ++k)
        {
            layers->createNewChildElement ("L");
            root.setAttribute ("g" + juce::String ((int) k + 1), groups[k]);
        }

        juce::MemoryOutputStream out;
        root.writeTo (out);
        return out.getMemoryBlock();
    }

    /** Everything in the test's folders, to show that an import left nothing behind. */
    juce::StringArray everything() const    { return root.listEverything(); }
};

//==============================================================================
TEST_F (PackImportTest, ARoundTripIntoAFreshLibraryRebuildsPresetsGroupsAndSamples)
{
    writeWav (sampleLibrary() / "Drums/kick.wav", 16);
    writeWav (sampleLibrary() / "Drums/snare.wav", 24);
    writeGroup ("Snares", { { "Drums/snare.wav" } });
    writePreset (importedPreset ("Beats/One"), { Layer { std::vector<juce::StringArray> { { "Drums/kick.wav" } }, {} },
                                                 Layer { {}, "GSnares" }, Layer {}, Layer {} });
    writePreset (importedPreset ("Beats/Two"), { Layer { std::vector<juce::StringArray> { { "Drums/kick.wav" } }, {} },
                                                 Layer {}, Layer {}, Layer {} });
    ASSERT_TRUE ((imageCache() / "icon.png").replaceWithText ("icon"));
    const auto index = addPack ("Beats", { "IBeats/One", "IBeats/Two" });
    // Sets the name directly on the pack, so no picture job is started. The file it names is
    // already in the image cache, where the export can pick it up.
    library->getPacks()[(size_t) index]->icon.fileName = "icon.png";
    const auto archive = root / "Beats.qvpack";
    exportPack (index, archive);
    // Read now, because sampleLibrary() points into the fresh library once the folders have been
    // switched below.
    const auto kickBytes = ziptest::readAll (sampleLibrary() / "Drums/kick.wav");

    // A fresh library somewhere else, showing the user's presets.
    library.reset();
    // The old instance is destroyed before the folders change, so it cannot write into the fresh
    // library.
    folders = foldersIn (root / "Fresh");
    makeLibrary();
    // The import is expected to switch the browser to soundsFolder. Starting in another folder
    // makes that switch visible as the "folder" event, and adding the recorder afterwards keeps
    // this call out of the recorded events.
    library->setBrowserFolder (QBLibraryManager::FolderId::userFolder);
    SlotRecorder recorder;
    library->addListener (&recorder);

    importPack (archive);

    EXPECT_TRUE (openPopups().isEmpty()) << openPopups().joinIntoString ("\n");
    ASSERT_EQ (library->getPacks().size(), 1u);
    const auto& pack = *library->getPacks()[0];
    EXPECT_EQ (pack.name, "Beats");
    EXPECT_EQ (pack.sampleFolder, "Beats");
    EXPECT_EQ (pack.presets, (std::set<juce::String> { "IBeats/One", "IBeats/Two" }));
    EXPECT_EQ (pack.icon.fileName, "icon.png");
    EXPECT_EQ ((imageCache() / "icon.png").loadFileAsString(), "icon");
    EXPECT_EQ (library->getBrowserFolder(), QBLibraryManager::FolderId::soundsFolder);
    EXPECT_EQ (library->getSelectedPackIndex(), 0);
    // The order counts: a listener that reacts to "selected" must already find the pack in the
    // list.
    EXPECT_EQ (recorder.take(), (Events { "packs", "folder", "selected" }));

    EXPECT_EQ (ziptest::readAll (importedSamples ("Beats") / "kick.wav"), kickBytes);
    const auto one = readImportedPreset ("Beats/One");
    ASSERT_NE (one, nullptr);
    // The preset was exported with "Drums/kick.wav". The import must point it at the pack's own
    // copy, not at the path of the library it came from.
    EXPECT_EQ (layerSamplePaths (*one, 0), juce::StringArray (stored ("Beats", "kick.wav")));
    EXPECT_EQ (one->getStringAttribute ("g1"), "GSnares");

    EXPECT_TRUE (library->getGroupManager().isGroupListed ("GSnares"));
    const auto group = juce::XmlDocument::parse (groupsFolder() / "Snares.qvgrp");
    ASSERT_NE (group, nullptr);
    // In an archive the group's name is an attribute of its element. On disk the file name carries
    // it, so the attribute must not be written.
    EXPECT_FALSE (group->hasAttribute ("name"));
    EXPECT_EQ (group->getChildElement (0)->getStringAttribute ("f0"), stored ("Beats", "snare.wav"));

    // The in-memory list changes before the file does, so this polls. The set is sorted, so
    // "IBeats/Two" is its last entry and stands for the whole list.
    EXPECT_TRUE (waitForLibraryFile ([] (const juce::String& text) { return text.contains ("<P>IBeats/Two</P>"); }));
    // The recorder is a local and dies before the library does, so it has to be unregistered here.
    library->removeListener (&recorder);
}

TEST_F (PackImportTest, TheSameArchiveTwiceIsRefusedAndCreatesNothing)
{
    const auto archive = root / "Twice.qvpack";
    // The archive carries a sample so that a second import which got past the name check could
    // leave an extra file for the listing to show.
    ziptest::writeWithPython (archive, { { "_samples/s0", ziptest::bytesOf ("sample") },
                                         { "pack.kvx", ziptest::bytesOf ("<Quillbright.Brindlex_Pack name='Twice'><Presets/><Groups/>"
                                                                         "<Sounds><S>a.wav</S></Sounds></Quillbright.Brindlex_Pack>") } });
    importPack (archive);
    ASSERT_EQ (library->getPacks().size(), 1u);
    // The library file is written in the background: the first import is complete once it lists the pack.
    ASSERT_TRUE (waitForLibraryFile ([] (const juce::String& text) { return text.contains ("Twice"); }));
    const auto before = everything();

    importPack (archive);

    EXPECT_EQ (openPopups(), juce::StringArray ("5 Pack with the following name already exists:\r\n\r\nTwice"));
    EXPECT_EQ (library->getPacks().size(), 1u);
    EXPECT_EQ (everything(), before);
}

TEST_F (PackImportTest, NamesIndicesAndGroupsAreResolvedAsTheArchiveMeansThem)
{
    // A sound's number is its place in the list: 0 kick.wav, 1 Kits\kick.wav, 2 pad.wav, 3
    // lost.wav. Folders are dropped, so 0 and 1 both want kick.wav and the second becomes
    // kick(1).wav. No entry exists for number 3. The root tag is in lower case to show that its
    // case does not matter.
    const auto description =
        "<quillbright.brindlex_pack name='Py' icon='not-carried.png'>"
        "<Presets><P name='A'/><P name='B'/><P name='C'/></Presets>"
        "<Groups><Quillbright.Brindlex_Group name='GNoSamples'><S bpm0='120'/></Quillbright.Brindlex_Group>"
        "<Quillbright.Brindlex_Group name='GPads'><S f0='1'/></Quillbright.Brindlex_Group></Groups>"
        "<Sounds><S>kick.wav</S><S>Kits\\kick.wav</S><S>pad.wav</S><S>lost.wav</S></Sounds>"
        "</quillbright.brindlex_pack>";

    // Upper case and a backslash in the names: the lookup reads them as the writer meant.
    const auto archive = root / "Py.qvpack";
    // The description comes first here and last in other archives, so the import must not depend
    // on the order of the entries.
    ziptest::writeWithPython (archive, { { "PACK.KVX", ziptest::bytesOf (description) },
                                         { "_PRESETS\\P0.QVSET", presetEntry ({ "0", "3" }) },
                                         { "_presets/p1.qvset", presetEntry ({ "1" }, { "GPads", "GMissing", "" }) },
                                         { "_presets/p2.qvset", presetEntry ({ "-1", "99", "x" }) },
                                         { "_samples/s0", ziptest::bytesOf ("first kick") },
                                         { "_samples/s1", ziptest::bytesOf ("second kick") },
                                         { "_samples/s2", ziptest::bytesOf ("pad") } });
    importPack (archive);

    EXPECT_TRUE (openPopups().isEmpty()) << openPopups().joinIntoString ("\n");
    EXPECT_EQ ((importedSamples ("Py") / "kick.wav").loadFileAsString(), "first kick");
    EXPECT_EQ ((importedSamples ("Py") / "kick(1).wav").loadFileAsString(), "second kick");
    EXPECT_EQ ((importedSamples ("Py") / "pad.wav").loadFileAsString(), "pad");
    // A listed sound without an entry must not leave an empty file either.
    EXPECT_FALSE ((importedSamples ("Py") / "lost.wav").exists());
    ASSERT_EQ (library->getPacks().size(), 1u);
    EXPECT_TRUE (library->getPacks()[0]->icon.isEmpty()) << "a picture the archive does not carry loses its name";

    const auto a = readImportedPreset ("Py/A");
    const auto b = readImportedPreset ("Py/B");
    const auto c = readImportedPreset ("Py/C");
    ASSERT_TRUE (a != nullptr && b != nullptr && c != nullptr);
    // A sound that cannot be resolved keeps its place as an empty path, so the sounds after it do
    // not move up: { "0", "3" } gives kick.wav and then "".
    EXPECT_EQ (layerSamplePaths (*a, 0), juce::StringArray (stored ("Py", "kick.wav"), juce::String())) << "s3 is not in the archive";
    EXPECT_EQ (layerSamplePaths (*b, 0), juce::StringArray (stored ("Py", "kick(1).wav")));
    // "-1" and "99" lie outside the four sounds and become empty paths. "x" reads as the number 0,
    // which is a valid index, so it ends up as kick.wav.
    EXPECT_EQ (layerSamplePaths (*c, 0), juce::StringArray (juce::String(), juce::String(), stored ("Py", "kick.wav"))) << "negative, past the end, not a number";
    EXPECT_EQ (b->getStringAttribute ("g1"), "GPads");
    EXPECT_EQ (b->getStringAttribute ("g2"), "") << "a group the library lacks is dropped";

    auto& groups = library->getGroupManager();
    // GNoSamples has a bpm0 value but no f attribute. A group without samples is skipped whole: no
    // list entry and no file.
    EXPECT_FALSE (groups.isGroupListed ("GNoSamples"));
    EXPECT_FALSE ((groupsFolder() / "NoSamples.qvgrp").exists());
    ASSERT_TRUE (groups.isGroupListed ("GPads"));
    const auto pads = juce::XmlDocument::parse (groupsFolder() / "Pads.qvgrp");
    ASSERT_NE (pads, nullptr);
    // Groups use the same numbering as presets, so f0='1' must follow the renaming to kick(1).wav
    // and not pick the first file of that name.
    EXPECT_EQ (pads->getChildElement (0)->getStringAttribute ("f0"), stored ("Py", "kick(1).wav"));
}

TEST_F (PackImportTest, DamagedArchivesAreReportedAndLeaveNothing)
{
    const auto good = root / "good.qvpack";
    ziptest::writeWithPython (good, { { "_presets/p0.qvset", presetEntry ({ "0" }) },
                                      { "_samples/s0", ziptest::patternBytes (3000, 1) },
                                      { "pack.kvx", ziptest::bytesOf ("<Quillbright.Brindlex_Pack name='Good'><Presets><P name='One'/></Presets>"
                                                                      "<Groups/><Sounds><S>a.wav</S></Sounds></Quillbright.Brindlex_Pack>") } });
    // Kept in memory as the source of the cut archives below. The file itself stays on disk and is
    // part of the listing taken next.
    const auto goodBytes = ziptest::readAll (good);

    std::vector<std::pair<juce::String, std::vector<PythonEntry>>> archives {
        { "no description", { { "_samples/s0", ziptest::bytesOf ("x") } } },
        { "not xml", { { "pack.kvx", ziptest::bytesOf ("this is not <xml") } } },
        { "wrong root", { { "pack.kvx", ziptest::bytesOf ("<Quillbright.Brindlex_Group name='G'/>") } } },
    };

    const auto before = everything();

    // Each case starts from the same state: the popups are closed so that the next case sees only
    // its own message, and the archive is deleted before the folders are compared, since it was
    // not there when the first listing was taken.
    auto expectDamaged = [&] (const juce::File& archive, const juce::String& message)
    {
        importPack (archive);
        EXPECT_EQ (openPopups(), juce::StringArray (message));
        EXPECT_TRUE (library->getPacks().empty());
        closePopups();
        archive.deleteFile();
        EXPECT_EQ (everything(), before);
    };

    // This file was never created, so it covers an archive that cannot be opened. Deleting it
    // afterwards changes nothing.
    expectDamaged (root / "missing.qvpack", damagedMessage);

    for (const auto& [name, entries] : archives)
    {
        SCOPED_TRACE (name);
        ziptest::writeWithPython (root / "damaged.qvpack", entries);
        expectDamaged (root / "damaged.qvpack", damagedMessage);
    }

    {
        // The name can be read here and only the Groups and Sounds lists are absent, so the
        // message names the pack instead of using the general text.
        SCOPED_TRACE ("a description without its lists");
        ziptest::writeWithPython (root / "damaged.qvpack", { { "pack.kvx", ziptest::bytesOf ("<Quillbright.Brindlex_Pack name='Half'><Presets/></Quillbright.Brindlex_Pack>") } });
        expectDamaged (root / "damaged.qvpack", "3 Failed to import pack:\r\n\r\nHalf");
    }

    for (int part = 0; part < 64; ++part)
    {
        SCOPED_TRACE ("cut at " + juce::String (part) + "/64");
        // A zip keeps its directory at the end, so every cut loses part of it. For 6400 bytes,
        // part 0 gives an empty file, part 1 gives 100 bytes and part 63 gives 6300; the full
        // length is never reached.
        const auto length = goodBytes.getSize() * (size_t) part / 64;
        ASSERT_TRUE ((root / "cut.qvpack").replaceWithData (goodBytes.getData(), length));
        expectDamaged (root / "cut.qvpack", damagedMessage);
    }

    {
        SCOPED_TRACE ("a description over 64 MiB");
        qbr::ZipWriter writer;
        writer.addEntry ([]
                         {
                             // One byte over the limit, all zeros. The block is a local of the
                             // lambda, so the stream is told to keep its own copy.
                             juce::MemoryBlock huge (64 * 1024 * 1024 + 1, true);
                             return std::make_unique<juce::MemoryInputStream> (std::move (huge), true);
                         }, 0, "pack.kvx", 0);
        ASSERT_TRUE (writer.writeTo (root / "huge.qvpack"));
        expectDamaged (root / "huge.qvpack", damagedMessage);
    }
}

TEST_F (PackImportTest, HostileNamesWriteNothingOutsideTheirFolders)
{
    // The pack name becomes a folder name, so each of these must be refused: empty, the two dot
    // names, both kinds of slash, and a drive prefix. They are refused outright and not shortened
    // to a usable part, unlike the names inside the pack further down.
    for (const auto* name : { "", ".", "..", "../Escape", "a/b", "a\\b", "C:Escape" })
    {
        SCOPED_TRACE (name);
        const auto before = everything();
        const auto description = "<Quillbright.Brindlex_Pack name='" + juce::String (name) + "'><Presets/><Groups/><Sounds/></Quillbright.Brindlex_Pack>";
        ziptest::writeWithPython (root / "bad.qvpack", { { "pack.kvx", ziptest::bytesOf (description.toRawUTF8()) } });
        importPack (root / "bad.qvpack");

        // An empty name leaves nothing to show, so that case gets the general text. The others are
        // named exactly as they were written.
        EXPECT_EQ (openPopups(), juce::StringArray (juce::String (name).isEmpty() ? damagedMessage : "3 Failed to import pack:\r\n\r\n" + juce::String (name)));
        EXPECT_TRUE (library->getPacks().empty());
        closePopups();
        (root / "bad.qvpack").deleteFile();
        EXPECT_EQ (everything(), before);
    }

    // Every other name that becomes a file tries to leave its folder.
    const juce::String description =
        "<Quillbright.Brindlex_Pack name='Safe' icon='../../../../../evil-icon.png' cover='/tmp/evil-cover.png'>"
        "<Presets><P name='../../../../evil-preset'/><P name='C:\\evil-preset2'/><P name='C:'/></Presets>"
        "<Groups><G name='G../../evil-group'><S f0='0'/></G><G name='GC:evil'><S f0='0'/></G><G name='evil-no-letter'><S f0='0'/></G></Groups>"
        "<Sounds><S>../../../../../evil-sample.wav</S><S>C:\\evil\\evil-sample2.wav</S><S>C:evil3.wav</S><S>..</S></Sounds>"
        "</Quillbright.Brindlex_Pack>";
    const auto archive = root / "hostile.qvpack";
    // The two pictures are stored under the same full paths that the description uses, so they can
    // be found, and only the place they are written to has to change.
    ziptest::writeWithPython (archive, { { "../../../../../evil-icon.png", ziptest::bytesOf ("icon") },
                                         { "/tmp/evil-cover.png", ziptest::bytesOf ("cover") },
                                         { "_presets/p0.qvset", presetEntry ({ "0" }) },
                                         { "_presets/p1.qvset", presetEntry ({ "1" }) },
                                         { "_presets/p2.qvset", presetEntry ({ "1" }) },
                                         { "_samples/s0", ziptest::bytesOf ("s0") },
                                         { "_samples/s1", ziptest::bytesOf ("s1") },
                                         { "_samples/s2", ziptest::bytesOf ("s2") },
                                         { "_samples/s3", ziptest::bytesOf ("s3") },
                                         { "pack.kvx", ziptest::bytesOf (description.toRawUTF8()) } });
    importPack (archive);

    EXPECT_TRUE (openPopups().isEmpty()) << openPopups().joinIntoString ("\n");
    ASSERT_EQ (library->getPacks().size(), 1u);
    // The picture is looked up by its full path but stored under the last part of it.
    EXPECT_EQ (library->getPacks()[0]->icon.fileName, "evil-icon.png");
    EXPECT_EQ (library->getPacks()[0]->cover.fileName, "evil-cover.png");
    // Three presets are listed and two remain. '../../../../evil-preset' and 'C:\evil-preset2' are
    // cut to their last part; 'C:' has nothing left after the cut and is dropped.
    EXPECT_EQ (library->getPacks()[0]->presets, (std::set<juce::String> { "ISafe/evil-preset", "ISafe/evil-preset2" }));
    EXPECT_FALSE (juce::File ("/tmp/evil-cover.png").exists());

    const auto appData = juce::String ("AppData/Quillbright/Brindlex/");
    // Paths relative to the test root, each with a closing slash so that a sibling such as "Safe2"
    // would not match.
    const juce::StringArray allowed { appData + "Presets/Imported/Safe/", appData + "Presets/ImageCache/",
                                      "Documents/Quillbright/Brindlex/Imported Samples/Safe/", appData + "Groups/" };

    // The names to look for contain "evil", so one search finds them wherever they landed, even
    // above the test root. Links are not followed, which keeps the search inside the home folder.
    for (const auto& file : juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                .findChildFiles (juce::File::findFiles, true, "*evil*", juce::File::FollowSymlinks::no))
    {
        // For a file outside the root this begins with "..", which matches none of the allowed
        // folders.
        const auto path = file.getRelativePathFrom (root.folder);
        EXPECT_TRUE (std::any_of (allowed.begin(), allowed.end(), [&] (const juce::String& a) { return path.startsWith (a); })) << path;
    }

    // Four samples have entries. "C:evil3.wav" and ".." give no usable file name and are left out,
    // although their data is in the archive.
    EXPECT_EQ (importedSamples ("Safe").getNumberOfChildFiles (juce::File::findFiles), 2) << "evil-sample.wav and evil-sample2.wav";
    EXPECT_FALSE (library->getGroupManager().isGroupListed ("G../../evil-group"));
    // All three groups are refused: one climbs out of the folder, one has a drive prefix and one
    // lacks the leading G. Group names are not shortened to a last part as preset names are.
    EXPECT_EQ (groupsFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

// Each import uses logo.png for both icon and cover, while an icon job handles a source of the
// same name. Five pictures therefore want one name in a shared cache folder, and removing a pack
// deletes its pictures, so a shared file would be lost to its other owner.
TEST_F (PackImportTest, PicturesOfOneNameFromTwoImportsAndAnIconJobEachGetAFileOfTheirOwn)
{
    const auto source = root / "source/logo.png";
    {
        // The stream lives in its own block so that the file is flushed and closed before the icon
        // job reads it.
        ASSERT_TRUE (source.getParentDirectory().createDirectory().wasOk());
        juce::FileOutputStream out (source);
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.writeImageToStream (juce::Image (juce::Image::RGB, 40, 20, true), out));
    }

    addPack ("Mine", {});

    // Looks packs up by name each time, because their indices change as packs are added and
    // removed. Gives null for an unknown name.
    const auto packNamed = [this] (const juce::String& name) -> QBLibraryManager::Pack*
    {
        for (auto& pack : library->getPacks())
            if (pack->name == name)
                return pack.get();

        return nullptr;
    };

    const auto indexOf = [this, &packNamed] (const juce::String& name)
    {
        const auto& packs = library->getPacks();
        // For an unknown name nothing matches and the result is the number of packs, one past the
        // last valid index.
        return (juce::int16) std::distance (packs.begin(), std::find_if (packs.begin(), packs.end(),
                                                                         [&] (const auto& p) { return p.get() == packNamed (name); }));
    };

    // The three jobs start together, several times over, to give a shared name every chance.
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE (round);
        // New names per round, as an import is refused while a pack of that name exists.
        const juce::StringArray names { "A" + juce::String (round), "B" + juce::String (round) };

        for (const auto& name : names)
            ziptest::writeWithPython (root / (name + ".qvpack"),
                                      { { "logo.png", ziptest::bytesOf (("picture of " + name).toRawUTF8()) },
                                        { "pack.kvx", ziptest::bytesOf (("<Quillbright.Brindlex_Pack name='" + name + "' icon='logo.png' cover='logo.png'>"
                                                                         "<Presets/><Groups/><Sounds/></Quillbright.Brindlex_Pack>").toRawUTF8()) } });

        {
            // Holds the pool until the end of this block, so all three jobs are queued before the
            // first can start. Without it the first could finish before the next one is added, and
            // no names would collide.
            PoolBlocker blocker (*library, pool());

            for (const auto& name : names)
                library->importPack (juce::URL (root / (name + ".qvpack")));

            library->setPackIconImage (indexOf ("Mine"), source, {});
        }

        // Waits by running the message loop, since blocking this thread would hold up whatever the
        // jobs hand over to it.
        while (pool().getNamesOfAllJobs (false).contains (QBPackImportJob::jobName)
                || pool().getNamesOfAllJobs (false).contains (QBCreatePackImageJob::jobName))
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        // Lets messages posted by the last job be handled after it has left the pool; only then
        // are the packs and their file names complete.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        ASSERT_TRUE (openPopups().isEmpty()) << openPopups().joinIntoString ("\n");
        ASSERT_TRUE (packNamed (names[0]) != nullptr && packNamed (names[1]) != nullptr);

        const auto pictureOf = [&] (const juce::String& pack) { return "picture of " + pack; };
        const auto files = [&] (const juce::String& pack)
        {
            return juce::StringArray (packNamed (pack)->icon.fileName, packNamed (pack)->cover.fileName);
        };

        juce::StringArray all (files (names[0]));
        all.addArray (files (names[1]));
        all.add (packNamed ("Mine")->icon.fileName);
        auto distinct = all;
        // Icon and cover of both imports make four names and Mine's icon the fifth. The argument
        // false makes the comparison case-sensitive.
        distinct.removeDuplicates (false);
        EXPECT_EQ (distinct.size(), 5) << all.joinIntoString (", ");

        // Removing either pack leaves every picture of the others.
        library->removePack (indexOf (names[0]), false);

        for (const auto& file : files (names[1]))
            EXPECT_EQ ((imageCache() / file).loadFileAsString(), pictureOf (names[1])) << file;

        // The imported pictures are plain text, so being able to decode this one also shows that
        // Mine still has its own PNG and not one of theirs.
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (imageCache() / packNamed ("Mine")->icon.fileName).isValid());

        library->removePack (indexOf (names[1]), false);
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (imageCache() / packNamed ("Mine")->icon.fileName).isValid());
        // The count covers earlier rounds too: the icon that Mine had before this round must not
        // have been left behind.
        EXPECT_EQ (imageCache().getNumberOfChildFiles (juce::File::findFiles), 1) << "only Mine's icon is left";
    }
}

TEST_F (PackImportTest, CancellingAtAnyStageRemovesEverythingAndRestoresAReplacedGroup)
{
    // Enough of each kind that the import is still in that stage when the test cancels it.
    constexpr int count = 300;
    // The archive brings a group of this name as well, so the import overwrites the user's file
    // and a cancel has to put it back.
    writeGroup ("Mine", { { "my/own.wav" } });
    const auto myGroup = ziptest::readAll (groupsFolder() / "Mine.qvgrp");

    juce::String description ("<Quillbright.Brindlex_Pack name='Big' icon='i.png'><Presets>");
    std::vector<PythonEntry> entries { { "i.png", ziptest::bytesOf ("icon") } };

    for (int i = 0; i < count; ++i)
    {
        description << "<P name='P" << i << "'/>";
        // Each preset plays sample 0, which is enough here: the test needs many files to write,
        // not many different ones.
        entries.push_back ({ "_presets/p" + juce::String (i) + ".qvset", presetEntry ({ "0" }) });
        entries.push_back ({ "_samples/s" + juce::String (i), ziptest::patternBytes (2000, i) });
    }

    // GMine comes first in the list, so with groups written in list order it has been replaced by
    // the time Imported0.qvgrp appears.
    description << "</Presets><Groups><G name='GMine'><S f0='0'/></G>";

    for (int i = 0; i < count; ++i)
        description << "<G name='GImported" << i << "'><S f0='0'/></G>";

    description << "</Groups><Sounds>";

    for (int i = 0; i < count; ++i)
        description << "<S>s" << i << ".wav</S>";

    description << "</Sounds></Quillbright.Brindlex_Pack>";
    entries.push_back ({ "pack.kvx", ziptest::bytesOf (description.toRawUTF8()) });
    const auto archive = root / "Big.qvpack";
    ziptest::writeWithPython (archive, entries);
    // Taken after the archive is written, so the archive belongs to the expected listing.
    const auto before = everything();

    // The first file of each kind marks the start of its stage. With 300 of each, 299 are still to
    // come when the test sees it.
    const std::pair<const char*, juce::File> stages[] {
        { "samples", importedSamples ("Big") / "s0.wav" },
        { "groups", groupsFolder() / "Imported0.qvgrp" },
        { "presets", importedPreset ("Big/P0") },
    };

    for (const auto& [stage, firstFile] : stages)
    {
        SCOPED_TRACE (stage);
        library->importPack (juce::URL (archive));

        // The second condition ends the wait if the import stops before writing the file; without
        // it a failed import would hang the test.
        while (! firstFile.existsAsFile() && pool().getNamesOfAllJobs (false).contains (QBPackImportJob::jobName))
            juce::Thread::sleep (1);

        // Cancels the job; the wait that follows gives it time to undo its work before the folders
        // are compared.
        library->removeJobs (QBPackImportJob::jobName);
        waitForPackJobs();

        EXPECT_TRUE (openPopups().isEmpty()) << openPopups().joinIntoString ("\n");
        EXPECT_TRUE (library->getPacks().empty());
        EXPECT_EQ (everything(), before);
        // Compares bytes, because a file of the right name could still hold the archive's version
        // of the group.
        EXPECT_EQ (ziptest::readAll (groupsFolder() / "Mine.qvgrp"), myGroup);
        EXPECT_TRUE (library->getGroupManager().isGroupListed ("GMine"));
        EXPECT_FALSE (library->getGroupManager().isGroupListed ("GImported0"));
    }

    // Closing the instance cancels the import and waits for it to clean up.
    library->importPack (juce::URL (archive));

    // Waits for the first sample, so the instance is closed while the import has files on disk to
    // remove.
    while (! (importedSamples ("Big") / "s0.wav").existsAsFile() && pool().getNamesOfAllJobs (false).contains (QBPackImportJob::jobName))
        juce::Thread::sleep (1);

    library.reset();
    EXPECT_EQ (everything(), before);
    EXPECT_EQ (ziptest::readAll (groupsFolder() / "Mine.qvgrp"), myGroup);
    // A new instance over the same folders shows that no trace of the cancelled pack was saved.
    makeLibrary();
    EXPECT_TRUE (library->getPacks().empty());
}

} // namespace
