// The library manager's operations on single presets: save, rename, delete, retag and the
// lookups of a preset's groups and of an imported preset by name.

#include "library/LibraryTestSupport.h"

#include <array>

namespace
{

using namespace librarytest;

using Tags = std::array<juce::uint8, 3>;

// Fixture for operations on single presets. The tests compare three places that have to agree
// after each operation: the preset files on disk, the manager's lists in memory and the library
// file, which is written later and is therefore waited for.
class PresetTest : public LibraryTest
{
protected:
    // Detaches the recorder before it is destroyed as a member of this class. The null check
    // allows for a test that ends without a library.
    ~PresetTest() override
    {
        if (library != nullptr)
            library->removeListener (&recorder);
    }

    /** Three packs; UTune is listed in pack 0. */
    void makeThreePacks()
    {
        // The names spell the indices, so a result of packsListing() can be read as a position:
        // "Two" is pack 2.
        library->getPacks().push_back (makePack ("Zero", { "UTune" }));
        library->getPacks().push_back (makePack ("One"));
        library->getPacks().push_back (makePack ("Two"));
    }

    // Collects the names in list order. Comparing the whole result also catches a preset left
    // behind in its old pack: listed in packs 0 and 2 it gives "Zero", "Two" and not just "Two".
    juce::StringArray packsListing (const juce::String& reference)
    {
        juce::StringArray names;

        for (const auto& pack : library->getPacks())
            if (pack->presets.count (reference) > 0)
                names.add (pack->name);

        return names;
    }

    // Gives null when the file is missing or is not well-formed XML, so callers assert on the
    // result before using it.
    std::unique_ptr<juce::XmlElement> readPreset (const juce::File& file)   { return juce::parseXML (file); }

    SlotRecorder recorder;
};

//==============================================================================
TEST_F (PresetTest, ASavedPresetIsTheInstrumentStateWithItsTagsLast)
{
    library->addListener (&recorder);

    // A pack index of -1 saves the preset without putting it into a pack.
    ASSERT_TRUE (library->savePreset ("UMine", Tags { 17, 130, 0 }, -1));

    const auto preset = readPreset (userPreset ("Mine"));
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getTagName(), "Quillbright.Brindlex_Preset");
    // The layers and the group attribute stand for the instrument state that a preset has to carry
    // along with its tags.
    EXPECT_NE (preset->getChildByName ("Layers"), nullptr);
    EXPECT_TRUE (preset->hasAttribute ("g0"));
    EXPECT_FALSE (preset->hasAttribute ("preset")) << "the host's own parts stay out";

    const auto last = preset->getNumAttributes();
    // Guards the lookups below, which would otherwise count back to a negative attribute index.
    ASSERT_GE (last, 3);
    // The order is part of the format checked here: the three tags close the attribute list, t0
    // before t1 before t2. A tag of 0 is written out like the others and not omitted.
    EXPECT_EQ (preset->getAttributeName (last - 3), "t0");
    EXPECT_EQ (preset->getAttributeName (last - 2), "t1");
    EXPECT_EQ (preset->getAttributeName (last - 1), "t2");
    EXPECT_EQ (preset->getStringAttribute ("t0"), "17");
    EXPECT_EQ (preset->getStringAttribute ("t1"), "130");
    EXPECT_EQ (preset->getStringAttribute ("t2"), "0");

    EXPECT_EQ (library->getLoadedPresetName(), "UMine");
    EXPECT_EQ (library->getLoadedPresetTags(), (Tags { 17, 130, 0 }));
    EXPECT_EQ (library->getUserPresets().count ("UMine"), 1u);
    EXPECT_EQ (recorder.take(), Events { "loaded UMine" }) << "the pack index stays -1";

    // A saved preset loads back with its tags.
    library->loadPreset ("UMine");
    EXPECT_EQ (library->getLoadedPresetTags(), (Tags { 17, 130, 0 }));
}

TEST_F (PresetTest, ASaveThatCannotBeMadeChangesNothing)
{
    // One good save sets the baseline. The failing saves below use tags of 9, so a trace of them
    // in the file or in the loaded state would show.
    ASSERT_TRUE (library->savePreset ("UKept", Tags { 1, 2, 3 }, -1));
    const auto kept = userPreset ("Kept").loadFileAsString();
    library->addListener (&recorder);

    // A folder in the preset's place, a reference outside the folders, no reference, no such pack.
    ASSERT_TRUE (userPreset ("Blocked").getChildFile ("inside").create().wasOk());

    for (const auto* reference : { "UBlocked", "U../Escaped", "" })
        EXPECT_FALSE (library->savePreset (reference, Tags { 9, 9, 9 }, -1)) << reference;

    // The file itself could be written here, since the reference is valid. That its text is
    // unchanged afterwards shows that the pack index is checked before anything is saved.
    EXPECT_FALSE (library->savePreset ("UKept", Tags { 9, 9, 9 }, 0)) << "there is no pack 0";

    EXPECT_EQ (userPreset ("Kept").loadFileAsString(), kept);
    EXPECT_FALSE (presetsFolder().getChildFile ("Escaped.qvset").exists());
    EXPECT_TRUE (userPreset ("Blocked").isDirectory());
    // The loaded name and tags still come from the first save, so a failed one must not touch them
    // before it knows the outcome.
    EXPECT_EQ (library->getLoadedPresetName(), "UKept");
    EXPECT_EQ (library->getLoadedPresetTags(), (Tags { 1, 2, 3 }));
    EXPECT_EQ (library->getUserPresets().size(), 1u);
    EXPECT_TRUE (recorder.take().empty());
    EXPECT_TRUE (popups().getPopupQueue().empty()) << "the caller reports a failed save";
}

TEST_F (PresetTest, AUserPresetSavedIntoAPackLeavesItsOldPack)
{
    addUserPreset ("Tune");
    makeThreePacks();
    library->addListener (&recorder);

    // Saving into pack 2 is also a move: the preset is taken out of pack 0, where makeThreePacks()
    // listed it.
    ASSERT_TRUE (library->savePreset ("UTune", Tags {}, 2));
    EXPECT_EQ (packsListing ("UTune"), juce::StringArray ("Two"));
    EXPECT_EQ (library->getLoadedPresetPackIndex(), 2);
    EXPECT_EQ (recorder.take(), (Events { "cached", "loaded UTune" }));
    // The condition is tried on the file's text and must answer false for text that does not parse
    // or has no pack list yet. Packs are stored in list order, so child 0 has to be empty and
    // child 2 has to hold the preset.
    EXPECT_TRUE (waitForLibraryFile ([] (const juce::String& text)
    {
        const auto document = juce::parseXML (text);
        auto* packs = document != nullptr ? document->getChildByName ("Packs") : nullptr;
        return packs != nullptr && packs->getNumChildElements() == 3
            && packs->getChildElement (0)->getNumChildElements() == 0
            && packs->getChildElement (2)->getChildElement (0)->getAllSubText() == "UTune";
    }));

    // -1 leaves the packs alone.
    ASSERT_TRUE (library->savePreset ("UTune", Tags {}, -1));
    EXPECT_EQ (packsListing ("UTune"), juce::StringArray ("Two"));
    // The index given to the save becomes the loaded preset's pack index even when it is -1,
    // although the preset is still listed in pack 2.
    EXPECT_EQ (library->getLoadedPresetPackIndex(), -1);

    // An imported preset never changes the pack lists, but takes the given pack index.
    writePresetFile (importedPreset ("Pack/Pad"));
    library->getPacks()[1]->presets.insert ("IPack/Pad");
    // The preset sits in pack 1 and is saved with index 0. It remains listed in "One", while the
    // loaded index becomes 0, so the two can differ for an imported preset.
    ASSERT_TRUE (library->savePreset ("IPack/Pad", Tags {}, 0));
    EXPECT_EQ (packsListing ("IPack/Pad"), juce::StringArray ("One"));
    EXPECT_EQ (library->getLoadedPresetPackIndex(), 0);
    EXPECT_EQ (library->getUserPresets().count ("IPack/Pad"), 0u);
}

TEST_F (PresetTest, ARenamedPresetKeepsItsPackItsFavouriteAndItsPlaceAsTheLoadedOne)
{
    addUserPreset ("Old");
    makeThreePacks();
    // The preset is given a pack, a favourite mark and the loaded state beforehand. Each is stored
    // under the reference, so a rename has to replace the old reference in all three.
    library->getPacks()[1]->presets.insert ("UOld");
    library->setFavorite ("UOld", true);
    library->loadPreset ("UOld");
    library->addListener (&recorder);

    ASSERT_TRUE (library->renamePreset ("UOld", "UNew"));

    EXPECT_FALSE (userPreset ("Old").exists());
    EXPECT_TRUE (userPreset ("New").existsAsFile());
    EXPECT_EQ (library->getUserPresets(), (std::set<juce::String> { "UNew" }));
    EXPECT_EQ (packsListing ("UNew"), juce::StringArray ("One"));
    EXPECT_TRUE (library->isFavorite ("UNew"));
    EXPECT_FALSE (library->isFavorite ("UOld"));
    EXPECT_EQ (library->getLoadedPresetName(), "UNew");
    // A rename of the loaded preset announces its new name and nothing about the packs, although
    // the entry in pack 1 has changed.
    EXPECT_EQ (recorder.take(), Events { "loaded UNew" });
    EXPECT_TRUE (waitForLibraryFile ([] (const juce::String& text) { return text.contains ("<F>UNew</F>"); }));
}

TEST_F (PresetTest, ARenameNeverGoesOverAnExistingPresetAndReportsAFailedMove)
{
    addUserPreset ("Lead");
    addUserPreset ("Bass");
    writePresetFile (importedPreset ("Pack/Pad"));
    writePresetFile (importedPreset ("Pack/Keys"));
    // Kept to prove at the end that the preset already using the name was not overwritten.
    const auto bass = userPreset ("Bass").loadFileAsString();

    // One refused rename with the popup it must raise. The texts show names without the leading
    // letter: "UBass" appears as "Bass", "IPack/Keys" as "Pack/Keys".
    struct Case
    {
        const char* from;
        const char* to;
        QBPopupType popup;
        const char* text;
    };

    // A name clash reports the target, a failed move the source: renaming "ULead" to "UBass" names
    // Bass, but renaming it to "U../Out" names Lead. The last target leads out of the preset
    // folder and must not create a file there.
    const std::vector<Case> cases {
        { "ULead",      "UBass",        QBPopupType::presetNameExists,  "Preset with the following name already exists:\r\n\r\nBass" },
        { "IPack/Pad",  "IPack/Keys",   QBPopupType::presetNameExists,  "Preset with the following name already exists:\r\n\r\nPack/Keys" },
        { "UGone",      "UHere",        QBPopupType::presetSaveFailed,  "Failed to save preset with name:\r\n\r\nGone" },
        { "ULead",      "U../Out",      QBPopupType::presetSaveFailed,  "Failed to save preset with name:\r\n\r\nLead" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + c.to);
        EXPECT_FALSE (library->renamePreset (c.from, c.to));

        auto* popup = popups().getNewestPopup();
        ASSERT_NE (popup, nullptr);
        EXPECT_EQ (popup->getType(), c.popup);
        EXPECT_EQ (popup->getContent().labelText, c.text);
        // Clears the popup so that the newest one in the next round can only come from that
        // round's rename.
        popups().removePopupMessage (c.popup, QBPopupController::resultOk);
    }

    EXPECT_EQ (userPreset ("Bass").loadFileAsString(), bass);
    EXPECT_TRUE (userPreset ("Lead").existsAsFile());
    EXPECT_TRUE (importedPreset ("Pack/Pad").existsAsFile());
    EXPECT_FALSE (presetsFolder().getChildFile ("Out.qvset").exists());
}

TEST_F (PresetTest, DeletingRemovesOnlyThePresetsOwnFileAndItsEntries)
{
    addUserPreset ("Gone");
    makeThreePacks();
    library->getPacks()[0]->presets.insert ("UGone");
    library->setFavorite ("UGone", true);
    // Writes the favourite to disk first; otherwise its presence in the file after the unsaved
    // delete would prove nothing.
    saveAndRead();

    // Without a save the favourite goes from memory only, until the next write.
    library->deletePreset ("UGone", true, false);
    EXPECT_FALSE (userPreset ("Gone").exists());
    EXPECT_EQ (library->getUserPresets().count ("UGone"), 0u);
    EXPECT_FALSE (library->isFavorite ("UGone"));
    EXPECT_EQ (packsListing ("UGone"), juce::StringArray ("Zero")) << "the pack lists were kept";
    EXPECT_TRUE (libraryFile().loadFileAsString().contains ("<F>UGone</F>"));
    EXPECT_FALSE (saveAndRead().contains ("<F>UGone</F>"));

    // The file is already gone by now, and the call must still clean up. With the second argument
    // false the pack entries go too, so a missing file does not count as a failed delete.
    library->deletePreset ("UGone", false, true);
    EXPECT_TRUE (packsListing ("UGone").isEmpty());

    // A file that cannot be deleted changes nothing; a reference outside the folders deletes nothing.
    ASSERT_TRUE (userPreset ("Stuck").getChildFile ("inside").create().wasOk());
    library->setFavorite ("UStuck", true);
    library->deletePreset ("UStuck", false, true);
    EXPECT_TRUE (userPreset ("Stuck").isDirectory());
    EXPECT_TRUE (library->isFavorite ("UStuck"));

    const auto outside = presetsFolder().getChildFile ("Outside.qvset");
    ASSERT_TRUE (outside.replaceWithText ("not to be deleted"));
    // This file exists and could be deleted, so its survival shows that the reference was refused
    // for leading out of the folder.
    library->deletePreset ("U../Outside", false, false);
    EXPECT_TRUE (outside.existsAsFile());
}

TEST_F (PresetTest, RetaggingRewritesOnlyTheTags)
{
    ASSERT_TRUE (library->savePreset ("UTagged", Tags { 1, 2, 3 }, -1));
    const auto before = readPreset (userPreset ("Tagged"));

    ASSERT_TRUE (library->setTagsForPreset ("UTagged", Tags { 67, 140, 0 }));

    auto after = readPreset (userPreset ("Tagged"));
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->getStringAttribute ("t0"), "67");
    EXPECT_EQ (after->getStringAttribute ("t1"), "140");
    EXPECT_EQ (after->getStringAttribute ("t2"), "0");
    // The retagged preset is also the loaded one, so the tags held in memory have to follow the
    // file.
    EXPECT_EQ (library->getLoadedPresetTags(), (Tags { 67, 140, 0 }));

    // Puts the old tags back into the new document, so that the comparison below covers what a
    // retag must leave alone. Setting an existing attribute keeps its place in the list.
    for (const auto* tag : { "t0", "t1", "t2" })
        after->setAttribute (tag, before->getStringAttribute (tag));

    // With false the order of attributes counts as well, so the tags must have been rewritten in
    // place.
    EXPECT_TRUE (after->isEquivalentTo (before.get(), false)) << "everything else is as it was";

    ASSERT_TRUE (importedPreset ("Pack/Foreign").getParentDirectory().createDirectory().wasOk());
    // Well-formed XML with another root element is no preset. It must be refused and left as it
    // is, not given tags.
    ASSERT_TRUE (importedPreset ("Pack/Foreign").replaceWithText ("<SomethingElse/>"));
    EXPECT_FALSE (library->setTagsForPreset ("IPack/Foreign", Tags { 1, 1, 1 }));
    EXPECT_EQ (importedPreset ("Pack/Foreign").loadFileAsString(), "<SomethingElse/>");
    EXPECT_FALSE (library->setTagsForPreset ("UMissing", Tags { 1, 1, 1 }));
    // Retagging must not create a file for a preset that does not exist.
    EXPECT_FALSE (userPreset ("Missing").exists());
}

TEST_F (PresetTest, PrefixesOfAPresetFileLoadOrAreReportedAndNeverRetagged)
{
    ASSERT_TRUE (library->savePreset ("UWhole", Tags { 5, 130, 0 }, -1));
    const auto whole = userPreset ("Whole").loadFileAsString().toStdString();
    // Limits the test to about 60 prefixes whatever the file's size: 6000 characters give steps of
    // 100. The minimum of 1 keeps the loop moving for a file shorter than 60.
    const auto step = juce::jmax ((size_t) 1, whole.size() / 60);

    // Starts with an empty file and stops before the full length, so the undamaged preset itself
    // is never among the prefixes.
    for (size_t length = 0; length < whole.size(); length += step)
    {
        SCOPED_TRACE (length);
        const juce::String cut (whole.substr (0, length));
        ASSERT_TRUE (userPreset ("Cut").replaceWithText (cut));

        library->loadPreset ("UCut");
        // Success is told by the loaded name, which works because the end of each round clears it.
        // A name left from the round before would pass for a successful load.
        const auto loaded = library->getLoadedPresetName() == "UCut";

        if (! loaded)
        {
            ASSERT_NE (popups().getNewestPopup(), nullptr);
            EXPECT_EQ (popups().getNewestPopup()->getType(), QBPopupType::presetLoadFailed);
        }

        // Empties the queue however many popups the load raised, so that the next round cannot
        // mistake an old one for its own.
        while (popups().getNewestPopup() != nullptr)
            popups().removePopupMessage (popups().getNewestPopup()->getType(), QBPopupController::resultOk);

        // A retag writes only a whole preset, and a damaged one stays as it was.
        if (! library->setTagsForPreset ("UCut", Tags { 1, 1, 1 }))
            EXPECT_EQ (userPreset ("Cut").loadFileAsString(), cut);

        // The result for a damaged file is left open; the call just has to return.
        juce::ignoreUnused (library->getPresetGroupNames ("UCut"));
        library->setLoadedPreset ({});
    }
}

TEST_F (PresetTest, LookupsReadGroupsAndFindImportedPresetsByName)
{
    juce::XmlElement preset ("Quillbright.Brindlex_Preset");
    // Slots 1 and 3 are left out, and the result must keep the positions: the names come back at 0
    // and 2 with empty strings between and after them.
    preset.setAttribute ("g0", "GBass");
    preset.setAttribute ("g2", "GUser Group 3");
    ASSERT_TRUE (userPreset ("Grouped").getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (preset.writeTo (userPreset ("Grouped")));

    EXPECT_EQ (library->getPresetGroupNames ("UGrouped"), (std::array<juce::String, 4> { "GBass", "", "GUser Group 3", "" }));
    EXPECT_EQ (library->getPresetGroupNames ("UMissing"), (std::array<juce::String, 4> {}));

    // No files are written for these references, so the lookup works from the pack lists alone.
    // The user preset stands in the first pack to be in the way of a search for "Pad".
    library->getPacks().push_back (makePack ("Mine", { "UPad", "IOther/Lead" }));
    library->getPacks().push_back (makePack ("Deep", { "IDeep/Pad", "IZed/Pad" }));

    // Two references in "Deep" match, and the first in the set's sorted order wins, "IDeep/Pad"
    // before "IZed/Pad". "UPad" has no slash and does not match this ending.
    EXPECT_EQ (library->findImportedPresetEndingWith ("/Pad"), "IDeep/Pad");
    EXPECT_EQ (library->findImportedPresetEndingWith ("/Lead"), "IOther/Lead");
    EXPECT_EQ (library->findImportedPresetEndingWith ("Pad"), "IDeep/Pad") << "the user preset listed first is passed over";
    EXPECT_EQ (library->findImportedPresetEndingWith ("/pad"), "") << "letter case counts";
    EXPECT_EQ (library->findImportedPresetEndingWith ("/Keys"), "");
}

} // namespace
